#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "fernlink/convert/uImportPrivate.h"
#include "platform/mapi/imessage.h"
#include "platform/mapi/session/iaddr_book.h"
#include "platform/mime/message.h"

namespace fernlink {

// The outcome of a conversion step: empty Error on success, else why nothing usable came out.
struct [[nodiscard]] TImportStatus {
    std::string Error;
    bool ok() const { return Error.empty(); }
};

// The outcome of MessageToItem: the code for the caller, or a failure (Error not empty) after
// which the item must not be saved.
struct [[nodiscard]] TImportResult {
    TImportCode Code = TImportCode::Converted;
    std::string Error;
    bool ok() const { return Error.empty(); }
};

// Converts Outlook items into MIME messages and back. A message written by ItemToMessage +
// MessageToText carries a readable header, a plain-text body and the whole item in a
// "winmail.dat" TNEF part; TextToMessage + MessageToItem rebuild the item from such a message,
// or build one from ordinary mail. One instance serves one conversion at a time; it keeps no
// state between calls.
class TMsgImport {
public:
    // `addressBook` is handed to the TNEF streams and may be null. Attachment data of parsed
    // messages goes to `tempDir`; empty means the desktop root's temporary directory.
    explicit TMsgImport(mapi::IAddrBook* addressBook = nullptr, std::filesystem::path tempDir = {});

    // Fills `msg` from `item`: subject, creation time as date, sender, priority, the calendar
    // headers of an appointment, the body, the To/Cc/Bcc lists and a "winmail.dat" part holding
    // the whole item as TNEF in a temporary file that the part owns. Fails, leaving `msg` empty
    // and no file behind, when the item's properties cannot be read or the TNEF data cannot be
    // written: nothing degraded is ever produced.
    TImportStatus ItemToMessage(mapi::IMessage* item, mime::TIdMessage& msg);

    // The message in the fixed layout, lines ended by CR LF. Fails when an attachment's file
    // cannot be read.
    TImportStatus MessageToText(const mime::TIdMessage& msg, std::string& text);

    // Parses RFC 822 / MIME text into `msg`; attachment data lands in temporary files owned by
    // the parts. On failure `msg` is left empty and no file is left behind.
    TImportStatus TextToMessage(std::string_view text, mime::TIdMessage& msg);

    // Writes `msg` into `item` (a new writable message, not saved here): header-derived
    // properties, HTML body, recipients, reply-to, then the parts in order (TNEF data, attached
    // messages, attachments). `fullAccess`: the user administers the folder (private items of
    // others are then taken whole). Fails when the header-derived properties cannot be written;
    // the caller then treats the message as not converted. Every temporary file of `msg` is
    // deleted on return, whatever the outcome.
    TImportResult MessageToItem(mime::TIdMessage& msg, mapi::IMessage* item, bool fullAccess);

    // How deep attached messages are unpacked into embedded messages; deeper ones are kept as
    // plain attachments so that crafted mail cannot make the conversion recurse without end.
    static constexpr int kMaxNesting = 16;

private:
    TImportResult MessageToItemAt(mime::TIdMessage& msg, mapi::IMessage* item, bool fullAccess,
                                  int depth);
    void ImportAttachedMessage(mime::TIdMessage& nested, mapi::IMessage* item, int depth);
    void ImportTextAsEmbedded(std::string_view text, std::string_view mimeTag, mapi::IMessage* item,
                              int depth);
    void WriteHtmlBody(const std::string& html, mapi::IMessage* item);
    std::filesystem::path TempDir() const;

    mapi::IAddrBook* addressBook_;
    std::filesystem::path tempDir_;
};

}  // namespace fernlink
