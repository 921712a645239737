#include "tests/platform/mapi/codec_streams/store_helpers.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/com/memory_stream.h"
#include "platform/mapi/codec_streams/tnef_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/streamed_value.h"
#include "platform/mapi/tags.h"
#include "tests/platform/mapi/rtf/test_bytes.h"

namespace mapi::codec_streams::test {
namespace {

// Properties the store sets itself, which differ between a message and its copy.
bool AssignedByStore(PropTag tag) {
    switch (PROP_ID(tag)) {
        case PROP_ID(PR_ENTRYID):
        case PROP_ID(PR_RECORD_KEY):
        case PROP_ID(PR_PARENT_ENTRYID):
        case PROP_ID(PR_STORE_ENTRYID):
        case PROP_ID(PR_STORE_RECORD_KEY):
        case PROP_ID(PR_LAST_MODIFICATION_TIME):
        case PROP_ID(PR_ATTACH_SIZE):
        case PROP_ID(PR_MESSAGE_SIZE):   // the store's measure of its own record
        case PROP_ID(PR_MESSAGE_FLAGS):  // its own bits, the rest fixed at the first save
            return true;
        default:
            return false;
    }
}

std::string Key(IMAPIProp* object, PropTag tag) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", PROP_ID(tag));
    if (PROP_ID(tag) < kFirstNamedPropId) return text;
    PropTagArray tags{tag};
    std::vector<std::optional<MAPINAMEID>> names;
    EXPECT_TRUE(com::Succeeded(object->GetNamesFromIDs(tags, nullptr, 0, names)));
    if (names.empty() || !names[0]) return std::string("unnamed ") + text;
    const MAPINAMEID& name = *names[0];
    std::string key = com::FormatGuid(name.guid) + " ";
    if (name.kind == MNID_ID) {
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(name.id));
        return key + text;
    }
    return key + "\"" + std::string(name.name.begin(), name.name.end()) + "\"";
}

std::string ValueText(const PropValue& value) {
    PropValue shown = value;
    shown.tag = CHANGE_PROP_TYPE(0, PROP_TYPE(value.tag));
    if (const auto* bytes = value.As<Binary>(); bytes && bytes->size() > 64) {
        return std::to_string(bytes->size()) + " bytes sha256 " + fl::test::Sha256Hex(*bytes);
    }
    return ToString(shown);
}

void DescribeProps(IMAPIProp* object, const std::string& indent, std::string& out) {
    PropValues values;
    EXPECT_TRUE(com::Succeeded(object->GetProps(nullptr, MAPI_UNICODE, values)));
    EXPECT_EQ(ReadLargeValues(object, MAPI_UNICODE, values), S_OK);
    std::map<std::string, std::string> lines;
    for (const PropValue& v : values) {
        if (AssignedByStore(v.tag)) continue;
        lines[Key(object, v.tag)] = ValueText(v);
    }
    for (const auto& [key, text] : lines)
        out += indent + key + " = " + text + "\n";
}

void DescribeMessage(IMessage* message, const std::string& indent, std::string& out) {
    DescribeProps(message, indent, out);
    com::Ptr<IMAPITable> table;
    ASSERT_EQ(message->GetAttachmentTable(0, table), S_OK);
    RowSet rows;
    const PropTagArray columns{PR_ATTACH_NUM};
    ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    for (const Row& row : rows) {
        com::Ptr<IAttach> attach;
        ASSERT_EQ(
            message->OpenAttach(static_cast<ULONG>(*row[0].As<std::int32_t>()), nullptr, 0, attach),
            S_OK);
        out += indent + "attachment\n";
        DescribeProps(attach.get(), indent + "  ", out);
        com::Ptr<com::IUnknown> object;
        if (attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, 0, object) == S_OK) {
            out += indent + "  embedded message\n";
            DescribeMessage(object.As<IMessage>().get(), indent + "    ", out);
        }
    }
}

}  // namespace

ScratchStore::ScratchStore(const std::filesystem::path& path) {
    std::string error;
    EXPECT_EQ(pst::CreateStore(path, "Scratch", &error), S_OK) << error;
    EXPECT_EQ(pst::OpenStore(path, MDB_WRITE, pst::kPersonalFoldersProviderUid, store_, &error),
              S_OK)
        << error;
    if (!store_) return;
    ULONG type = 0;
    com::Ptr<com::IUnknown> root;
    EXPECT_EQ(store_->OpenEntry({}, nullptr, MAPI_BEST_ACCESS, type, root), S_OK);
    auto root_folder = root.As<IMAPIFolder>();
    if (!root_folder) return;
    EXPECT_EQ(root_folder->CreateFolder(FOLDER_GENERIC, "Items", {}, nullptr, 0, folder_), S_OK);
}

com::Ptr<IMessage> ScratchStore::NewMessage() const {
    com::Ptr<IMessage> message;
    EXPECT_EQ(folder_->CreateMessage(nullptr, 0, message), S_OK);
    return message;
}

com::Ptr<IMessage> ScratchStore::Reopen(IMessage* saved) const {
    PropValue id = Prop(saved, PR_ENTRYID);
    const auto* bytes = id.As<Binary>();
    if (bytes == nullptr) {
        ADD_FAILURE() << "the message has no entry identifier";
        return {};
    }
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    EXPECT_EQ(store_->OpenEntry(*bytes, nullptr, MAPI_BEST_ACCESS, type, object), S_OK);
    return object.As<IMessage>();
}

void ScratchStore::ShiftNamedIds(int count) const {
    std::vector<MAPINAMEID> names;
    for (int i = 0; i < count; ++i)
        names.push_back(NamedString(PS_PUBLIC_STRINGS, u"unused-" + std::u16string(1, u'a' + i)));
    PropTagArray tags;
    EXPECT_EQ(store_->GetIDsFromNames(names, MAPI_CREATE, tags), S_OK);
}

std::string Describe(IMessage* message) {
    std::string out;
    DescribeMessage(message, "", out);
    return out;
}

Binary Encode(IMessage* message, ULONG select, const PropTagArray& tags, std::uint16_t key) {
    auto stream = com::CreateMemoryStream();
    com::Ptr<ITnef> tnef;
    EXPECT_EQ(OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat", TNEF_ENCODE, message, key,
                               nullptr, tnef),
              S_OK);
    if (!tnef) return {};
    EXPECT_EQ(tnef->AddProps(select, 0, nullptr, &tags), S_OK);
    std::uint16_t reported = 0;
    EXPECT_EQ(tnef->Finish(0, &reported, nullptr), S_OK);
    EXPECT_EQ(reported, key);
    return com::MemoryStreamData(stream.get());
}

HRESULT Decode(const Binary& bytes, IMessage* message, ULONG select, const PropTagArray& tags,
               TnefProblems* problems, std::string* error) {
    auto stream = com::CreateMemoryStream(bytes);
    com::Ptr<ITnef> tnef;
    // Our own output must read without any tolerance.
    HRESULT hr =
        OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat", TNEF_DECODE | TNEF_STRICT_DECODE,
                         message, 0, nullptr, tnef, error);
    if (com::Failed(hr)) return hr;
    return tnef->ExtractProps(select, &tags, problems);
}

PropValue Prop(IMAPIProp* object, PropTag tag) {
    const PropTagArray tags{tag};
    PropValues values;
    EXPECT_TRUE(com::Succeeded(object->GetProps(&tags, 0, values)));
    EXPECT_EQ(ReadLargeValues(object, 0, values), S_OK);  // the whole value, however large
    return values.size() == 1 ? values[0] : ErrorValue(tag, MAPI_E_CALL_FAILED);
}

Binary ReadAll(com::IStream* stream) {
    Binary out;
    std::uint8_t buffer[8192];
    for (;;) {
        ULONG got = 0;
        HRESULT hr = stream->Read(buffer, sizeof buffer, &got);
        EXPECT_EQ(hr, S_OK);
        if (com::Failed(hr) || got == 0) return out;
        out.insert(out.end(), buffer, buffer + got);
    }
}

}  // namespace mapi::codec_streams::test
