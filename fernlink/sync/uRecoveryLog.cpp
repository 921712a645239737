#include "fernlink/sync/uRecoveryLog.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/store/uUtilsHex.h"
#include "fernlink/store/uUtilsPaths.h"
#include "fernlink/sync/uRecoveryLogFormat.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncLog.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;
using com::Failed;
using com::Succeeded;

namespace {

constexpr const char* kLineEnd = "\r\n";

std::optional<std::string> BinaryOf(const PropValues& values, PropTag tag) {
    const PropValue* value = FindProp(values, tag);
    if (!value) return std::nullopt;
    const auto& bytes = *value->As<Binary>();
    return std::string(bytes.begin(), bytes.end());
}

template <class T>
com::Ptr<T> OpenAs(HRESULT hr, const com::Ptr<com::IUnknown>& object) {
    return Failed(hr) ? com::Ptr<T>() : object.As<T>();
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return SplitRecoveryLines(text);
}

// False only when the replay could not save the sync log.
bool ProcessFile(IMAPISession* session, const std::filesystem::path& path) {
    auto lines = ReadLines(path);
    if (lines.size() < 2) return true;
    const auto header = ParseRecoveryHeader(lines[0], lines[1]);
    if (!header || !session) return true;

    com::Ptr<IMsgStore> store;
    if (Failed(session->OpenMsgStore(0, Binary(header->StoreID.begin(), header->StoreID.end()),
                                     nullptr, MAPI_BEST_ACCESS, store)) ||
        !store) {
        return true;
    }
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    const HRESULT hr = store->OpenEntry(Binary(header->FolderID.begin(), header->FolderID.end()),
                                        nullptr, MAPI_BEST_ACCESS, type, object);
    auto folder = OpenAs<IMAPIFolder>(hr, object);
    if (!folder) return true;
    lines.erase(lines.begin(), lines.begin() + 2);
    if (!ReplayRecoveryLog(folder.get(), lines)) return false;
    LogMessage("Recovery log processed.");
    return true;
}

}  // namespace

void StartRecoveryLog(IMAPIFolder* folder, const std::filesystem::path& path) {
    try {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out || !folder) return;
        const PropTagArray tags{PR_STORE_ENTRYID, PR_ENTRYID};
        PropValues values;
        if (Failed(folder->GetProps(&tags, 0, values))) return;
        const auto store = BinaryOf(values, PR_STORE_ENTRYID);
        const auto self = BinaryOf(values, PR_ENTRYID);
        if (!store || !self) return;
        out << "Store " << BinToHex(*store) << kLineEnd << "Folder " << BinToHex(*self) << kLineEnd;
    } catch (...) {
        // A missing or empty file only reopens the window the log closes.
    }
}

void AppendRecoveryLog(std::string_view line, const std::filesystem::path& path) {
    try {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return;
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << line << kLineEnd;
        out.flush();
    } catch (...) {
        // The line is lost, as the file would be.
    }
}

void DeleteRecoveryLog(const std::filesystem::path& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

bool ReplayRecoveryLog(IMAPIFolder* folder, const std::vector<std::string>& lines) {
    try {
        auto message = GetSyncLogMessage(folder, nullptr);
        if (!message) return true;
        TSyncEntries log;
        ReadSyncLog(message.get(), log);
        const std::size_t known = log.size();
        const TItemModTime modTime = [folder](const std::string& entryId) {
            return ItemModTime(folder, entryId);
        };
        for (const std::string& line : lines) {
            if (const auto record = ParseRecoveryLine(line)) {
                ApplyRecoveryRecord(*record, log, known, modTime);
            }
        }
        if (!WriteSyncLog(message.get(), log) || Failed(message->SaveChanges(0))) {
            LogMessage("Could not save the replayed sync log; the recovery log is kept");
            return false;
        }
    } catch (const std::exception& e) {
        LogMessage(std::string("Exception caught replaying recovery log: ") + e.what());
    } catch (...) {
        LogMessage("Exception caught replaying recovery log");
    }
    return true;
}

void ProcessRecoveryLog(IMAPISession* session, const std::filesystem::path& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return;
    LogMessage("Processing recovery log " + path.string());
    bool done = true;
    try {
        done = ProcessFile(session, path);
    } catch (const std::exception& e) {
        LogMessage(std::string("Exception caught processing recovery log: ") + e.what());
    } catch (...) {
        LogMessage("Exception caught processing recovery log");
    }
    if (done) DeleteRecoveryLog(path);
}

bool RecoverInterruptedRun(IMsgStore* store, const std::filesystem::path& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return true;
    bool done = true;
    try {
        auto lines = ReadLines(path);
        const auto header =
            lines.size() < 2 ? std::nullopt : ParseRecoveryHeader(lines[0], lines[1]);
        ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        com::Ptr<IMAPIFolder> folder;
        if (header && store) {
            const HRESULT hr =
                store->OpenEntry(Binary(header->FolderID.begin(), header->FolderID.end()), nullptr,
                                 MAPI_BEST_ACCESS, type, object);
            folder = OpenAs<IMAPIFolder>(hr, object);
        }
        PropValue storeId;
        if (folder && HrGetOneProp(folder.get(), PR_STORE_ENTRYID, storeId) == S_OK &&
            storeId.As<Binary>() &&
            std::string(storeId.As<Binary>()->begin(), storeId.As<Binary>()->end()) ==
                header->StoreID) {
            LogMessage("Processing recovery log " + path.string());
            lines.erase(lines.begin(), lines.begin() + 2);
            done = ReplayRecoveryLog(folder.get(), lines);
            if (done) LogMessage("Recovery log processed.");
        }
    } catch (...) {
        LogMessage("Exception caught processing recovery log");
    }
    if (done) DeleteRecoveryLog(path);
    return done;
}

void ProcessRecoveryLog(IMAPISession* session) {
    ProcessRecoveryLog(session, RecoveryLogPath());
}

}  // namespace fernlink
