#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/class_registry.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/session/imapi_session.h"
#include "platform/outlook/host/item_attachments.h"
#include "platform/outlook/host/item_fields.h"
#include "platform/outlook/object_model/application.h"

namespace outlook {

class HostExtensions;

// The outcome of a host operation: success, or a text for the person running the host.
struct [[nodiscard]] HostStatus {
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
    static HostStatus Ok() { return {}; }
    static HostStatus Fail(std::string text) { return HostStatus{std::move(text)}; }
};

// What the rest of the host (the window layer, the extension loader, a GUI) learns of the user's
// actions. Every method has an empty default.
class HostObserver {
public:
    virtual ~HostObserver() = default;
    // A folder became the explorer's current folder.
    virtual void FolderShown(const com::Ptr<mapi::IMsgStore>& /*store*/,
                             const com::Ptr<mapi::IMAPIFolder>& /*folder*/) {}
    // A button is about to be clicked by the user (before its Click event).
    virtual void ButtonClicking(CommandBar& /*bar*/, CommandBarButton& /*button*/) {}
    // The explorer is about to close (before its Close event) / has closed.
    virtual void ExplorerClosing(Explorer& /*explorer*/) {}
    virtual void ExplorerClosed() {}
};

struct StoreInfo {
    std::string name;
    mapi::Binary entryId;
};

struct ItemInfo {
    std::string subject;
    std::string messageClass;
    std::int32_t sensitivity = 0;  // 2 is private
    mapi::Binary entryId;
    std::optional<mapi::FILETIME> modified;  // PR_LAST_MODIFICATION_TIME
};

struct FolderInfo {
    std::string path;  // "Store/Inbox/Sub"
    mapi::Binary entryId;
    std::string containerClass;
    std::int32_t itemCount = 0;
};

// The headless mail client: a desktop root, a profile with personal-folders stores, the object
// model with one explorer. Folder paths are "<store display name>/<folder>/<subfolder>...", the
// folders below the store's top of the visible tree (the IPM subtree); the store name alone is
// that top folder. Names compare ignoring ASCII letter case. Single-threaded: call it from the
// thread that made it.
class Host {
public:
    // Points the desktop root at `root` (created when missing) for this process until the host
    // goes, and initialises MAPI on the calling thread.
    explicit Host(std::filesystem::path root);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const std::filesystem::path& Root() const { return root_; }

    // The version the stand-in of the client's executable carries ("11.0", "8.0"); registered
    // at once and when a profile is opened.
    HostStatus SetOutlookVersion(std::string_view version);
    const std::string& OutlookVersion() const { return version_; }

    // Creates profile `name` when it is missing, logs on, opens the explorer and offers the
    // Application as "Outlook.Application" to CreateOleObject. One profile per host.
    HostStatus OpenProfile(std::string_view name);
    bool HasProfile() const { return static_cast<bool>(app_); }

    // A personal-folders store named `displayName` in the profile, its file `file` (default:
    // <root>/local/<displayName>.pst), with the default folder layout.
    HostStatus AddStore(std::string_view displayName, std::filesystem::path file = {});
    HostStatus ListStores(std::vector<StoreInfo>& stores);
    // Every folder of the store below its top folder, depth first.
    HostStatus ListFolders(std::string_view store, std::vector<FolderInfo>& folders);

    HostStatus CreateFolder(std::string_view path, std::string_view containerClass);
    HostStatus RenameFolder(std::string_view path, std::string_view newName);
    HostStatus MoveFolder(std::string_view path, std::string_view newParent);
    // Deletes the folder with everything in it.
    HostStatus DeleteFolder(std::string_view path);

    // A new item of `kind` (contact, appointment, task, note, mail) with `fields`
    // (ApplyItemFields). Its entry identifier in *entryId when asked for.
    HostStatus CreateItem(std::string_view folder, std::string_view kind, const ItemFields& fields,
                          mapi::Binary* entryId = nullptr);
    // Changes the first item of `folder` whose subject is `subject`.
    HostStatus ChangeItem(std::string_view folder, std::string_view subject,
                          const ItemFields& fields);
    // Deletes it as the user does: into Deleted Items (for good when it is there already).
    HostStatus DeleteItem(std::string_view folder, std::string_view subject);
    HostStatus DeleteItem(const mapi::Binary& entryId);
    HostStatus CountItems(std::string_view folder, std::size_t& count);
    // The folder's items, sorted by subject.
    HostStatus ListItems(std::string_view folder, std::vector<ItemInfo>& items);
    // The entry identifier of the first item with that subject.
    HostStatus FindItem(std::string_view folder, std::string_view subject, mapi::Binary& entryId);

    // An item by its entry identifier: the fields ReadItemFields gives and its attachments.
    HostStatus ReadItem(const mapi::Binary& entryId, ItemFields& fields,
                        std::vector<AttachmentInfo>& attachments);
    // Writes `fields` into the item and saves it; an empty set saves nothing.
    HostStatus ChangeItem(const mapi::Binary& entryId, const ItemFields& fields);
    // Writes the data of attachment `number` of the item to `file` (replaced).
    HostStatus SaveAttachment(const mapi::Binary& entryId, ULONG number,
                              const std::filesystem::path& file);
    // The store file of store `name` in the profile.
    HostStatus StoreFile(std::string_view name, std::filesystem::path& file);

    // Makes the folder the explorer's current folder (events BeforeFolderSwitch, FolderSwitch,
    // then FolderShown to the observers). Fails when a sink cancels the switch.
    HostStatus ShowFolder(std::string_view path);
    // Clicks the visible button with that caption on any visible command bar.
    HostStatus ClickButton(std::string_view caption);
    HostStatus CloseExplorer();
    // Application.Quit: closes the explorer, withdraws "Outlook.Application".
    HostStatus Quit();
    bool QuitRequested() const { return app_ && app_->QuitRequested(); }

    // Writes the Outlook bar's shortcuts to the profile's file when they changed since it was read
    // (also done when the host quits or goes).
    HostStatus SaveOutlookBar();

    // Before OpenProfile: whether buttons offer connection points (default yes).
    void SetButtonConnectionPoints(bool offered);
    void SetClipboardSource(std::shared_ptr<ClipboardSource> clipboard);

    // Observers stay registered until removed; the host does not own them.
    void AddObserver(HostObserver* observer);
    void RemoveObserver(HostObserver* observer);

    const com::Ptr<Application>& App() const { return app_; }
    // The extension side of the host (host_extensions.h), made on first use.
    HostExtensions& Extensions();
    const com::Ptr<mapi::IMAPISession>& Session() const { return session_; }
    // Opens a folder by path.
    HostStatus OpenFolder(std::string_view path, com::Ptr<mapi::IMsgStore>& store,
                          com::Ptr<mapi::IMAPIFolder>& folder);

private:
    HostStatus NeedProfile() const;
    HostStatus OpenItem(const mapi::Binary& entryId, com::Ptr<mapi::IMessage>& message);
    HostStatus OpenStoreByName(std::string_view name, com::Ptr<mapi::IMsgStore>& store);

    std::filesystem::path root_;
    std::optional<std::string> previousRoot_;
    bool mapiInitialized_ = false;
    std::string version_{"11.0"};
    ModelContextPtr context_;
    com::Ptr<mapi::IMAPISession> session_;
    com::Ptr<Application> app_;
    com::ActiveObjectRegistration running_;
    std::vector<HostObserver*> observers_;
    bool quitting_ = false;  // Quit is under way
    std::filesystem::path outlookBarFile_;
    std::string outlookBarSaved_;  // the file's text as read or last written
    std::unique_ptr<HostExtensions> extensions_;
};

}  // namespace outlook
