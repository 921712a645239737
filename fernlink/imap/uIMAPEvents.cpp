#include "fernlink/imap/uIMAPEvents.h"

#include <cstring>
#include <exception>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPListedFolder.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "fernlink/imap/uObjectsFolderNameCodec.h"
#include "fernlink/resources/uResourceStrings.h"

namespace fernlink {

// The handlers, with access to the object state that only events change.
struct TIMAPEventRouter {
    static TIMAPMailbox* ByStream(CCSTREAM* stream) {
        TIMAPMailboxes* registry = IMAPMailboxes();
        return registry != nullptr ? registry->FindByStream(stream) : nullptr;
    }

    static std::string Text(const char* text) { return text != nullptr ? text : ""; }

    // Runs one handler body; the library is C and must never see an exception.
    template <typename F>
    static void Guarded(const char* event, F&& body) {
        try {
            body();
        } catch (const std::exception& e) {
            LogMessage(std::string("IMAP ") + event + " event failed: " + e.what());
        } catch (...) {
            LogMessage(std::string("IMAP ") + event + " event failed");
        }
    }

    // Copies `text` with its terminating zero into a buffer of `size` bytes; false (buffer left
    // alone) when it does not fit.
    static bool CopyInto(char* buffer, std::size_t size, const std::string& text) {
        if (buffer == nullptr || text.size() + 1 > size) return false;
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }

    static void Login(const CCNETMBX* request, char* user, char* password, long /*trial*/) {
        Guarded("login", [&] {
            TIMAPMailboxes* registry = IMAPMailboxes();
            if (request == nullptr || registry == nullptr) return;
            TIMAPMailbox* mailbox = registry->FindByLogin(*request);
            if (mailbox == nullptr) return;
            // Cut credentials would be wrong ones: an empty user cancels the login instead.
            if (!CopyInto(user, CC_MAXUSER, mailbox->User) ||
                !CopyInto(password, CC_MAXPASSWORD, mailbox->Password)) {
                if (user != nullptr) user[0] = '\0';
                LogMessage("IMAP login cancelled: user name or password too long");
            }
        });
    }

    static void Notify(CCSTREAM*, const char*, long) {}
    static void Exists(CCSTREAM*, unsigned long) {}
    static void Expunged(CCSTREAM*, unsigned long) {}
    static void Status(CCSTREAM*, const char*, const CCSTATUS*) {}

    static void List(CCSTREAM* stream, int delimiter, const char*, long) {
        Guarded("list", [&] {
            if (TIMAPMailbox* mailbox = ByStream(stream))
                mailbox->Delimiter = static_cast<char>(delimiter);
        });
    }

    static void GroupWareFolder(CCSTREAM* stream, int delimiter, const char* name,
                                const char* folderClass, long attributes) {
        Guarded("folder", [&] {
            TIMAPMailbox* mailbox = ByStream(stream);
            if (mailbox == nullptr) return;
            const std::string serverName = Text(name);
            if (std::string why;
                !AcceptableListedName(serverName, static_cast<char>(delimiter), why)) {
                LogMessage(
                    "Server folder with " + why + " ignored: " +
                    (serverName.size() > 100 ? serverName.substr(0, 100) + "..." : serverName));
                return;
            }
            TIMAPFolder folder;
            folder.Name = serverName;
            folder.DisplayName = DecodeFolderName(folder.Name);
            folder.Delimiter = delimiter;
            folder.Attributes = static_cast<std::int32_t>(attributes);
            folder.FolderClass = Text(folderClass);
            mailbox->Folders.push_back(std::move(folder));
            mailbox->Delimiter = static_cast<char>(delimiter);
        });
    }

    static void InstallerData(CCSTREAM*, const unsigned char* data, unsigned long length) {
        Guarded("installer data", [&] { DeliverInstallerData(data, length); });
    }

    static void User(CCSTREAM* stream, const char* login, const char* fullName) {
        Guarded("user", [&] {
            if (TIMAPMailbox* mailbox = ByStream(stream))
                mailbox->Users.push_back(UserListEntry(Text(login), Text(fullName)));
        });
    }

    static void Log(const char* text, long level) {
        if (level != CC_LOG_ERROR) return;
        Guarded("log", [&] {
            const std::string line = Text(text);
            if (TIMAPMailboxes* registry = IMAPMailboxes()) registry->AddError(line);
            LogMessage("IMAP error: " + line);
        });
    }

    static void ACL(CCSTREAM* stream, const char*, const CCACLLIST* list) {
        Guarded("ACL", [&] {
            TIMAPMailbox* mailbox = ByStream(stream);
            if (mailbox == nullptr || mailbox->aclTarget_ == nullptr) return;
            for (const CCACLLIST* entry = list; entry != nullptr; entry = entry->next) {
                TFolderUser user;
                user.UserName = Text(entry->identifier);
                user.Rights = ParseRights(Text(entry->rights));
                mailbox->aclTarget_->push_back(std::move(user));
            }
        });
    }

    static void MyRights(CCSTREAM* stream, const char*, const char* rights) {
        Guarded("rights", [&] {
            if (TIMAPMailbox* mailbox = ByStream(stream))
                mailbox->MyRights = ParseRights(Text(rights));
        });
    }
};

namespace {

template <typename F>
mm_callback_t AsCallback(F handler) {
    return reinterpret_cast<mm_callback_t>(handler);
}

struct TEventEntry {
    long Index;
    mm_callback_t Handler;
};

// The library's order of registration.
const TEventEntry kEvents[] = {
    {MM_LOGIN, AsCallback<mm_login_t>(&TIMAPEventRouter::Login)},
    {MM_NOTIFY, AsCallback<mm_notify_t>(&TIMAPEventRouter::Notify)},
    {MM_EXISTS, AsCallback<mm_exists_t>(&TIMAPEventRouter::Exists)},
    {MM_LIST, AsCallback<mm_list_t>(&TIMAPEventRouter::List)},
    {MM_GWFOLDER, AsCallback<mm_gwfolder_t>(&TIMAPEventRouter::GroupWareFolder)},
    {MM_INSTALLER, AsCallback<mm_installer_t>(&TIMAPEventRouter::InstallerData)},
    {MM_USER, AsCallback<mm_user_t>(&TIMAPEventRouter::User)},
    {MM_LOG, AsCallback<mm_log_t>(&TIMAPEventRouter::Log)},
    {MM_STATUS, AsCallback<mm_status_t>(&TIMAPEventRouter::Status)},
    {MM_EXPUNGED, AsCallback<mm_expunged_t>(&TIMAPEventRouter::Expunged)},
};

}  // namespace

void RegisterIMAPEvents(const TIMAPLibrary& library) {
    for (const TEventEntry& event : kEvents)
        library.setup_mm_callbacks(event.Index, event.Handler);
}

void UnregisterIMAPEvents(const TIMAPLibrary& library) {
    for (const TEventEntry& event : kEvents)
        library.setup_mm_callbacks(event.Index, nullptr);
}

cc_acl_t IMAPACLHandler() {
    return &TIMAPEventRouter::ACL;
}

cc_myrights_t IMAPMyRightsHandler() {
    return &TIMAPEventRouter::MyRights;
}

std::string UserListEntry(std::string_view login, std::string_view fullName) {
    std::string_view description = fullName;
    if (login == "anyone") {
        description = LoadResString(IDS_ALL_USERS);
    } else if (login.rfind("anyone@", 0) == 0) {
        description = LoadResString(IDS_ALL_DOMAIN_USERS);
    }
    return std::string(login) + " (" + std::string(description) + ")";
}

}  // namespace fernlink
