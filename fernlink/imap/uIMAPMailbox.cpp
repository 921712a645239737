#include "fernlink/imap/uIMAPMailbox.h"

#include <cstring>
#include <mutex>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/diag/uDebugSaveMessages.h"
#include "fernlink/imap/uIMAPAccountSecurity.h"
#include "fernlink/imap/uIMAPAppendDate.h"
#include "fernlink/imap/uIMAPEvents.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPProof.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "fernlink/imap/uObjectsFolderName.h"
#include "fernlink/imap/uObjectsFolderNameCodec.h"

namespace fernlink {
namespace {

constexpr char kClientVersion[] = "1.0";

// A host or user that would end its part of the mailbox specification early could add options
// to it (switching certificate checks off among them), so such names never reach the library.
bool FitsSpecification(const std::string& host, const std::string& user) {
    for (char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '{' || c == '}' || c == '/' || c == '"') return false;
    }
    return user.find('"') == std::string::npos;
}

void* AsParameter(long value) {
    return reinterpret_cast<void*>(value);
}

}  // namespace

TIMAPMailbox::TIMAPMailbox(std::string host, std::uint16_t port, std::string user,
                           std::string password, bool useSSL, std::string folderPath)
    : Host(std::move(host)),
      User(std::move(user)),
      Password(std::move(password)),
      Port(port),
      FolderPath(std::move(folderPath)),
      UseSSL(useSSL) {
    std::lock_guard lock(IMAPLock());
    TIMAPMailboxes* registry = IMAPMailboxes();
    if (registry == nullptr)
        throw std::logic_error("TIMAPMailbox created while the IMAP session is not initialised");
    registry->Add(this);
}

TIMAPMailbox::~TIMAPMailbox() {
    std::lock_guard lock(IMAPLock());
    if (TIMAPMailboxes* registry = IMAPMailboxes()) registry->Remove(this);
    Close(0);
}

bool TIMAPMailbox::Connect(bool checkForUpdate) {
    std::string serverVersion;
    {
        std::lock_guard lock(IMAPLock());
        const TIMAPLibrary* lib = IMAPLibrary();
        TIMAPMailboxes* registry = IMAPMailboxes();
        if (stream_ != nullptr || lib == nullptr || registry == nullptr) return false;
        registry->ClearErrorList();

        if (!FitsSpecification(Host, User)) {
            registry->AddError("Invalid mailbox specification (host or user): " + Host);
            return false;
        }
        const TAccountSecurity security = ReadAccountSecurity(Host, Port, User);
        const bool implicitTLS = UseSSL || security.ImplicitTLS;
        const bool unverified = AllowUnverifiedCertificates() || security.AllowUnverified;
        MailboxSpec =
            "{" + Host + ":" + std::to_string(Port) + (implicitTLS ? "/imap/ssl" : "/imap") +
            (unverified ? "/novalidate-cert" : "") + "/user=\"" + User + "\"}" + FolderPath;

        const std::string challenge = MakeChallenge();

        lib->mail_parameters(nullptr, SET_CLOSEONERROR, AsParameter(1));
        // Streams start from these, so every account sets all of them: nothing of the previous
        // account's trust carries over.
        lib->mail_parameters(nullptr, SET_TLSCAFILE,
                             const_cast<char*>(security.CertificateFile.c_str()));
        lib->mail_parameters(nullptr, SET_TLSFINGERPRINT,
                             const_cast<char*>(security.Fingerprint.c_str()));
        lib->mail_parameters(nullptr, SET_CLEARCREDENTIALS,
                             AsParameter(security.AllowClearCredentials ? 1 : 0));
        lib->mail_parameters(
            nullptr, SET_COMMANDTIMEOUT,
            AsParameter(security.CommandTimeout > 0 ? security.CommandTimeout : 300));
        lib->mail_parameters(
            nullptr, SET_MAXLITERAL,
            AsParameter(security.MaxMessageSize > 0 ? security.MaxMessageSize : 64L << 20));
        stream_ =
            lib->mail_open(nullptr, MailboxSpec.c_str(), FolderPath.empty() ? OP_HALFOPEN : 0);
        if (stream_ == nullptr) return false;
        lib->mail_parameters(stream_, SET_ACL, reinterpret_cast<void*>(IMAPACLHandler()));
        lib->mail_parameters(stream_, SET_MYRIGHTS, reinterpret_cast<void*>(IMAPMyRightsHandler()));

        char version[16] = {};
        std::memcpy(version, kClientVersion, sizeof kClientVersion);
        char proof[32] = {};
        std::memcpy(proof, challenge.c_str(), challenge.size() + 1);
        if (lib->mail_gwinit(stream_, version, proof) == 0) {
            Close(0);
            return false;
        }
        const std::string answer(proof, strnlen(proof, sizeof proof));
        if (!ServerProofMatches(answer, challenge, ProofTag(), ProofSuffix())) {
            LogMessage("The server " + Host + " did not prove itself in the GroupWare greeting");
            Close(0);
            return false;
        }
        serverVersion.assign(version, strnlen(version, sizeof version));
    }
    // Outside the lock: the check may wait for the user, and takes the lock for its own calls.
    if (checkForUpdate && TakeUpdateCheckDue()) RunPluginUpdateCheck(*this, serverVersion);
    return true;
}

void TIMAPMailbox::Close(long options) {
    std::lock_guard lock(IMAPLock());
    if (stream_ == nullptr) return;
    if (const TIMAPLibrary* lib = IMAPLibrary()) lib->mail_close_full(stream_, options);
    stream_ = nullptr;
}

void TIMAPMailbox::Disconnect() {
    Close(0);
}

void TIMAPMailbox::DisconnectExpunge() {
    Close(CL_EXPUNGE);
}

template <typename R, typename F>
R TIMAPMailbox::WithStream(R otherwise, F&& call) {
    std::lock_guard lock(IMAPLock());
    const TIMAPLibrary* lib = IMAPLibrary();
    if (lib == nullptr || stream_ == nullptr) return otherwise;
    return call(*lib);
}

bool TIMAPMailbox::Ping() {
    return WithStream(false, [&](const TIMAPLibrary& lib) { return lib.mail_ping(stream_) != 0; });
}

bool TIMAPMailbox::ListFolders() {
    std::lock_guard lock(IMAPLock());
    Folders.clear();
    return WithStream(
        false, [&](const TIMAPLibrary& lib) { return lib.mail_gwlist(stream_, "", "*") != 0; });
}

bool TIMAPMailbox::CreateFolder(const std::string& name, const std::string& folderClass) {
    std::lock_guard lock(IMAPLock());
    const bool created = WithStream(false, [&](const TIMAPLibrary& lib) {
        return lib.mail_gwcreate(stream_, name.c_str(),
                                 folderClass.empty() ? nullptr : folderClass.c_str()) != 0;
    });
    if (created) {
        TIMAPFolder folder;
        folder.Name = name;
        folder.DisplayName = DecodeFolderName(name);
        folder.Delimiter = Delimiter;
        folder.Attributes = 0;
        folder.FolderClass = folderClass;
        Folders.push_back(std::move(folder));
    }
    return created;
}

bool TIMAPMailbox::RenameFolder(const std::string& oldName, const std::string& newName) {
    std::lock_guard lock(IMAPLock());
    const bool renamed = WithStream(false, [&](const TIMAPLibrary& lib) {
        return lib.mail_rename(stream_, (MailboxSpec + oldName).c_str(),
                               (MailboxSpec + newName).c_str()) != 0;
    });
    if (!renamed) return false;
    TIMAPFolderName old(Delimiter);
    old.SetPath(oldName);
    for (TIMAPFolder& folder : Folders) {
        TIMAPFolderName name(Delimiter);
        name.SetPath(folder.Name);
        if (!old.IsPrefixOf(name)) continue;
        std::string renamedName = newName;
        for (std::size_t i = old.Count(); i < name.Count(); ++i)
            renamedName += Delimiter + name[i];
        folder.Name = std::move(renamedName);
        folder.DisplayName = DecodeFolderName(folder.Name);
    }
    return true;
}

bool TIMAPMailbox::DeleteFolder(const std::string& name) {
    std::lock_guard lock(IMAPLock());
    const bool deleted = WithStream(false, [&](const TIMAPLibrary& lib) {
        return lib.mail_delete(stream_, (MailboxSpec + name).c_str()) != 0;
    });
    if (!deleted) return false;
    TIMAPFolderName gone(Delimiter);
    gone.SetPath(name);
    std::erase_if(Folders,
                  [&](const TIMAPFolder& folder) { return gone.IsPrefixOfPath(folder.Name); });
    return true;
}

bool TIMAPMailbox::FolderExists(std::string_view displayPath) const {
    TIMAPFolderName path(Delimiter);
    path.SetPath(displayPath);
    for (const TIMAPFolder& folder : Folders) {
        if (path.IsPrefixOfPath(folder.DisplayName)) return true;
    }
    return false;
}

std::string TIMAPMailbox::ServerFolderName(std::string_view displayPath) const {
    TIMAPFolderName path(Delimiter);
    path.SetPath(displayPath);
    const TIMAPFolder* ancestor = nullptr;
    std::size_t ancestorCount = 0;
    for (const TIMAPFolder& folder : Folders) {
        TIMAPFolderName name(Delimiter);
        name.SetPath(folder.DisplayName);
        // A folder without a name is nobody's ancestor.
        if (name.Count() > ancestorCount && name.IsPrefixOf(path)) {
            ancestor = &folder;
            ancestorCount = name.Count();
        }
    }
    if (ancestor == nullptr) return EncodeFolderName(displayPath);
    std::string serverName = ancestor->Name;
    for (std::size_t i = ancestorCount; i < path.Count(); ++i)
        serverName += Delimiter + EncodeFolderName(path[i]);
    return serverName;
}

bool TIMAPMailbox::GetACL(const std::string& name, std::vector<TFolderUser>& list) {
    std::lock_guard lock(IMAPLock());
    list.clear();
    aclTarget_ = &list;
    const bool read = WithStream(false, [&](const TIMAPLibrary& lib) {
        return lib.imap_getacl(stream_, name.c_str()) != 0;
    });
    aclTarget_ = nullptr;
    return read;
}

TIMAPRights TIMAPMailbox::GetMyRights(const std::string& name) {
    std::lock_guard lock(IMAPLock());
    MyRights = 0;
    WithStream(0L,
               [&](const TIMAPLibrary& lib) { return lib.imap_myrights(stream_, name.c_str()); });
    return MyRights;
}

bool TIMAPMailbox::SetACL(const std::string& name, const std::string& identifier,
                          TIMAPRights rights) {
    return WithStream(false, [&](const TIMAPLibrary& lib) {
        return lib.imap_setacl(stream_, name.c_str(), identifier.c_str(),
                               FormatRights(rights).c_str()) != 0;
    });
}

bool TIMAPMailbox::DeleteACL(const std::string& name, const std::string& identifier) {
    return WithStream(false, [&](const TIMAPLibrary& lib) {
        return lib.imap_deleteacl(stream_, name.c_str(), identifier.c_str()) != 0;
    });
}

bool TIMAPMailbox::SetFlags(const std::string& uidSet, const std::string& flags, bool clear) {
    return WithStream(false, [&](const TIMAPLibrary& lib) {
        return lib.mail_flag(stream_, uidSet.c_str(), flags.c_str(),
                             ST_UID | ST_SILENT | (clear ? 0 : ST_SET)) != 0;
    });
}

std::string TIMAPMailbox::FetchMessage(std::uint32_t uid) {
    std::string text;
    std::string mailboxName;
    std::string reason;
    {
        std::lock_guard lock(IMAPLock());
        const TIMAPLibrary* lib = IMAPLibrary();
        if (lib != nullptr && stream_ != nullptr) {
            TIMAPMailboxes* registry = IMAPMailboxes();
            const std::size_t before = registry ? registry->Errors().size() : 0;
            unsigned long length = 0;
            const char* body =
                lib->mail_fetch_body(stream_, uid, nullptr, &length, FT_UID | FT_PEEK);
            if (body != nullptr) text.assign(body, length);
            // The library's own words (a message over the size limit, a lost connection) tell
            // the user more than that nothing came.
            if (body == nullptr && registry != nullptr) {
                const std::vector<std::string> errors = registry->Errors();
                if (errors.size() > before) reason = errors.back();
            }
            mailboxName = lib->mail_stream_mailbox(stream_);
            // The stream keeps every fetched text until told otherwise.
            lib->mail_parameters(stream_, SET_GETS, nullptr);
            lib->mail_gc(stream_, GC_TEXTS);
        }
    }
    if (text.empty()) throw ENoDataError(reason.empty() ? "No data to read." : reason);
    SaveMessage(uid, mailboxName, User, text);
    return text;
}

std::uint32_t TIMAPMailbox::AppendMessage(const std::string& text, const std::string& flags,
                                          TDateTime date) {
    const std::string dateText = FormatAppendDate(date);
    return WithStream(std::uint32_t{0}, [&](const TIMAPLibrary& lib) {
        // A server that does not number appended messages would take the message and leave the
        // item unrecorded, to be uploaded again on every run: nothing is sent to it.
        if (lib.mail_stream_uidplus(stream_) == 0) {
            LogMessage("The server " + Host +
                       " does not report the UIDs of appended messages (no UIDPLUS); the item "
                       "was not uploaded");
            return std::uint32_t{0};
        }
        return static_cast<std::uint32_t>(lib.mail_append_put(
            stream_, MailboxSpec.c_str(), flags.empty() ? nullptr : flags.c_str(), dateText.c_str(),
            text.data(), text.size()));
    });
}

std::uint32_t TIMAPMailbox::FetchFlags() {
    return WithStream(std::uint32_t{0}, [&](const TIMAPLibrary& lib) {
        lib.mail_fetch_flags(stream_, "1:*", ST_UID);
        return static_cast<std::uint32_t>(lib.mail_stream_nmsgs(stream_));
    });
}

std::uint32_t TIMAPMailbox::GetUID(std::uint32_t msgno) {
    return WithStream(std::uint32_t{0}, [&](const TIMAPLibrary& lib) {
        const CCELT* elt = lib.mail_elt(stream_, msgno);
        return elt != nullptr ? static_cast<std::uint32_t>(elt->uid) : 0u;
    });
}

std::uint8_t TIMAPMailbox::GetMessageState(std::uint32_t msgno) {
    return WithStream(std::uint8_t{0x01}, [&](const TIMAPLibrary& lib) {
        const CCELT* elt = lib.mail_elt(stream_, msgno);
        return static_cast<std::uint8_t>(elt != nullptr && elt->deleted ? 0x11 : 0x01);
    });
}

std::uint32_t TIMAPMailbox::GetUIDValidity() {
    return WithStream(std::uint32_t{0}, [&](const TIMAPLibrary& lib) {
        return static_cast<std::uint32_t>(lib.mail_stream_uid_validity(stream_));
    });
}

bool TIMAPMailbox::ListUsers() {
    std::lock_guard lock(IMAPLock());
    Users.clear();
    return WithStream(false,
                      [&](const TIMAPLibrary& lib) { return lib.mail_gwuserlist(stream_) != 0; });
}

}  // namespace fernlink
