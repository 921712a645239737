/*
 * Runs the host: a desktop root published through an environment variable, the MAPI library, one
 * profile session, the automation Application object, lazily created extensions and a list of
 * observers. A profile must be opened first; NeedProfile and the MAPI calls fail until OpenProfile
 * has set session_ and app_. Folders are addressed as "store/folder/sub", resolved by OpenFolder
 * from the store's IPM subtree with names compared case-insensitively in ASCII. Observers are told
 * of explorer and button events through a copy of the list, so an observer may add or remove
 * itself while it is being notified. The destructor saves the shortcuts and releases objects in
 * reverse order before uninitialising MAPI and restoring the variable.
 */
#include "platform/outlook/host/host.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/session/logon.h"
#include "platform/mapi/session/mapi_init.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/host/host_extensions.h"
#include "platform/outlook/host/outlook_bar_file.h"
#include "platform/outlook/host/version_stamp.h"
#include "platform/win/desktop_root.h"

namespace outlook {
namespace {

// Set to the root by the constructor and restored or removed by the destructor.
constexpr const char* kRootVariable = "FERNLINK_DESKTOP_ROOT";

// Lengths must match, and only A to Z are folded, so "Inbox" equals "INBOX" while non-ASCII bytes
// must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// Empty segments are dropped, so "Store//Inbox/" gives {"Store", "Inbox"} and "" gives nothing.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

HostStatus MapiFailure(std::string_view what, HRESULT hr) {
    return HostStatus::Fail(std::string(what) + " (" + com::HResultName(hr) + ")");
}

// The subfolder of `parent` named `name`, or null.
HRESULT FindSubfolder(mapi::IMAPIFolder* parent, std::string_view name,
                      com::Ptr<mapi::IMAPIFolder>& folder) {
    // Cleared first, so the folder is null whenever no match is returned.
    folder = nullptr;
    com::Ptr<mapi::IMAPITable> table;
    // Flag 0 lists only the immediate children of parent, not the whole subtree.
    HRESULT hr = parent->GetHierarchyTable(0, table);
    if (com::Failed(hr)) return hr;
    mapi::PropTagArray columns{mapi::PR_ENTRYID, mapi::PR_DISPLAY_NAME};
    mapi::RowSet rows;
    hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return hr;
    // The first row whose name matches wins; rows that lack a name or an identifier are skipped.
    for (const auto& row : rows) {
        const auto* display = mapi::FindProp(row, mapi::PR_DISPLAY_NAME);
        const auto* entry = mapi::FindProp(row, mapi::PR_ENTRYID);
        if (!display || !entry || !SameName(*display->As<std::string>(), name)) continue;
        ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        hr = parent->OpenEntry(*entry->As<mapi::Binary>(), nullptr, mapi::MAPI_BEST_ACCESS, type,
                               object);
        if (com::Failed(hr)) return hr;
        folder = object.As<mapi::IMAPIFolder>();
        // An entry that opens but is not a folder counts as not found.
        return folder ? com::S_OK : com::MAPI_E_NOT_FOUND;
    }
    return com::MAPI_E_NOT_FOUND;
}

HRESULT OpenById(mapi::IMsgStore* store, const mapi::Binary& id,
                 com::Ptr<mapi::IMAPIFolder>& folder) {
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    HRESULT hr = store->OpenEntry(id, nullptr, mapi::MAPI_BEST_ACCESS, type, object);
    if (com::Failed(hr)) return hr;
    folder = object.As<mapi::IMAPIFolder>();
    return folder ? com::S_OK : com::MAPI_E_NOT_FOUND;
}

// Returns an empty identifier when the property cannot be read; callers pass it on unchecked.
mapi::Binary EntryIdOf(mapi::IMAPIProp* object) {
    mapi::PropValue value;
    if (com::Failed(mapi::HrGetOneProp(object, mapi::PR_ENTRYID, value))) return {};
    return *value.As<mapi::Binary>();
}

}  // namespace

Host::Host(std::filesystem::path root) : root_(std::move(root)) {
    std::error_code ignored;
    // A failure to create the root is ignored here.
    std::filesystem::create_directories(root_, ignored);
    if (const char* previous = std::getenv(kRootVariable)) previousRoot_ = previous;
    ::setenv(kRootVariable, root_.c_str(), 1);
    // The result is kept so OpenProfile can refuse to run and the destructor uninitialises only
    // what was initialised.
    mapiInitialized_ = com::Succeeded(mapi::MAPIInitialize());
    context_ = std::make_shared<ModelContext>();
}

Host::~Host() {
    (void)SaveOutlookBar();
    extensions_.reset();  // the extensions go while the session and the explorer still exist
    running_.Revoke();
    if (app_) {
        // The handler captures this and walks observers_, so it is cleared before the explorer is
        // closed during teardown.
        app_->SetQuitHandler(nullptr);
        if (auto explorer = app_->ActiveExplorer()) explorer->Close();
    }
    app_ = nullptr;
    // Every MAPI reference, the shared context's included, is dropped before MAPIUninitialize.
    context_->session = nullptr;
    session_ = nullptr;
    if (mapiInitialized_) mapi::MAPIUninitialize();
    if (previousRoot_) {
        ::setenv(kRootVariable, previousRoot_->c_str(), 1);
    } else {
        ::unsetenv(kRootVariable);
    }
}

HostExtensions& Host::Extensions() {
    // Created on first use and kept until the destructor resets it.
    if (!extensions_) extensions_ = std::make_unique<HostExtensions>(*this);
    return *extensions_;
}

HostStatus Host::SetOutlookVersion(std::string_view version) {
    auto parsed = ParseVersion(version);
    if (!parsed) return HostStatus::Fail("not a version: " + Quoted(version));
    // The version is stored even when registering it fails, and OpenProfile registers it again.
    version_ = std::string(version);
    if (auto error = RegisterOutlookVersion(*parsed)) return HostStatus::Fail(*error);
    return HostStatus::Ok();
}

HostStatus Host::NeedProfile() const {
    if (!app_) return HostStatus::Fail("no profile is open");
    return HostStatus::Ok();
}

HostStatus Host::OpenProfile(std::string_view name) {
    if (app_) return HostStatus::Fail("a profile is open already");
    if (!mapiInitialized_) return HostStatus::Fail("MAPI could not be initialised");
    std::string error;
    HRESULT hr = mapi::CreateProfile(name, &error);
    // A collision means the profile exists already and is reused.
    if (com::Failed(hr) && hr != com::MAPI_E_COLLISION) return HostStatus::Fail(error);
    hr = mapi::MAPILogonEx(0, name, "", 0, session_, &error);
    if (com::Failed(hr)) return HostStatus::Fail(error);
    // The stamp is the installed client's: a registry the host may not write (no administrator
    // rights) leaves whatever was registered before, as a real installation would.
    if (auto parsed = ParseVersion(version_)) (void)RegisterOutlookVersion(*parsed);
    context_->session = session_;
    // From here on app_ marks the profile as open, which NeedProfile checks.
    app_ = com::MakeObject<Application>(context_, version_);
    (void)app_->OpenExplorer();
    // A Quit through automation (a plug-in asking the client to end) ends the host as a scripted
    // or the user's quit does: the window layer learns that the explorer has gone.
    app_->SetQuitHandler([this] {
        // Quit sets quitting_ and notifies the observers itself, so the handler stays quiet and
        // they do not hear ExplorerClosed twice.
        if (quitting_) return;
        auto observers = observers_;
        for (auto* observer : observers)
            observer->ExplorerClosed();
    });
    // The shortcuts of earlier runs. The profile name becomes a file name: keep it to safe letters.
    std::string fileName;
    for (char c : name)
        fileName += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    if (auto roaming = win::DesktopDir("roaming"); !roaming.empty()) {
        outlookBarFile_ = roaming / "outlook-host" / (fileName + ".outlook-bar");
        std::ifstream in(outlookBarFile_, std::ios::binary);
        // A missing file reads as empty text, and a failed restore is ignored.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        (void)RestoreOutlookBar(*app_->OutlookBar(), context_, text);
        // Records what the file now holds, so SaveOutlookBar writes only after a change.
        outlookBarSaved_ = OutlookBarText(*app_->OutlookBar());
    }
    // Registers the Application under its program name; the returned registration is revoked by
    // Quit and by the destructor.
    running_ = com::RegisterActiveObject("Outlook.Application", com::Ptr<com::IDispatch>(app_));
    return HostStatus::Ok();
}

HostStatus Host::AddStore(std::string_view displayName, std::filesystem::path file) {
    if (auto status = NeedProfile(); !status.ok()) return status;
    // Names may not be empty or hold "/", because "/" separates the parts of a folder path.
    if (displayName.empty() || displayName.find('/') != std::string_view::npos) {
        return HostStatus::Fail("a store name must be non-empty and hold no \"/\"");
    }
    std::vector<StoreInfo> stores;
    if (auto status = ListStores(stores); !status.ok()) return status;
    for (const auto& store : stores) {
        // Case is ignored, so "Archive" and "archive" count as the same store.
        if (SameName(store.name, displayName)) {
            return HostStatus::Fail("a store named " + Quoted(displayName) + " exists already");
        }
    }
    if (file.empty()) {
        auto local = win::DesktopDir("local");
        if (local.empty()) return HostStatus::Fail("the desktop root is unknown");
        // With no file given, the store is kept at <local>/<name>.pst.
        file = local / (std::string(displayName) + ".pst");
    }
    com::Ptr<mapi::IMsgServiceAdmin> admin;
    HRESULT hr = session_->AdminServices(0, admin);
    if (com::Failed(hr)) return MapiFailure("cannot administer the profile", hr);
    hr = admin->CreateMsgService("MSPST MS", displayName, 0, 0);
    if (com::Failed(hr)) return MapiFailure("cannot add a personal-folders service", hr);
    com::Ptr<mapi::IMAPITable> table;
    hr = admin->GetMsgServiceTable(0, table);
    mapi::PropTagArray columns{mapi::PR_SERVICE_UID};
    mapi::RowSet rows;
    if (com::Succeeded(hr))
        hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr) || rows.empty()) return MapiFailure("cannot read the services", hr);
    // The last row of the service table is taken as the service just created.
    const auto* uidValue = mapi::FindProp(rows.back(), mapi::PR_SERVICE_UID);
    // A MAPIUID is 16 bytes; any other size cannot be copied into one.
    if (!uidValue || uidValue->As<mapi::Binary>()->size() != 16) {
        return HostStatus::Fail("the new service has no identifier");
    }
    mapi::MAPIUID uid;
    std::copy_n(uidValue->As<mapi::Binary>()->begin(), 16, uid.begin());
    hr = admin->ConfigureMsgService(
        uid, 0, 0,
        {mapi::String8Prop(mapi::PR_PST_PATH, file.string()),
         mapi::String8Prop(mapi::PR_DISPLAY_NAME, std::string(displayName))});
    if (com::Failed(hr)) {
        (void)admin->DeleteMsgService(uid);
        std::string text;
        (void)session_->GetLastError(hr, 0, text);
        // The session's error text is used when it has one; otherwise the HRESULT's name is shown.
        return HostStatus::Fail("cannot use " + file.string() + ": " +
                                (text.empty() ? com::HResultName(hr) : text));
    }
    com::Ptr<mapi::IMsgStore> store;
    return OpenStoreByName(displayName, store);  // the first open lays out the default folders
}

HostStatus Host::ListStores(std::vector<StoreInfo>& stores) {
    stores.clear();
    if (auto status = NeedProfile(); !status.ok()) return status;
    com::Ptr<mapi::IMAPITable> table;
    HRESULT hr = session_->GetMsgStoresTable(0, table);
    if (com::Failed(hr)) return MapiFailure("cannot read the store table", hr);
    mapi::PropTagArray columns{mapi::PR_DISPLAY_NAME, mapi::PR_ENTRYID};
    mapi::RowSet rows;
    hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return MapiFailure("cannot read the store table", hr);
    for (const auto& row : rows) {
        const auto* name = mapi::FindProp(row, mapi::PR_DISPLAY_NAME);
        const auto* entry = mapi::FindProp(row, mapi::PR_ENTRYID);
        // Rows that lack a name or an identifier are left out.
        if (name && entry) stores.push_back({*name->As<std::string>(), *entry->As<mapi::Binary>()});
    }
    return HostStatus::Ok();
}

HostStatus Host::OpenStoreByName(std::string_view name, com::Ptr<mapi::IMsgStore>& store) {
    std::vector<StoreInfo> stores;
    if (auto status = ListStores(stores); !status.ok()) return status;
    for (const auto& info : stores) {
        // The first store whose name matches, ignoring case, is opened.
        if (!SameName(info.name, name)) continue;
        HRESULT hr =
            session_->OpenMsgStore(0, info.entryId, nullptr, mapi::MAPI_BEST_ACCESS, store);
        if (com::Failed(hr)) return MapiFailure("cannot open store " + Quoted(name), hr);
        return HostStatus::Ok();
    }
    return HostStatus::Fail("no store named " + Quoted(name));
}

// For "Personal/Inbox/Work", the store "Personal" is opened, then its IPM subtree folder, then
// "Inbox" within it and "Work" within that. A path of one part gives the top folder.
HostStatus Host::OpenFolder(std::string_view path, com::Ptr<mapi::IMsgStore>& store,
                            com::Ptr<mapi::IMAPIFolder>& folder) {
    folder = nullptr;
    auto parts = SplitPath(path);
    if (parts.empty()) return HostStatus::Fail("empty folder path");
    if (auto status = OpenStoreByName(parts[0], store); !status.ok()) return status;
    mapi::PropValue subtree;
    HRESULT hr = mapi::HrGetOneProp(store.get(), mapi::PR_IPM_SUBTREE_ENTRYID, subtree);
    if (com::Succeeded(hr)) hr = OpenById(store.get(), *subtree.As<mapi::Binary>(), folder);
    if (com::Failed(hr))
        return MapiFailure("cannot open the top folder of " + Quoted(parts[0]), hr);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        com::Ptr<mapi::IMAPIFolder> child;
        hr = FindSubfolder(folder.get(), parts[i], child);
        // A missing folder and a MAPI failure give different messages.
        if (hr == com::MAPI_E_NOT_FOUND) return HostStatus::Fail("no folder " + Quoted(path));
        if (com::Failed(hr)) return MapiFailure("cannot open folder " + Quoted(path), hr);
        folder = child;
    }
    return HostStatus::Ok();
}

// Walks the whole tree once with CONVENIENT_DEPTH. stack[d] holds the path of the last folder seen
// at depth d, so each row's parent path is found by cutting the stack back to its depth.
HostStatus Host::ListFolders(std::string_view storeName, std::vector<FolderInfo>& folders) {
    folders.clear();
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> top;
    if (auto status = OpenFolder(storeName, store, top); !status.ok()) return status;
    com::Ptr<mapi::IMAPITable> table;
    HRESULT hr = top->GetHierarchyTable(mapi::CONVENIENT_DEPTH, table);
    mapi::PropTagArray columns{mapi::PR_DISPLAY_NAME, mapi::PR_DEPTH, mapi::PR_CONTAINER_CLASS,
                               mapi::PR_CONTENT_COUNT, mapi::PR_ENTRYID};
    mapi::RowSet rows;
    if (com::Succeeded(hr))
        hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return MapiFailure("cannot read the folders of " + Quoted(storeName), hr);
    std::vector<std::string> stack{std::string(storeName)};
    for (const auto& row : rows) {
        const auto* name = mapi::FindProp(row, mapi::PR_DISPLAY_NAME);
        const auto* depth = mapi::FindProp(row, mapi::PR_DEPTH);
        if (!name || !depth) continue;
        auto level = static_cast<std::size_t>(std::max(1, *depth->As<std::int32_t>()));
        // For rows Inbox (depth 1), Work (2), Sent (1) in store S, the paths are S/Inbox,
        // S/Inbox/Work and S/Sent. Depths below 1 are treated as 1. The paths are right when each
        // folder's row follows its parent's.
        stack.resize(std::min(stack.size(), level));
        std::string path = stack.back() + "/" + *name->As<std::string>();
        stack.push_back(path);
        FolderInfo info{path, {}, {}, 0};
        if (const auto* entry = mapi::FindProp(row, mapi::PR_ENTRYID))
            info.entryId = *entry->As<mapi::Binary>();
        if (const auto* cls = mapi::FindProp(row, mapi::PR_CONTAINER_CLASS))
            info.containerClass = *cls->As<std::string>();
        if (const auto* count = mapi::FindProp(row, mapi::PR_CONTENT_COUNT))
            info.itemCount = *count->As<std::int32_t>();
        folders.push_back(std::move(info));
    }
    return HostStatus::Ok();
}

HostStatus Host::CreateFolder(std::string_view path, std::string_view containerClass) {
    auto slash = path.rfind('/');
    // Needs at least one slash with a name after it, so "S/Inbox/New" creates "New" in "S/Inbox".
    if (slash == std::string_view::npos || slash + 1 == path.size()) {
        return HostStatus::Fail("a new folder needs a path <store>/<name>: " + Quoted(path));
    }
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> parent;
    if (auto status = OpenFolder(path.substr(0, slash), store, parent); !status.ok()) return status;
    com::Ptr<mapi::IMAPIFolder> folder;
    HRESULT hr =
        parent->CreateFolder(mapi::FOLDER_GENERIC, path.substr(slash + 1), "", nullptr, 0, folder);
    if (hr == com::MAPI_E_COLLISION)
        return HostStatus::Fail("folder " + Quoted(path) + " exists already");
    if (com::Failed(hr)) return MapiFailure("cannot create folder " + Quoted(path), hr);
    // The class is set only when given, and after the folder is created.
    if (!containerClass.empty()) {
        hr = mapi::HrSetOneProp(
            folder.get(), mapi::String8Prop(mapi::PR_CONTAINER_CLASS, std::string(containerClass)));
        if (com::Failed(hr)) return MapiFailure("cannot set the class of " + Quoted(path), hr);
    }
    return HostStatus::Ok();
}

HostStatus Host::RenameFolder(std::string_view path, std::string_view newName) {
    if (newName.empty() || newName.find('/') != std::string_view::npos) {
        return HostStatus::Fail("a folder name must be non-empty and hold no \"/\"");
    }
    // A path of one part names a store's top folder.
    if (SplitPath(path).size() < 2)
        return HostStatus::Fail("the top folder of a store cannot be renamed");
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    if (auto status = OpenFolder(path, store, folder); !status.ok()) return status;
    HRESULT hr = mapi::HrSetOneProp(folder.get(),
                                    mapi::String8Prop(mapi::PR_DISPLAY_NAME, std::string(newName)));
    if (hr == com::MAPI_E_COLLISION)
        return HostStatus::Fail("a folder named " + Quoted(newName) + " exists already");
    if (com::Failed(hr)) return MapiFailure("cannot rename " + Quoted(path), hr);
    return HostStatus::Ok();
}

HostStatus Host::MoveFolder(std::string_view path, std::string_view newParent) {
    auto slash = path.rfind('/');
    if (SplitPath(path).size() < 2)
        return HostStatus::Fail("the top folder of a store cannot be moved");
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    com::Ptr<mapi::IMAPIFolder> parent;
    com::Ptr<mapi::IMsgStore> targetStore;
    com::Ptr<mapi::IMAPIFolder> target;
    if (auto status = OpenFolder(path, store, folder); !status.ok()) return status;
    // The folder is opened for its identifier and its parent for the call; the target may be in
    // another store.
    if (auto status = OpenFolder(path.substr(0, slash), store, parent); !status.ok()) return status;
    if (auto status = OpenFolder(newParent, targetStore, target); !status.ok()) return status;
    HRESULT hr =
        parent->CopyFolder(EntryIdOf(folder.get()), nullptr, target.get(), "", mapi::FOLDER_MOVE);
    if (com::Failed(hr))
        return MapiFailure("cannot move " + Quoted(path) + " to " + Quoted(newParent), hr);
    return HostStatus::Ok();
}

HostStatus Host::DeleteFolder(std::string_view path) {
    auto slash = path.rfind('/');
    if (SplitPath(path).size() < 2)
        return HostStatus::Fail("the top folder of a store cannot be deleted");
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    com::Ptr<mapi::IMAPIFolder> parent;
    if (auto status = OpenFolder(path, store, folder); !status.ok()) return status;
    if (auto status = OpenFolder(path.substr(0, slash), store, parent); !status.ok()) return status;
    // The flags remove the folder's subfolders and items with it.
    HRESULT hr =
        parent->DeleteFolder(EntryIdOf(folder.get()), mapi::DEL_FOLDERS | mapi::DEL_MESSAGES);
    if (com::Failed(hr)) return MapiFailure("cannot delete " + Quoted(path), hr);
    return HostStatus::Ok();
}

HostStatus Host::CreateItem(std::string_view folderPath, std::string_view kind,
                            const ItemFields& fields, mapi::Binary* entryId) {
    // Unknown kinds are rejected before any store is opened.
    auto messageClass = MessageClassOfKind(kind);
    if (!messageClass) {
        return HostStatus::Fail("unknown item kind " + Quoted(kind) +
                                " (contact, appointment, task, note or mail)");
    }
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    if (auto status = OpenFolder(folderPath, store, folder); !status.ok()) return status;
    com::Ptr<mapi::IMessage> message;
    HRESULT hr = folder->CreateMessage(nullptr, 0, message);
    if (com::Succeeded(hr))
        hr = mapi::HrSetOneProp(message.get(),
                                mapi::String8Prop(mapi::PR_MESSAGE_CLASS, *messageClass));
    if (com::Failed(hr)) return MapiFailure("cannot create an item in " + Quoted(folderPath), hr);
    std::string error;
    if (com::Failed(ApplyItemFields(message.get(), fields, &error))) return HostStatus::Fail(error);
    hr = message->SaveChanges(mapi::KEEP_OPEN_READWRITE);
    if (com::Failed(hr)) return MapiFailure("cannot save the item", hr);
    // The identifier is returned only when the caller asked for it and the item was saved.
    if (entryId) *entryId = EntryIdOf(message.get());
    return HostStatus::Ok();
}

HostStatus Host::FindItem(std::string_view folderPath, std::string_view subject,
                          mapi::Binary& entryId) {
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    if (auto status = OpenFolder(folderPath, store, folder); !status.ok()) return status;
    com::Ptr<mapi::IMAPITable> table;
    HRESULT hr = folder->GetContentsTable(0, table);
    mapi::PropTagArray columns{mapi::PR_ENTRYID, mapi::PR_SUBJECT};
    mapi::RowSet rows;
    if (com::Succeeded(hr))
        hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return MapiFailure("cannot read the items of " + Quoted(folderPath), hr);
    // Matches the subject exactly, case included; the first match wins.
    for (const auto& row : rows) {
        const auto* text = mapi::FindProp(row, mapi::PR_SUBJECT);
        const auto* entry = mapi::FindProp(row, mapi::PR_ENTRYID);
        if (text && entry && *text->As<std::string>() == subject) {
            entryId = *entry->As<mapi::Binary>();
            return HostStatus::Ok();
        }
    }
    return HostStatus::Fail("no item " + Quoted(subject) + " in " + Quoted(folderPath));
}

HostStatus Host::ChangeItem(std::string_view folderPath, std::string_view subject,
                            const ItemFields& fields) {
    mapi::Binary entryId;
    if (auto status = FindItem(folderPath, subject, entryId); !status.ok()) return status;
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    // Opens through the session by the identifier FindItem found.
    HRESULT hr = session_->OpenEntry(entryId, nullptr, mapi::MAPI_BEST_ACCESS, type, object);
    auto message = object.As<mapi::IMessage>();
    if (com::Failed(hr) || !message) return MapiFailure("cannot open item " + Quoted(subject), hr);
    std::string error;
    if (com::Failed(ApplyItemFields(message.get(), fields, &error))) return HostStatus::Fail(error);
    hr = message->SaveChanges(mapi::KEEP_OPEN_READWRITE);
    if (com::Failed(hr)) return MapiFailure("cannot save item " + Quoted(subject), hr);
    return HostStatus::Ok();
}

HostStatus Host::OpenItem(const mapi::Binary& entryId, com::Ptr<mapi::IMessage>& message) {
    message = nullptr;
    if (auto status = NeedProfile(); !status.ok()) return status;
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    HRESULT hr = session_->OpenEntry(entryId, nullptr, mapi::MAPI_BEST_ACCESS, type, object);
    if (com::Succeeded(hr)) message = object.As<mapi::IMessage>();
    if (com::Failed(hr) || !message) return MapiFailure("cannot open the item", hr);
    return HostStatus::Ok();
}

// Both outputs are cleared first, so a failure returns them empty.
HostStatus Host::ReadItem(const mapi::Binary& entryId, ItemFields& fields,
                          std::vector<AttachmentInfo>& attachments) {
    fields.clear();
    attachments.clear();
    com::Ptr<mapi::IMessage> message;
    if (auto status = OpenItem(entryId, message); !status.ok()) return status;
    HRESULT hr = ReadItemFields(message.get(), fields);
    if (com::Succeeded(hr)) hr = ListAttachments(message.get(), attachments);
    if (com::Failed(hr)) return MapiFailure("cannot read the item", hr);
    return HostStatus::Ok();
}

HostStatus Host::ChangeItem(const mapi::Binary& entryId, const ItemFields& fields) {
    // No fields means success with nothing opened, even when no profile is open.
    if (fields.empty()) return HostStatus::Ok();
    com::Ptr<mapi::IMessage> message;
    if (auto status = OpenItem(entryId, message); !status.ok()) return status;
    std::string error;
    if (com::Failed(ApplyItemFields(message.get(), fields, &error))) return HostStatus::Fail(error);
    HRESULT hr = message->SaveChanges(mapi::KEEP_OPEN_READWRITE);
    if (com::Failed(hr)) return MapiFailure("cannot save the item", hr);
    return HostStatus::Ok();
}

HostStatus Host::SaveAttachment(const mapi::Binary& entryId, ULONG number,
                                const std::filesystem::path& file) {
    com::Ptr<mapi::IMessage> message;
    if (auto status = OpenItem(entryId, message); !status.ok()) return status;
    mapi::Binary data;
    HRESULT hr = ReadAttachment(message.get(), number, data);
    if (com::Failed(hr)) return MapiFailure("cannot read the attachment", hr);
    // Any existing file is overwritten; a failed open or write shows up in the check after close.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) return HostStatus::Fail("cannot write " + file.string());
    return HostStatus::Ok();
}

HostStatus Host::StoreFile(std::string_view name, std::filesystem::path& file) {
    file.clear();
    if (auto status = NeedProfile(); !status.ok()) return status;
    com::Ptr<mapi::IMsgServiceAdmin> admin;
    HRESULT hr = session_->AdminServices(0, admin);
    com::Ptr<mapi::IMAPITable> table;
    if (com::Succeeded(hr)) hr = admin->GetMsgServiceTable(0, table);
    mapi::PropTagArray columns{mapi::PR_DISPLAY_NAME, mapi::PR_SERVICE_UID};
    mapi::RowSet rows;
    if (com::Succeeded(hr))
        hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return MapiFailure("cannot read the services", hr);
    for (const auto& row : rows) {
        const auto* display = mapi::FindProp(row, mapi::PR_DISPLAY_NAME);
        const auto* uidValue = mapi::FindProp(row, mapi::PR_SERVICE_UID);
        // Matches the service's display name, which AddStore sets to the store's name.
        if (!display || !uidValue || !SameName(*display->As<std::string>(), name) ||
            uidValue->As<mapi::Binary>()->size() != 16)
            continue;
        mapi::MAPIUID uid;
        std::copy_n(uidValue->As<mapi::Binary>()->begin(), 16, uid.begin());
        com::Ptr<mapi::IProviderAdmin> providers;
        com::Ptr<mapi::IProfSect> section;
        hr = admin->AdminProviders(uid, 0, providers);
        if (com::Succeeded(hr)) hr = providers->OpenProfileSection(nullptr, nullptr, 0, section);
        mapi::PropValue path;
        // The file is read from the PST path of the service's profile section.
        if (com::Succeeded(hr)) hr = mapi::HrGetOneProp(section.get(), mapi::PR_PST_PATH, path);
        if (com::Failed(hr)) return MapiFailure("cannot read the file of " + Quoted(name), hr);
        file = *path.As<std::string>();
        return HostStatus::Ok();
    }
    return HostStatus::Fail("no store named " + Quoted(name));
}

HostStatus Host::DeleteItem(std::string_view folderPath, std::string_view subject) {
    mapi::Binary entryId;
    if (auto status = FindItem(folderPath, subject, entryId); !status.ok()) return status;
    if (auto status = DeleteItem(entryId); !status.ok())
        return HostStatus::Fail("cannot delete item " + Quoted(subject) + ": " + status.error);
    return HostStatus::Ok();
}

HostStatus Host::DeleteItem(const mapi::Binary& entryId) {
    if (auto status = NeedProfile(); !status.ok()) return status;
    com::Ptr<ItemObject> item;
    // Deletion goes through the object model's item, not through the folder directly.
    HRESULT hr = ItemObject::Open(context_, entryId, nullptr, item);
    if (com::Succeeded(hr)) hr = item->Delete();
    if (com::Failed(hr)) return MapiFailure("the item could not be deleted", hr);
    return HostStatus::Ok();
}

HostStatus Host::CountItems(std::string_view folderPath, std::size_t& count) {
    count = 0;
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    if (auto status = OpenFolder(folderPath, store, folder); !status.ok()) return status;
    mapi::PropValue value;
    HRESULT hr = mapi::HrGetOneProp(folder.get(), mapi::PR_CONTENT_COUNT, value);
    if (com::Failed(hr)) return MapiFailure("cannot count the items of " + Quoted(folderPath), hr);
    // The folder's own count is returned; no rows are read.
    count = static_cast<std::size_t>(*value.As<std::int32_t>());
    return HostStatus::Ok();
}

HostStatus Host::ListItems(std::string_view folderPath, std::vector<ItemInfo>& items) {
    items.clear();
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    if (auto status = OpenFolder(folderPath, store, folder); !status.ok()) return status;
    com::Ptr<mapi::IMAPITable> table;
    HRESULT hr = folder->GetContentsTable(0, table);
    mapi::PropTagArray columns{mapi::PR_SUBJECT, mapi::PR_MESSAGE_CLASS, mapi::PR_SENSITIVITY,
                               mapi::PR_ENTRYID, mapi::PR_LAST_MODIFICATION_TIME};
    mapi::RowSet rows;
    if (com::Succeeded(hr))
        hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return MapiFailure("cannot read the items of " + Quoted(folderPath), hr);
    for (const auto& row : rows) {
        ItemInfo info;
        if (const auto* subject = mapi::FindProp(row, mapi::PR_SUBJECT))
            info.subject = *subject->As<std::string>();
        if (const auto* cls = mapi::FindProp(row, mapi::PR_MESSAGE_CLASS))
            info.messageClass = *cls->As<std::string>();
        if (const auto* sensitivity = mapi::FindProp(row, mapi::PR_SENSITIVITY))
            info.sensitivity = *sensitivity->As<std::int32_t>();
        if (const auto* entry = mapi::FindProp(row, mapi::PR_ENTRYID))
            info.entryId = *entry->As<mapi::Binary>();
        if (const auto* modified = mapi::FindProp(row, mapi::PR_LAST_MODIFICATION_TIME))
            info.modified = *modified->As<mapi::FILETIME>();
        items.push_back(std::move(info));
    }
    // Sorted by subject in byte order; rows that lack a property keep the default value.
    std::sort(items.begin(), items.end(),
              [](const ItemInfo& a, const ItemInfo& b) { return a.subject < b.subject; });
    return HostStatus::Ok();
}

HostStatus Host::ShowFolder(std::string_view path) {
    if (auto status = NeedProfile(); !status.ok()) return status;
    auto explorer = app_->ActiveExplorer();
    if (!explorer) return HostStatus::Fail("the explorer is closed");
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    if (auto status = OpenFolder(path, store, folder); !status.ok()) return status;
    mapi::PropValue storeId;
    HRESULT hr = mapi::HrGetOneProp(store.get(), mapi::PR_ENTRYID, storeId);
    com::Ptr<FolderObject> object;
    if (com::Succeeded(hr))
        hr = FolderObject::Open(context_, EntryIdOf(folder.get()), storeId.As<mapi::Binary>(),
                                object);
    if (com::Failed(hr)) return MapiFailure("cannot open folder " + Quoted(path), hr);
    // The explorer may refuse the switch; observers hear of the folder only once it is shown.
    if (!explorer->ShowFolder(object))
        return HostStatus::Fail("the switch to " + Quoted(path) + " was cancelled");
    auto observers = observers_;
    for (auto* observer : observers)
        observer->FolderShown(store, folder);
    return HostStatus::Ok();
}

HostStatus Host::ClickButton(std::string_view caption) {
    if (auto status = NeedProfile(); !status.ok()) return status;
    auto explorer = app_->ActiveExplorer();
    if (!explorer) return HostStatus::Fail("the explorer is closed");
    for (const auto& bar : explorer->Bars()->Bars()) {
        // Hidden bars are skipped. The first visible bar holding the caption decides, so a
        // disabled button there fails without other bars being searched.
        if (!bar->Visible()) continue;
        auto button = bar->FindButton(caption);
        if (!button) continue;
        if (!button->Enabled())
            return HostStatus::Fail("button " + Quoted(caption) + " is disabled");
        auto observers = observers_;
        for (auto* observer : observers)
            observer->ButtonClicking(*bar, *button);
        (void)button->Click();
        return HostStatus::Ok();
    }
    return HostStatus::Fail("no button " + Quoted(caption) + " on a visible command bar");
}

HostStatus Host::CloseExplorer() {
    if (auto status = NeedProfile(); !status.ok()) return status;
    auto explorer = app_->ActiveExplorer();
    if (!explorer) return HostStatus::Fail("the explorer is closed already");
    auto observers = observers_;
    for (auto* observer : observers)
        observer->ExplorerClosing(*explorer);
    explorer->Close();
    // The same copy of the list is told of the close before and after it, so observers added in
    // between are not told.
    for (auto* observer : observers)
        observer->ExplorerClosed();
    return HostStatus::Ok();
}

HostStatus Host::SaveOutlookBar() {
    // Nothing to save without a profile or without a roaming directory.
    if (!app_ || outlookBarFile_.empty()) return HostStatus::Ok();
    const std::string text = OutlookBarText(*app_->OutlookBar());
    // Text identical to what was last written is not written again.
    if (text == outlookBarSaved_) return HostStatus::Ok();
    std::error_code ignored;
    std::filesystem::create_directories(outlookBarFile_.parent_path(), ignored);
    // Written beside and renamed over, so a crash leaves the old list or the new one.
    auto temporary = outlookBarFile_;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) return HostStatus::Fail("cannot write " + temporary.string());
    }
    std::error_code error;
    std::filesystem::rename(temporary, outlookBarFile_, error);
    if (error) return HostStatus::Fail("cannot write " + outlookBarFile_.string());
    // The baseline moves only after the rename succeeds, so a failed save is tried again next
    // time.
    outlookBarSaved_ = text;
    return HostStatus::Ok();
}

HostStatus Host::Quit() {
    if (auto status = NeedProfile(); !status.ok()) return status;
    quitting_ = true;  // the observers hear of it here, not from the quit handler
    (void)SaveOutlookBar();
    // Observers hear of the closing and the close only when an explorer is open.
    if (auto explorer = app_->ActiveExplorer()) {
        auto observers = observers_;
        for (auto* observer : observers)
            observer->ExplorerClosing(*explorer);
        app_->Quit();
        for (auto* observer : observers)
            observer->ExplorerClosed();
    } else {
        app_->Quit();
    }
    // app_ is kept, so NeedProfile still passes after a quit.
    running_.Revoke();
    return HostStatus::Ok();
}

void Host::SetButtonConnectionPoints(bool offered) {
    // Stored in the shared context, so objects created from it see the new setting.
    context_->buttonConnectionPoints = offered;
}

void Host::SetClipboardSource(std::shared_ptr<ClipboardSource> clipboard) {
    context_->clipboard = std::move(clipboard);
}

void Host::AddObserver(HostObserver* observer) {
    // Null and repeated observers are ignored; the host does not own the observers.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void Host::RemoveObserver(HostObserver* observer) {
    // Removing an observer that was never added does nothing.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace outlook
