#include "tools/mapi_inspect/inspect.h"

#include <cstdio>
#include <string>

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/tags.h"

namespace tools {
namespace {

using namespace mapi;
using com::Failed;
using com::Succeeded;

std::string Hex(const Binary& bytes) {
    std::string text;
    char digits[3];
    for (auto byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

std::string Text(const PropValue& value) {
    const std::string* text = value.As<std::string>();
    return text ? *text : std::string("-");
}

std::string BinaryText(const PropValue& value) {
    const Binary* bytes = value.As<Binary>();
    return bytes ? Hex(*bytes) : std::string("-");
}

long Count(const PropValue& value) {
    const std::int32_t* count = value.As<std::int32_t>();
    return count ? *count : 0;
}

bool PrintServices(IMAPISession* session, std::ostream& out) {
    com::Ptr<IMsgServiceAdmin> admin;
    com::Ptr<IMAPITable> table;
    if (Failed(session->AdminServices(0, admin)) || Failed(admin->GetMsgServiceTable(0, table)))
        return false;
    PropTagArray columns{PR_SERVICE_UID, PR_SERVICE_NAME, PR_DISPLAY_NAME};
    RowSet rows;
    if (Failed(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows))) return false;
    out << "Services:\n";
    for (const auto& row : rows) {
        out << "  " << Text(row[1]) << "  \"" << Text(row[2]) << "\"  uid " << BinaryText(row[0])
            << "\n";
        const Binary* uid_bytes = row[0].As<Binary>();
        MAPIUID uid{};
        if (!uid_bytes || uid_bytes->size() != uid.size()) continue;
        std::copy(uid_bytes->begin(), uid_bytes->end(), uid.begin());
        com::Ptr<IProviderAdmin> providers;
        com::Ptr<IProfSect> section;
        if (Failed(admin->AdminProviders(uid, 0, providers)) ||
            Failed(providers->OpenProfileSection(nullptr, nullptr, 0, section)))
            continue;
        PropValue path;
        if (Succeeded(HrGetOneProp(section.get(), PR_PST_PATH, path)))
            out << "    file " << Text(path) << "\n";
        else
            out << "    not configured\n";
    }
    return true;
}

void PrintTree(IMAPIFolder* folder, std::ostream& out) {
    com::Ptr<IMAPITable> table;
    if (Failed(folder->GetHierarchyTable(CONVENIENT_DEPTH, table))) return;
    PropTagArray columns{PR_DEPTH, PR_DISPLAY_NAME, PR_CONTAINER_CLASS, PR_CONTENT_COUNT,
                         PR_ASSOC_CONTENT_COUNT};
    RowSet rows;
    if (Failed(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows))) return;
    for (const auto& row : rows) {
        out << std::string(2 * (Count(row[0]) + 2), ' ') << Text(row[1]);
        if (row[2].As<std::string>()) out << "  [" << Text(row[2]) << "]";
        out << "  " << Count(row[3]) << " items, " << Count(row[4]) << " hidden\n";
    }
}

}  // namespace

bool InspectSession(IMAPISession* session, std::ostream& out) {
    bool ok = PrintServices(session, out);
    com::Ptr<IMAPITable> table;
    if (Failed(session->GetMsgStoresTable(0, table))) return false;
    PropTagArray columns{PR_ENTRYID, PR_DISPLAY_NAME, PR_MDB_PROVIDER};
    RowSet rows;
    if (Failed(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows))) return false;
    out << "Stores:\n";
    for (const auto& row : rows) {
        const Binary* provider = row[2].As<Binary>();
        bool personal = provider && *provider == ToBinary(pst::kPersonalFoldersProviderUid);
        out << "  \"" << Text(row[1]) << "\"  "
            << (personal ? "personal folders" : "other provider") << " " << BinaryText(row[2])
            << "\n    entry id " << BinaryText(row[0]) << "\n";
        const Binary* id = row[0].As<Binary>();
        com::Ptr<IMsgStore> store;
        HRESULT hr = id ? session->OpenMsgStore(0, *id, nullptr, MAPI_BEST_ACCESS, store)
                        : MAPI_E_INVALID_ENTRYID;
        if (Failed(hr)) {
            std::string text;
            (void)session->GetLastError(hr, 0, text);
            out << "    cannot open: " << com::HResultName(hr) << " " << text << "\n";
            ok = false;
            continue;
        }
        ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        if (Failed(store->OpenEntry({}, nullptr, 0, type, object))) continue;
        if (auto root = object.As<IMAPIFolder>()) {
            PropValues counts;
            PropTagArray tags{PR_CONTENT_COUNT, PR_ASSOC_CONTENT_COUNT};
            (void)root->GetProps(&tags, 0, counts);
            out << "    (root)  " << Count(counts[0]) << " items, " << Count(counts[1])
                << " hidden\n";
            PrintTree(root.get(), out);
        }
    }
    return ok;
}

}  // namespace tools
