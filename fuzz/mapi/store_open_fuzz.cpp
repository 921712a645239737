// Arbitrary bytes opened as a store file: refused with a clear error, or opened and walked
// (folders, tables, messages, attachments, embedded messages) without a crash.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/tags.h"

namespace {

using namespace mapi;

constexpr int kLimit = 20;  // objects of each kind visited per input

const std::filesystem::path& WorkFile() {
    static const std::filesystem::path path = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "fl-fuzz-XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr) std::abort();
        static const std::string created = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(created, ignored);
        });
        return std::filesystem::path(dir) / "input.pst";
    }();
    return path;
}

void Walk(IMessage* message, int depth);

void WalkAttachments(IMessage* message, int depth) {
    com::Ptr<IMAPITable> table;
    RowSet rows;
    PropTagArray columns{PR_ATTACH_NUM, PR_ATTACH_METHOD, PR_DISPLAY_NAME};
    if (message->GetAttachmentTable(0, table) != S_OK ||
        HrQueryAllRows(table.get(), &columns, nullptr, nullptr, kLimit, rows) != S_OK) {
        return;
    }
    for (const auto& row : rows) {
        const auto* num = row[0].As<std::int32_t>();
        com::Ptr<IAttach> attach;
        if (!num || message->OpenAttach(static_cast<ULONG>(*num), nullptr, 0, attach) != S_OK)
            continue;
        PropValues values;
        (void)attach->GetProps(nullptr, MAPI_UNICODE, values);
        com::Ptr<com::IUnknown> object;
        if (depth < 4 &&
            attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, 0, object) == S_OK) {
            if (auto embedded = object.As<IMessage>()) Walk(embedded.get(), depth + 1);
        }
    }
}

void Walk(IMessage* message, int depth) {
    PropValues values;
    (void)message->GetProps(nullptr, 0, values);
    com::Ptr<IMAPITable> table;
    RowSet rows;
    if (message->GetRecipientTable(0, table) == S_OK) {
        (void)HrQueryAllRows(table.get(), nullptr, nullptr, nullptr, kLimit, rows);
    }
    WalkAttachments(message, depth);
}

void WalkFolder(IMsgStore* store, IMAPIFolder* folder) {
    PropValues values;
    (void)folder->GetProps(nullptr, 0, values);
    for (ULONG flags : {0u, MAPI_ASSOCIATED}) {
        com::Ptr<IMAPITable> table;
        RowSet rows;
        PropTagArray columns{PR_ENTRYID, PR_LAST_MODIFICATION_TIME, PR_MESSAGE_CLASS, PR_BODY};
        Restriction restriction =
            Content(FL_PREFIX | FL_IGNORECASE, String8Prop(PR_MESSAGE_CLASS, "IPM"));
        if (folder->GetContentsTable(flags, table) != S_OK ||
            HrQueryAllRows(table.get(), &columns, &restriction, nullptr, kLimit, rows) != S_OK) {
            continue;
        }
        for (const auto& row : rows) {
            const auto* id = row[0].As<Binary>();
            ULONG type = 0;
            com::Ptr<com::IUnknown> object;
            if (!id || store->OpenEntry(*id, nullptr, MAPI_BEST_ACCESS, type, object) != S_OK)
                continue;
            if (auto message = object.As<IMessage>()) Walk(message.get(), 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& path = WorkFile();
    std::error_code ignored;
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(path.string() + suffix, ignored);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    com::Ptr<IMsgStore> store;
    std::string error;
    HRESULT hr = pst::OpenStore(path, MDB_WRITE, pst::kPersonalFoldersProviderUid, store, &error);
    if (hr != S_OK) {
        if (error.empty() || store) std::abort();  // a refusal always says why
        return 0;
    }
    PropValues values;
    (void)store->GetProps(nullptr, 0, values);
    PropTagArray tags;
    std::vector<std::optional<MAPINAMEID>> names;
    (void)store->GetNamesFromIDs(tags, nullptr, 0, names);

    ULONG type = 0;
    com::Ptr<com::IUnknown> root_object;
    if (store->OpenEntry({}, nullptr, MAPI_BEST_ACCESS, type, root_object) != S_OK) return 0;
    auto root = root_object.As<IMAPIFolder>();
    WalkFolder(store.get(), root.get());
    com::Ptr<IMAPITable> hierarchy;
    RowSet rows;
    PropTagArray columns{PR_ENTRYID, PR_DISPLAY_NAME, PR_SUBFOLDERS, PR_DEPTH};
    if (root->GetHierarchyTable(CONVENIENT_DEPTH, hierarchy) == S_OK &&
        HrQueryAllRows(hierarchy.get(), &columns, nullptr, nullptr, kLimit, rows) == S_OK) {
        for (const auto& row : rows) {
            const auto* id = row[0].As<Binary>();
            com::Ptr<com::IUnknown> object;
            if (!id || store->OpenEntry(*id, nullptr, MAPI_BEST_ACCESS, type, object) != S_OK)
                continue;
            if (auto folder = object.As<IMAPIFolder>()) WalkFolder(store.get(), folder.get());
        }
    }
    // A write on whatever opened: it succeeds or fails cleanly.
    com::Ptr<IMessage> message;
    if (root->CreateMessage(nullptr, 0, message) == S_OK &&
        HrSetOneProp(message.get(), String8Prop(PR_SUBJECT, "fuzz")) == S_OK) {
        (void)message->SaveChanges(0);
    }
    return 0;
}
