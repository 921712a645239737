/*
 * Moves single messages between a server folder and a local folder, and describes each result as a
 * TSyncEntry. The entry pairs the item's entry identifier with its server UID, modification time
 * and privacy flags. DownloadMessage fetches and parses the server message, then creates, fills,
 * stamps and saves an item. UploadMessage converts a local item to message text and appends it on
 * the server. A failure returns no entry: download errors are shown through the progress sink, and
 * upload errors go to `errors`.
 */
#include "fernlink/sync/uSyncTransfer.h"

#include <chrono>
#include <exception>
#include <string_view>

#include "fernlink/convert/uImport.h"
#include "fernlink/convert/uImportNamedProps.h"
#include "fernlink/diag/uDebugLog.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/store/uUtilsHex.h"
#include "fernlink/sync/uSyncHook.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;
using com::Failed;
using com::Succeeded;

namespace {

// MAPI's PR_SENSITIVITY value for a private item.
constexpr std::int32_t kSensitivityPrivate = 2;
// The Windows message-box flag for an exclamation icon.
constexpr int kMbIconExclamation = 0x30;

// The header lines of a message text: everything before the first empty line.
std::vector<std::string> HeaderLinesOf(std::string_view text) {
    std::vector<std::string> lines;
    // Lines may end in LF or CRLF, and the CR is stripped. For "A: 1\r\nB: 2\r\n\r\nbody" the
    // result is "A: 1" and "B: 2". A text with no empty line returns all its lines, including a
    // last one without a final LF.
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) break;
        lines.emplace_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

void ShowDownloadError(TProgress* progress, const std::string& where, const std::string& reason,
                       const std::vector<std::string>& headers) {
    std::string text = std::string(LoadResString(IDS_IMPORT_ERROR)) + "\r\n" + reason + "\r\n\r\n" +
                       std::string(LoadResString(IDS_REMOTE_HEADERS)) + "\r\n";
    for (const auto& line : headers)
        text += line + "\r\n";
    // The error is always logged; the message box appears only when there is a progress sink.
    LogMessage("Download error" + where + ": " + reason);
    if (progress)
        progress->ShowMessageBox(text, std::string(LoadResString(IDS_DOWNLOAD_ERROR)),
                                 kMbIconExclamation);
}

std::optional<std::int32_t> LongOf(const PropValues& values, PropTag tag) {
    const PropValue* value = FindProp(values, tag);
    // A missing property gives nullopt, which never equals kSensitivityPrivate.
    return value ? std::optional<std::int32_t>(*value->As<std::int32_t>()) : std::nullopt;
}

TDateTime ToDateTime(const mime::LocalDateTime& date) {
    using namespace std::chrono;
    const auto day = sys_days(year(date.Year) / month(static_cast<unsigned>(date.Month)) /
                              static_cast<unsigned>(date.Day));
    // TDateTime counts days from 30 December 1899, plus the fraction of a day. For example, 1
    // January 1900 at 12:00:00 gives 2 + 43200 / 86400 = 2.5.
    const double days = static_cast<double>((day - sys_days(1899y / December / 30)).count());
    return TDateTime{days + (date.Hour * 3600 + date.Minute * 60 + date.Second) / 86400.0};
}

void ReportUploadError(std::vector<std::string>& errors, bool& shown) {
    // The general upload text is added to `errors` only once, however many items fail; `shown`
    // carries that state across calls.
    if (shown) return;
    shown = true;
    errors.emplace_back(LoadResString(IDS_UPLOAD_ERROR));
}

// Makes a private item public, for users who may not keep private items on the server.
void MakePublic(IMessage* item) {
    LogMessage("Changing item from private to public");
    PropValues values{LongProp(PR_SENSITIVITY, 0), BoolProp(PR_ALTERNATE_RECIPIENT_ALLOWED, true),
                      BoolProp(PR_RECIPIENT_REASSIGNMENT_PROHIBITED, false)};
    // When the item has the named private property, that property is cleared too; a zero tag means
    // the item has none.
    if (const PropTag tag = NamedPropTag(item, PidLidPrivate)) {
        values.insert(values.begin() + 1, BoolProp(tag, false));
    }
    // The item is saved only when the properties were set, and the save's own result is ignored.
    if (Succeeded(item->SetProps(values, nullptr))) (void)item->SaveChanges(KEEP_OPEN_READWRITE);
}

}  // namespace

std::optional<TSyncEntry> DownloadMessage(IMAPIFolder* folder, TIMAPMailbox& connection,
                                          const TRemoteEntry& remote, TProgress* progress,
                                          bool fullAccess, const TDownloadContext* context) {
    mime::TIdMessage msg;
    TMsgImport import;
    std::string text;
    const std::string where =
        context ? " in folder " + context->Stamp.Mailbox + ", UID " + std::to_string(remote.UID)
                : std::string();
    try {
        text = connection.FetchMessage(remote.UID);
        if (auto status = import.TextToMessage(text, msg); !status.ok()) {
            ShowDownloadError(progress, where, status.Error, HeaderLinesOf(text));
            return std::nullopt;
        }
    } catch (const std::exception& e) {
        // If the fetch itself threw, `text` is still empty and no header lines are shown.
        ShowDownloadError(progress, where, e.what(), HeaderLinesOf(text));
        return std::nullopt;
    }

    // This is only logged; the message still goes through the normal import below.
    if (context && HasUnreadableTnef(msg)) {
        LogMessage("The GroupWare part of the message in folder " + context->Stamp.Mailbox +
                   ", UID " + std::to_string(remote.UID) +
                   " cannot be read; it is imported as plain mail");
    }
    // The OwnCopy callback may pair the server message with an item already in the store. Its
    // answer is returned as is, and no new item is created.
    if (context && context->OwnCopy) {
        if (const auto origin = MessageOrigin(msg)) {
            if (auto pair = context->OwnCopy(*origin, remote)) return pair;
        }
    }

    com::Ptr<IMessage> item;
    const HRESULT created = progress ? progress->CreateMessage(folder, 0, item)
                                     : folder->CreateMessage(nullptr, 0, item);
    if (Failed(created) || !item) return std::nullopt;
    const std::int32_t read = (remote.Flags & REMOTE_READ) ? MSGFLAG_READ : 0;
    if (Failed(HrSetOneProp(item.get(), LongProp(PR_MESSAGE_FLAGS, read)))) return std::nullopt;

    // A conversion that fails half way leaves a partial item: it is dropped unsaved and nothing
    // is recorded, so the message is tried again next run like one that did not parse.
    TImportResult result;
    try {
        result = import.MessageToItem(msg, item.get(), fullAccess);
    } catch (const std::exception& e) {
        result.Error = e.what();
    }
    if (!result.ok()) {
        ShowDownloadError(
            progress, where, result.Error,
            msg.Headers.RawLines().empty() ? HeaderLinesOf(text) : msg.Headers.RawLines());
        return std::nullopt;
    }

    TSyncEntry entry;
    entry.UID = remote.UID;
    // A withheld private message gives an entry with only the UID and SYNC_PRIVATE. The item is
    // never saved and has no entry identifier.
    if (result.Code == TImportCode::PrivateWithheld) {
        entry.Flags = SYNC_PRIVATE;
        return entry;
    }
    if (context) {
        // A run that stops between this save and its record finds the item by this stamp and
        // pairs it, instead of sending it back as new.
        TDownloadStamp stamp = context->Stamp;
        stamp.UID = remote.UID;
        (void)StampDownload(item.get(), stamp);
    }
    ReachSyncHook(TSyncHookPoint::BeforeStoreSave);
    // A hook that refuses the write is treated like a failed save.
    if (SyncHookRefusesWrite(TSyncHookPoint::BeforeStoreSave) ||
        Failed(item->SaveChanges(KEEP_OPEN_READONLY))) {
        return std::nullopt;
    }
    ReachSyncHook(TSyncHookPoint::StoreSaved);
    const PropTagArray tags{PR_ENTRYID, PR_LAST_MODIFICATION_TIME, PR_SENSITIVITY};
    PropValues values;
    if (Failed(item->GetProps(&tags, 0, values))) return std::nullopt;
    const PropValue* id = FindProp(values, PR_ENTRYID);
    // The saved item's entry identifier is required. The modification time and sensitivity are
    // taken only when present.
    if (!id) return std::nullopt;
    const auto& bytes = *id->As<Binary>();
    entry.EntryID.assign(bytes.begin(), bytes.end());
    if (const PropValue* time = FindProp(values, PR_LAST_MODIFICATION_TIME)) {
        entry.ModTime = *time->As<FILETIME>();
    }
    if (LongOf(values, PR_SENSITIVITY) == kSensitivityPrivate) {
        // A private item gets SYNC_PRIVATE, plus SYNC_PRIVATE_FULL when it was imported with full
        // access.
        entry.Flags = fullAccess ? SYNC_PRIVATE | SYNC_PRIVATE_FULL : SYNC_PRIVATE;
    }
    return entry;
}

std::optional<TSyncEntry> UploadMessage(IMAPIFolder* folder, TIMAPMailbox& connection,
                                        const TLocalEntry& local, TProgress* /*progress*/,
                                        bool fullAccess, std::vector<std::string>& errors,
                                        bool& uploadErrorShown) {
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    // Anything that cannot be opened, or is not a message, gives no entry.
    if (Failed(folder->OpenEntry(Binary(local.EntryID.begin(), local.EntryID.end()), nullptr,
                                 MAPI_BEST_ACCESS, type, object))) {
        return std::nullopt;
    }
    auto item = object.As<IMessage>();
    if (!item) return std::nullopt;

    PropValue subject;
    // This name is used in error texts: the subject, or the entry identifier in hex when there is
    // no subject.
    const std::string name =
        HrGetOneProp(item.get(), PR_SUBJECT, subject) == S_OK && subject.As<std::string>()
            ? *subject.As<std::string>()
            : BinToHex(local.EntryID);

    bool keptPrivate = false;
    PropValue sensitivity;
    if (HrGetOneProp(item.get(), PR_SENSITIVITY, sensitivity) == S_OK &&
        sensitivity.As<std::int32_t>() && *sensitivity.As<std::int32_t>() == kSensitivityPrivate) {
        // With full access, a private item is uploaded private and recorded with both private
        // flags. Without it, the item itself is made public before it is converted.
        if (fullAccess) {
            keptPrivate = true;
        } else {
            MakePublic(item.get());
        }
    }

    // An item whose message cannot be produced is not sent half made: it counts as an upload
    // error and is tried again next run.
    std::string text;
    TDateTime date;
    {
        mime::TIdMessage msg;
        TMsgImport import;
        TImportStatus status = import.ItemToMessage(item.get(), msg);
        // The item is released as soon as it has been converted; only the message object is used
        // from here.
        item.reset();
        if (status.ok()) status = import.MessageToText(msg, text);
        if (!status.ok()) {
            // Whatever the server holds of the item stays there: the item is only replaced once
            // a new message has been made from it.
            const std::string text =
                "Upload error: the item \"" + name + "\" cannot be read (" + status.Error + ")";
            LogMessage(text);
            ReportUploadError(errors, uploadErrorShown);
            errors.push_back(text);
            return std::nullopt;
        }
        // The message's own date becomes the append date on the server.
        date = ToDateTime(msg.Date);
    }  // the message's temporary files go with it

    ReachSyncHook(TSyncHookPoint::BeforeAppend);
    // The message is appended marked seen; a UID of 0 means the append failed.
    const std::uint32_t uid = connection.AppendMessage(text, "\\SEEN", date);
    if (uid != 0) ReachSyncHook(TSyncHookPoint::AppendAnswered);
    if (uid == 0) {
        ReportUploadError(errors, uploadErrorShown);
        return std::nullopt;
    }
    TSyncEntry entry;
    entry.EntryID = local.EntryID;
    entry.UID = uid;
    // The modification time comes from the local entry as listed, not re-read from the item.
    entry.ModTime = local.ModTime;
    entry.Flags = keptPrivate ? SYNC_PRIVATE | SYNC_PRIVATE_FULL : 0;
    return entry;
}

}  // namespace fernlink
