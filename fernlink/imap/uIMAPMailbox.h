#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fernlink/imap/uObjectsFolderUser.h"
#include "fernlink/store/uUtilsDateTime.h"
#include "platform/cclient/cclient.h"

namespace fernlink {

// The error FetchMessage raises when the server gives no message text.
class ENoDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One folder of the server as the folder list reports it.
class TIMAPFolder {
public:
    std::string Name;         // server name, modified UTF-7
    std::string DisplayName;  // Name decoded by DecodeFolderName
    int Delimiter = '/';
    std::int32_t Attributes = 0;  // as the server reports them; not interpreted
    std::string FolderClass;      // the container class kept with the folder, "" for none
};

// One connection to a GroupWare mailbox on the server, wrapping one stream of the IMAP library.
// An account connection (empty FolderPath) selects no folder: folder list and changes, rights,
// user list. A folder connection selects FolderPath: flags, UIDs, fetch and append.
//
// Objects exist only between InitializeIMAP and FinalizeIMAP: each registers itself with
// IMAPMailboxes, which routes the library's events to it. An object is used by one thread at a
// time; different objects may be used by different threads at once (IMAPLock serialises their
// library calls). Operations report failure by their result; the reason is in
// IMAPMailboxes()->Errors(). Operations on an object without a stream fail.
class TIMAPMailbox {
public:
    // Registers the object; no stream yet, Delimiter "/". Throws std::logic_error outside
    // InitializeIMAP/FinalizeIMAP.
    TIMAPMailbox(std::string host, std::uint16_t port, std::string user, std::string password,
                 bool useSSL, std::string folderPath);
    // Unregisters the object and closes its stream.
    ~TIMAPMailbox();
    TIMAPMailbox(const TIMAPMailbox&) = delete;
    TIMAPMailbox& operator=(const TIMAPMailbox&) = delete;

    // Opens the stream (half-open for an account connection), then proves the server through the
    // GroupWare greeting. False, with the stream closed, when anything fails; false and nothing
    // changed when a stream is already open or the library is not bound. Clears Errors (not
    // HasError) first. With `checkForUpdate`, the first successful Connect of a load runs the
    // plug-in update check (RunPluginUpdateCheck) with the server's plug-in version.
    bool Connect(bool checkForUpdate);
    // Closes the stream, if one is open.
    void Disconnect();
    // The same, first removing the messages flagged \Deleted.
    void DisconnectExpunge();
    // True while the server answers.
    bool Ping();
    bool Connected() const { return stream_ != nullptr; }

    // Replaces Folders by the server's folder list with classes; Delimiter becomes the server's.
    bool ListFolders();
    // Creates a folder (server name) with a folder class ("" for none); on success adds it to
    // Folders.
    bool CreateFolder(const std::string& name, const std::string& folderClass);
    // Renames a folder and, on success, renames it and every folder below it in Folders.
    bool RenameFolder(const std::string& oldName, const std::string& newName);
    // Deletes a folder and, on success, removes it and every folder below it from Folders.
    bool DeleteFolder(const std::string& name);
    // True when some folder's DisplayName is `displayPath` or lies below it.
    bool FolderExists(std::string_view displayPath) const;
    // The server name for a display path: the longest listed folder whose display name is a
    // leading part of the path keeps its exact server Name, and each further component is added
    // encoded. No such folder: the whole path encoded.
    std::string ServerFolderName(std::string_view displayPath) const;

    // The folder's access control list into `list` (emptied first; the caller owns it).
    bool GetACL(const std::string& name, std::vector<TFolderUser>& list);
    // The user's own rights on the folder; 0 when the server sent none.
    TIMAPRights GetMyRights(const std::string& name);
    bool SetACL(const std::string& name, const std::string& identifier, TIMAPRights rights);
    bool DeleteACL(const std::string& name, const std::string& identifier);

    // Sets (or with `clear`, removes) the space-separated flags on the messages of a UID set.
    bool SetFlags(const std::string& uidSet, const std::string& flags, bool clear);
    // The whole message text without setting \Seen; saved by SaveMessage when that is on. Throws
    // ENoDataError when the server gives no text: with the library's error line when it logged
    // one during the fetch (a message over the size limit), else "No data to read.".
    std::string FetchMessage(std::uint32_t uid);
    // Appends a message with flags ("" for none) and a local date-time to the selected folder;
    // the new UID, 0 on failure.
    std::uint32_t AppendMessage(const std::string& text, const std::string& flags, TDateTime date);
    // Loads UIDs and flags of every message; the message count.
    std::uint32_t FetchFlags();
    // The UID of message `msgno` (from 1) as FetchFlags loaded it; 0 when unknown.
    std::uint32_t GetUID(std::uint32_t msgno);
    // 0x11 when message `msgno` carries \Deleted, else 0x01 (also for an unknown message).
    std::uint8_t GetMessageState(std::uint32_t msgno);
    // The selected folder's UIDVALIDITY; 0 when none is selected.
    std::uint32_t GetUIDValidity();

    // Replaces Users by the server's user list: "login (description)" per user.
    bool ListUsers();

    // The library's stream while connected (for the update check), else null.
    CCSTREAM* Stream() const { return stream_; }

    std::string Host;
    std::string User;
    std::string Password;
    std::uint16_t Port = 0;
    std::string FolderPath;
    bool UseSSL = false;
    // Built by Connect; the prefix of every folder name given to rename, delete and append.
    std::string MailboxSpec;
    std::vector<TIMAPFolder> Folders;
    char Delimiter = '/';
    std::vector<std::string> Users;
    TIMAPRights MyRights = 0;

private:
    friend struct TIMAPEventRouter;

    void Close(long options);
    // Runs `call` with IMAPLock held when the library is bound and a stream is open; else gives
    // `otherwise`.
    template <typename R, typename F>
    R WithStream(R otherwise, F&& call);

    CCSTREAM* stream_ = nullptr;
    std::vector<TFolderUser>* aclTarget_ = nullptr;
};

}  // namespace fernlink
