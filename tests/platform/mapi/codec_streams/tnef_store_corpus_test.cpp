// Every real-world TNEF file of the corpus read into a message of a store through
// OpenTnefStreamEx: the message carries every property the stream holds (except what the store
// computes itself), the attachments and bodies of `expected_files` come out of the store byte for
// byte, and the facts its sources assert hold for the stored message.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/com/memory_stream.h"
#include "platform/mapi/codec_streams/compressed_rtf_stream.h"
#include "platform/mapi/codec_streams/tnef_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/mapi/tnef/attribute.h"
#include "platform/mapi/tnef/reader.h"
#include "tests/platform/mapi/codec_streams/store_helpers.h"
#include "tests/platform/mapi/rtf/test_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace mapi::codec_streams::test {
namespace {

using nlohmann::json;

// These tags are built here from their type and id for the body, topic and blob checks below.
constexpr PropTag PR_HTML_BODY = PROP_TAG(PT_BINARY, 0x1013);
constexpr PropTag PR_CONVERSATION_TOPIC = PROP_TAG(PT_STRING8, 0x0070);

// Holds manifest.json, the samples read by the tests and each expected file under its stored_as
// name.
std::filesystem::path CorpusDir() {
    return fl::test::CorporaDir() / "tnef";
}

// The store's form of a stream value, worked out independently of the code under test.
std::optional<Value> StoreForm(const tnef::Property& p) {
    // Monostate and object values get nullopt, so DifferentProps skips them. GUIDs are rebuilt
    // from their 16 bytes. 64-bit integers become FILETIME only for PT_SYSTIME and PT_MV_SYSTIME,
    // and any other type keeps the integer. Every remaining alternative is wrapped as it is.
    return std::visit(
        [&](const auto& v) -> std::optional<Value> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate> ||
                          std::is_same_v<T, tnef::ObjectValue>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, tnef::Guid>) {
                return com::GuidFromBytes(std::span<const std::uint8_t, 16>(v.bytes));
            } else if constexpr (std::is_same_v<T, std::vector<tnef::Guid>>) {
                std::vector<com::GUID> out;
                for (const auto& g : v)
                    out.push_back(com::GuidFromBytes(std::span<const std::uint8_t, 16>(g.bytes)));
                return out;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // The stream holds a time as a tick count. An integer of another type with the
                // same bits stays an integer, so the type still decides the expected value.
                if (p.type == PT_SYSTIME) return FILETIME::FromTicks(static_cast<std::uint64_t>(v));
                return v;
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                if (p.type != PT_MV_SYSTIME) return v;
                std::vector<FILETIME> out;
                for (auto t : v)
                    out.push_back(FILETIME::FromTicks(static_cast<std::uint64_t>(t)));
                return out;
            } else {
                return Value(v);
            }
        },
        p.value);
}

// Properties the store computes for messages and attachments; streams carry them too.
bool ComputedByStore(ULONG id) {
    // The match is on id alone, so a stream property of any type under one of these ids is
    // skipped.
    for (PropTag tag : {PR_ENTRYID, PR_RECORD_KEY, PR_PARENT_ENTRYID, PR_STORE_ENTRYID,
                        PR_STORE_RECORD_KEY, PR_OBJECT_TYPE, PR_HASATTACH, PR_ATTACH_NUM,
                        PR_ATTACH_SIZE, PR_LAST_MODIFICATION_TIME, PR_MESSAGE_SIZE}) {
        if (PROP_ID(tag) == id) return true;
    }
    return false;
}

// Attachments are opened in the order of the table rows, using the PR_ATTACH_NUM column. Failures
// are only EXPECTed, so the test goes on, and an attach is pushed as the open call left it.
std::vector<com::Ptr<IAttach>> Attachments(IMessage* message) {
    std::vector<com::Ptr<IAttach>> out;
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(message->GetAttachmentTable(0, table), S_OK);
    RowSet rows;
    const PropTagArray columns{PR_ATTACH_NUM};
    EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    for (const Row& row : rows) {
        com::Ptr<IAttach> attach;
        EXPECT_EQ(
            message->OpenAttach(static_cast<ULONG>(*row[0].As<std::int32_t>()), nullptr, 0, attach),
            S_OK);
        out.push_back(attach);
    }
    return out;
}

// Returns an empty pointer when the attachment has no message object to open, so callers can test
// the result as a bool.
com::Ptr<IMessage> Embedded(IAttach* attach) {
    com::Ptr<com::IUnknown> object;
    if (attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, 0, object) != S_OK) return {};
    return object.As<IMessage>();
}

// What differs between a decoded stream and a stored message; empty when the store carries all.
void Differences(const tnef::Message& m, IMessage* stored, const std::string& where,
                 std::vector<std::string>& out);

void DifferentProps(const std::vector<tnef::Property>& props, IMAPIProp* stored,
                    const std::string& where, std::vector<std::string>& out) {
    // For each property the store should keep, the expected value is computed and a named property
    // is mapped to the store's id. The value is then read back, and a line is added for each
    // mismatch.
    for (const tnef::Property& p : props) {
        if (ComputedByStore(p.id)) continue;
        auto expected = StoreForm(p);
        if (!expected || !IsStorableType(p.type)) continue;  // listed as a problem
        PropTag tag = p.tag();
        // A named property's id in the stream need not match the store's, so its name is looked up
        // as a string or a numeric id under its GUID. Flags of 0 only find an existing mapping and
        // do not create one.
        if (p.name) {
            PropTagArray ids;
            const MAPINAMEID name =
                std::holds_alternative<std::u16string>(p.name->name)
                    ? NamedString(
                          com::GuidFromBytes(std::span<const std::uint8_t, 16>(p.name->guid.bytes)),
                          std::get<std::u16string>(p.name->name))
                    : NamedId(
                          com::GuidFromBytes(std::span<const std::uint8_t, 16>(p.name->guid.bytes)),
                          static_cast<std::int32_t>(std::get<std::uint32_t>(p.name->name)));
            if (stored->GetIDsFromNames({name}, 0, ids) != S_OK) {
                out.push_back(where + ": no id for named " + std::to_string(p.id));
                continue;
            }
            // Only the id is taken from the store's answer; the stream's type is kept, so the
            // comparison still checks the type.
            tag = PROP_TAG(p.type, PROP_ID(ids[0]));
        }
        const PropValue want{tag, *expected};
        // Prop gives PT_ERROR for an absent property, so a missing value shows up as a mismatch
        // against want.
        const PropValue got = Prop(stored, tag);
        if (got != want)
            out.push_back(where + ": " + ToString(want) + " stored as " + ToString(got));
    }
}

// Top-level properties are compared first, then the attachments pair by index. A count mismatch
// ends the comparison, because pairing by index would then be meaningless. Recursion extends the
// label, for example "message/attachment 1/attachment 0".
void Differences(const tnef::Message& m, IMessage* stored, const std::string& where,
                 std::vector<std::string>& out) {
    DifferentProps(m.props, stored, where, out);
    const auto attachments = Attachments(stored);
    if (attachments.size() != m.attachments.size()) {
        out.push_back(where + ": " + std::to_string(attachments.size()) + " attachments");
        return;
    }
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        const tnef::Attachment& a = m.attachments[i];
        const std::string at = where + "/attachment " + std::to_string(i);
        DifferentProps(a.props, attachments[i].get(), at, out);
        // The lambda yields the object value of the attachment's 0x3701 property, if it has one.
        // StoreForm skips such values, so their bytes are checked here against PR_ATTACH_DATA_BIN
        // instead.
        if (const auto* object = [&]() -> const tnef::ObjectValue* {
                const tnef::Property* p = tnef::FindProperty(a.props, 0x3701);
                return p ? std::get_if<tnef::ObjectValue>(&p->value) : nullptr;
            }()) {
            if (Prop(attachments[i].get(), PR_ATTACH_DATA_BIN) !=
                BinaryProp(PR_ATTACH_DATA_BIN, object->data))
                out.push_back(at + ": object data not kept");
        }
        if (a.embedded) {
            auto inner = Embedded(attachments[i].get());
            if (!inner) {
                out.push_back(at + ": no embedded message");
                // The continue skips only this attachment; the later attachments are still
                // compared.
                continue;
            }
            Differences(*a.embedded, inner.get(), at, out);
        }
    }
}

// Returns nullopt both when the property is missing and when its value is of another type. Bytes
// below behaves the same way for binaries.
std::optional<std::string> Text(IMAPIProp* object, PropTag tag) {
    const PropValue v = Prop(object, tag);
    if (const auto* s = v.As<std::string>()) return *s;
    return std::nullopt;
}

std::optional<Binary> Bytes(IMAPIProp* object, PropTag tag) {
    const PropValue v = Prop(object, tag);
    if (const auto* b = v.As<Binary>()) return *b;
    return std::nullopt;
}

// Falls back to the short filename when the long one is missing or empty, and to "" when neither
// exists.
std::string AttachmentName(IAttach* a) {
    if (auto n = Text(a, PR_ATTACH_LONG_FILENAME); n && !n->empty()) return *n;
    return Text(a, PR_ATTACH_FILENAME).value_or("");
}

// The RTF body read through WrapCompressedRTFStream; nullopt when there is none.
std::optional<std::string> RtfBody(IMessage* message) {
    // A message with no compressed RTF gives nullopt; otherwise the decompressed text is returned
    // as a string of bytes.
    com::Ptr<com::IUnknown> object;
    if (message->OpenProperty(PR_RTF_COMPRESSED, com::IID_IStream, 0, 0, object) != S_OK)
        return std::nullopt;
    auto compressed = object.As<com::IStream>();
    com::Ptr<com::IStream> text;
    EXPECT_EQ(WrapCompressedRTFStream(compressed.get(), 0, text), S_OK);
    const Binary bytes = ReadAll(text.get());
    return std::string(bytes.begin(), bytes.end());
}

// Drops trailing zero bytes and each CR directly before an LF. For example, "ab\r\n\0\0" and
// "ab\n" both become "ab\n", while a lone CR is kept.
Binary NormaliseText(Binary b) {
    while (!b.empty() && b.back() == 0)
        b.pop_back();
    Binary out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') continue;
        out.push_back(b[i]);
    }
    return out;
}

// A sample read into a new message of the store, saved and opened again.
struct Stored {
    // This is the message reopened from the store file, not the object the decoder wrote into.
    com::Ptr<IMessage> message;
    // The key that Finish reported for the stream.
    std::uint16_t key = 0;
    TnefProblems problems;
};

// The order is open, ExtractProps, Finish, SaveChanges and then Reopen, so the checks read what
// the store file kept. The first failing HRESULT is returned, and out.message is then left unset.
HRESULT StoreSample(const Binary& bytes, const ScratchStore& store, Stored& out, std::string& error,
                    ULONG flags = TNEF_DECODE, std::vector<std::string>* warnings = nullptr) {
    auto message = store.NewMessage();
    auto stream = com::CreateMemoryStream(bytes);
    com::Ptr<ITnef> tnef;
    HRESULT hr = OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat", flags, message.get(), 0,
                                  nullptr, tnef, &error, warnings);
    if (hr != S_OK) return hr;
    // TNEF_PROP_EXCLUDE with no tag list excludes nothing, so every property of the stream is
    // extracted.
    hr = tnef->ExtractProps(TNEF_PROP_EXCLUDE, nullptr, &out.problems);
    if (hr != S_OK) return hr;
    hr = tnef->Finish(0, &out.key, nullptr);
    if (hr != S_OK) return hr;
    // KEEP_OPEN_READWRITE keeps the saved message usable, because Reopen is handed it to find the
    // stored copy.
    hr = message->SaveChanges(KEEP_OPEN_READWRITE);
    if (hr != S_OK) return hr;
    out.message = store.Reopen(message.get());
    return S_OK;
}

// Every byte string a reference extractor could have written from the stored message.
std::vector<Binary> StoredBlobs(IMessage* m) {
    // The candidates are the decompressed RTF, the HTML body, the plain body and each attachment's
    // binary data. OLE attachments also get a second copy with a 16-byte prefix.
    std::vector<Binary> blobs;
    if (auto rtf = RtfBody(m)) blobs.emplace_back(rtf->begin(), rtf->end());
    if (auto html = Bytes(m, PR_HTML_BODY)) blobs.push_back(*html);
    if (auto body = Text(m, PR_BODY)) blobs.emplace_back(body->begin(), body->end());
    for (const auto& a : Attachments(m)) {
        auto data = Bytes(a.get(), PR_ATTACH_DATA_BIN);
        if (!data) continue;
        blobs.push_back(*data);
        if (Prop(a.get(), PR_ATTACH_METHOD) == LongProp(PR_ATTACH_METHOD, ATTACH_OLE)) {
            // Extractors write an OLE object with its interface (IID_IStorage) in front.
            static constexpr std::uint8_t kIidStorage[16] = {0x0B, 0, 0, 0, 0, 0, 0, 0,
                                                             0xC0, 0, 0, 0, 0, 0, 0, 0x46};
            // The inner std::copy returns the end of the copied prefix, and the data is copied
            // from there, so whole holds 16 plus data->size() bytes.
            Binary whole(sizeof kIidStorage + data->size());
            std::copy(data->begin(), data->end(),
                      std::copy(std::begin(kIidStorage), std::end(kIidStorage), whole.begin()));
            blobs.push_back(std::move(whole));
        }
    }
    return blobs;
}

// Each expected file is first checked against its recorded SHA-256 and must then match some stored
// blob, exactly or after NormaliseText. Failing that, it may match through an embedded message or
// a legacy attachment-data attribute.
void CheckExpectedFiles(const json& entry, const Binary& sample, IMessage* stored) {
    const auto blobs = StoredBlobs(stored);
    const auto attachments = Attachments(stored);
    for (const auto& file : entry["expected_files"]) {
        const std::string name = file["stored_as"];
        if (name.ends_with(".lf-normalised")) continue;  // the same file as its source kept it
        SCOPED_TRACE(name);
        const Binary expected = fl::test::ReadFileBytes(CorpusDir() / name);
        // The assertion confirms that the corpus file on disk is the one the manifest describes.
        ASSERT_EQ(fl::test::Sha256Hex(expected), file["sha256"].get<std::string>());
        bool found = false;
        // found only accumulates through ||, so once true it stays true. The normalised comparison
        // tolerates CRLF against LF and trailing zero bytes.
        for (const Binary& b : blobs)
            found = found || b == expected || NormaliseText(b) == NormaliseText(expected);
        if (!found && expected.size() > 4 && expected[0] == 0x78 && expected[1] == 0x9F) {
            // A nested stream: some embedded message must carry all of it.
            auto nested = tnef::Decode(expected);
            ASSERT_TRUE(nested) << nested.error().message;
            // Any embedded message in which Differences finds nothing missing from the nested
            // stream counts as a match.
            for (const auto& a : attachments) {
                std::vector<std::string> differences;
                if (auto inner = Embedded(a.get())) {
                    Differences(nested->message, inner.get(), "nested", differences);
                    found = found || differences.empty();
                }
            }
        }
        if (!found) {
            // The legacy data attribute of an embedded message is a placeholder that the store
            // does not keep: the message itself is there instead.
            auto raw = tnef::ParseAttributes(sample);
            ASSERT_TRUE(raw);
            // Only an attAttachData attribute whose bytes equal the expected file qualifies, and
            // then any embedded message in the store is accepted.
            for (const auto& attr : raw->attributes) {
                if (attr.id != tnef::attAttachData || !std::ranges::equal(attr.data, expected))
                    continue;
                for (const auto& a : attachments)
                    found = found || Embedded(a.get());
            }
        }
        EXPECT_TRUE(found) << "nothing stored matches " << file["name"];
    }
}

// A name matches when it equals the long filename, the short filename or the display name of any
// attachment.
bool HasAttachmentCalled(IMessage* m, const std::string& name) {
    for (const auto& a : Attachments(m)) {
        for (PropTag tag : {PR_ATTACH_LONG_FILENAME, PR_ATTACH_FILENAME, PR_DISPLAY_NAME}) {
            if (Text(a.get(), tag) == name) return true;
        }
    }
    return false;
}

// The facts that speak of the message's content; those about another tool's own output
// (debug dumps, command lines, attribute order) are not the store's to meet.
void CheckFacts(const json& entry, const tnef::Message& decoded, const Stored& stored) {
    // Each fact object is checked only on the keys it contains, so facts that hold none of these
    // keys check nothing.
    IMessage* m = stored.message.get();
    const auto attachments = Attachments(m);
    for (const auto& fact : entry["expected_facts"]) {
        SCOPED_TRACE(fact["source"].get<std::string>());
        auto subject = Text(m, PR_SUBJECT);
        // When there is no subject, the conversation topic stands in for has_subject and subject.
        if (!subject) subject = Text(m, PR_CONVERSATION_TOPIC);
        if (fact.contains("tnef_key")) {
            // The key is written as hex text and parsed in base 16, so "1234" becomes 0x1234,
            // which is 4660.
            EXPECT_EQ(stored.key, std::stoul(fact["tnef_key"].get<std::string>(), nullptr, 16));
        }
        if (fact.contains("attachment_long_filenames")) {
            std::vector<std::string> names;
            for (const auto& a : attachments)
                names.push_back(AttachmentName(a.get()));
            EXPECT_EQ(names, fact["attachment_long_filenames"].get<std::vector<std::string>>());
        }
        if (fact.contains("attachments")) {
            const auto& list = fact["attachments"];
            // "attachments" is either a count or a list of objects. For a list, each entry's
            // attTitle and long_filename are compared in order with the short and long names.
            EXPECT_EQ(attachments.size(), list.is_number() ? list.get<std::size_t>() : list.size());
            for (std::size_t i = 0; list.is_array() && i < attachments.size(); ++i) {
                EXPECT_EQ(Text(attachments[i].get(), PR_ATTACH_FILENAME),
                          list[i]["attTitle"].get<std::string>());
                EXPECT_EQ(Text(attachments[i].get(), PR_ATTACH_LONG_FILENAME),
                          list[i]["long_filename"].get<std::string>());
            }
        }
        for (const char* key : {"extracted_names_list", "extracted_files"}) {
            if (!fact.contains(key)) continue;
            for (const std::string name : fact[key]) {
                // Names that start with "body." or contain "-body." belong to written bodies, not
                // attachments, so they are not looked for.
                if (name.starts_with("body.") || name.find("-body.") != std::string::npos) continue;
                EXPECT_TRUE(HasAttachmentCalled(m, name)) << name;
            }
        }
        // The three body flags are computed once per fact and shared by the body_kind and has_*
        // checks.
        const bool rtf = RtfBody(m).has_value(), html = Bytes(m, PR_HTML_BODY).has_value(),
                   text = Text(m, PR_BODY).has_value();
        if (fact.contains("body_kind")) {
            const std::string kind = fact["body_kind"];
            // "none" requires all three bodies to be absent, while the rtf and html prefixes each
            // require one body to be present.
            if (kind == "none") {
                EXPECT_FALSE(rtf || html || text);
            }
            if (kind.starts_with("rtf")) {
                EXPECT_TRUE(rtf);
            }
            if (kind.starts_with("html")) {
                EXPECT_TRUE(html);
            }
            // The source files a body that is only HTML under plain text as well.
            if (kind.starts_with("plain")) {
                EXPECT_TRUE(text || html);
            }
        }
        if (fact.contains("has_body")) {
            EXPECT_EQ(text, fact["has_body"].get<bool>());
        }
        if (fact.contains("has_html_body")) {
            EXPECT_EQ(html, fact["has_html_body"].get<bool>());
        }
        if (fact.contains("has_rtf_body")) {
            EXPECT_EQ(rtf, fact["has_rtf_body"].get<bool>());
        }
        if (fact.contains("has_subject")) {
            EXPECT_EQ(subject.has_value(), fact["has_subject"].get<bool>());
        }
        if (fact.contains("html_body_length_chars")) {
            // A missing HTML body counts as length 0.
            EXPECT_EQ(Bytes(m, PR_HTML_BODY).value_or(Binary{}).size(),
                      fact["html_body_length_chars"].get<std::size_t>());
        }
        if (fact.contains("rtf_body_length_bytes")) {
            // A missing RTF body reads as "", so the fact then needs a length of 0 and an empty
            // prefix.
            const std::string body = RtfBody(m).value_or("");
            EXPECT_EQ(body.size(), fact["rtf_body_length_bytes"].get<std::size_t>());
            EXPECT_TRUE(body.starts_with(fact["rtf_body_prefix"].get<std::string>()));
        }
        if (fact.contains("subject")) {
            EXPECT_EQ(subject, fact["subject"].get<std::string>());
        }
        if (fact.contains("conversation_topic")) {
            EXPECT_EQ(Text(m, PR_CONVERSATION_TOPIC),
                      fact["conversation_topic"].get<std::string>());
        }
        if (fact.contains("message_class")) {
            EXPECT_EQ(Text(m, PR_MESSAGE_CLASS), fact["message_class"].get<std::string>());
        }
        if (fact.contains("subject_or_name")) {
            const std::string want = fact["subject_or_name"];
            EXPECT_TRUE(Text(m, PR_SUBJECT) == want || Text(m, PR_DISPLAY_NAME) == want);
        }
        if (fact.contains("body_html_contains")) {
            // "<p>шостий</p>" in the body's own charset, KOI8-R.
            const Binary koi8 = {'<',  'p',  '>', 0xDB, 0xCF, 0xD3, 0xD4,
                                 0xC9, 0xCA, '<', '/',  'p',  '>'};
            const Binary body = Bytes(m, PR_HTML_BODY).value_or(Binary{});
            EXPECT_NE(std::search(body.begin(), body.end(), koi8.begin(), koi8.end()), body.end());
        }
        if (fact.contains("converted_message")) {
            // The converted message takes its id from the correlation key, "<id>" and a zero.
            const Binary key = Bytes(m, PROP_TAG(PT_BINARY, 0x007F)).value_or(Binary{});
            EXPECT_EQ(std::string(key.begin(), key.end()),
                      "<" + fact["converted_message"]["message_id"].get<std::string>() + ">" +
                          std::string(1, '\0'));
        }
        if (fact.contains("fields")) {
            const auto& f = fact["fields"];
            // Both longs are compared with values taken from the fact's fields, and the RTF text
            // must contain the given paragraph.
            EXPECT_EQ(
                Prop(m, PROP_TAG(PT_LONG, 0x1006)),
                LongProp(PROP_TAG(PT_LONG, 0x1006), f["PR_RTF_SYNC_BODY_CRC"].get<std::int32_t>()));
            EXPECT_EQ(Prop(m, PROP_TAG(PT_LONG, 0x1007)),
                      LongProp(PROP_TAG(PT_LONG, 0x1007),
                               f["PR_RTF_SYNC_BODY_COUNT"].get<std::int32_t>()));
            EXPECT_NE(RtfBody(m).value_or("").find("\\pard Casdasdfasdfasd\\par"),
                      std::string::npos);
        }
        if (fact.contains("custom_properties")) {
            // The string is compared from its eleventh character on, and the second property only
            // has to exist.
            EXPECT_EQ(Text(m, PROP_TAG(PT_STRING8, 0x0E28)).value_or("").substr(10),
                      "Zimbra - Mark Rogers");
            EXPECT_TRUE(Text(m, PROP_TAG(PT_STRING8, 0x0E29)));
        }
        if (fact.contains("date_property")) {
            // Named in the stream as id 0x80BB; the store maps its name to an id of its own.
            const tnef::Property* date = tnef::FindProperty(decoded.props, 0x80BB);
            ASSERT_TRUE(date && date->name);
            std::vector<std::string> differences;
            // A one-element list reuses the name lookup and FILETIME conversion of the full
            // comparison.
            DifferentProps({*date}, m, "date", differences);
            EXPECT_TRUE(differences.empty()) << differences.front();
            // 2010-12-15 14:46:31 UTC: Unix time 1292424391, FILETIME counts from 1601.
            EXPECT_EQ(std::get<std::int64_t>(date->value) / 10'000'000, 1292424391 + 11644473600);
        }
    }
}

// Members are built in declaration order, so dir_ exists before store_ creates its file inside it.
// Each test gets its own store.
class TnefStoreCorpus : public ::testing::Test {
protected:
    fl::test::TempDir dir_;
    ScratchStore store_{dir_ / "corpus.pst"};
};

TEST_F(TnefStoreCorpus, EverySampleBecomesAStoredMessageWithItsFilesAndFacts) {
    FL_REQUIRE_CORPORA();
    std::ifstream in(CorpusDir() / "manifest.json");
    const json manifest = json::parse(in);
    // Pinning the count makes a sample dropped from the manifest fail the test.
    ASSERT_EQ(manifest["samples"].size(), 22u);
    for (const auto& entry : manifest["samples"]) {
        SCOPED_TRACE(entry["id"].get<std::string>());
        const Binary bytes =
            fl::test::ReadFileBytes(CorpusDir() / entry["file"].get<std::string>());
        const auto& tools = entry["reference_tools"];
        // A sample counts as refused when either reference tool reported a nonzero return code.
        // The store must then refuse it as corrupt and give a reason.
        const bool refused = tools["tnef_1_4_18"]["list_rc"].get<int>() != 0 ||
                             tools["ytnef_2_0"]["extract"]["rc"].get<int>() != 0;
        Stored stored;
        std::string error;
        const HRESULT hr = StoreSample(bytes, store_, stored, error);
        if (refused) {
            EXPECT_EQ(hr, MAPI_E_CORRUPT_DATA);
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_EQ(hr, S_OK) << error;
        ASSERT_TRUE(stored.message);
        // Only computed-property and unsupported-type problems are tolerated, the two kinds that
        // DifferentProps also skips.
        for (const TnefProblem& p : stored.problems) {
            EXPECT_TRUE(p.scode == MAPI_E_COMPUTED || p.scode == MAPI_E_TYPE_NO_SUPPORT)
                << std::hex << p.tag << " " << com::HResultName(p.scode);
        }
        // tnef::Decode reads the same bytes again to give the content the stored message must
        // carry.
        auto decoded = tnef::Decode(bytes);
        ASSERT_TRUE(decoded);
        std::vector<std::string> differences;
        Differences(decoded->message, stored.message.get(), "message", differences);
        EXPECT_TRUE(differences.empty())
            << differences.size() << " differences, first: " << differences.front();
        CheckExpectedFiles(entry, bytes, stored.message.get());
        CheckFacts(entry, decoded->message, stored);
    }
}

// Damaged copies of real files: refused with a reason, never a crash or a half-filled message.
// Cut samples are read as far as they can be trusted, with a warning naming where the stream
// broke off; read strictly they are refused with that reason.
TEST_F(TnefStoreCorpus, DamagedSamplesAreReadAsFarAsTheyGoOrRefusedStrictly) {
    FL_REQUIRE_CORPORA();
    for (const char* id : {"two-files", "christmas", "unicode-mapi-attr-name"}) {
        SCOPED_TRACE(id);
        const Binary bytes =
            fl::test::ReadFileBytes(CorpusDir() / "samples" / (std::string(id) + ".tnef"));
        // The cuts fall at a third of the sample and five bytes before its end; a 3000-byte
        // sample, for example, gives 1000 and 2995 bytes.
        for (std::size_t cut : {bytes.size() / 3, bytes.size() - 5}) {
            const Binary damaged(bytes.begin(), bytes.begin() + cut);
            Stored stored;
            std::string error;
            std::vector<std::string> warnings;
            // Read leniently, a cut sample must still be stored, with a first warning that
            // mentions an offset.
            ASSERT_EQ(StoreSample(damaged, store_, stored, error, TNEF_DECODE, &warnings), S_OK)
                << error;
            ASSERT_FALSE(warnings.empty());
            EXPECT_NE(warnings.front().find("offset"), std::string::npos) << warnings.front();
            // The stored message class shows that the reopened message holds more than an empty
            // shell.
            EXPECT_NE(Text(stored.message.get(), PR_MESSAGE_CLASS), std::nullopt);

            Stored strict;
            // The same bytes read with TNEF_STRICT_DECODE must be refused as corrupt, with the
            // reason naming an offset.
            EXPECT_EQ(StoreSample(damaged, store_, strict, error, TNEF_DECODE | TNEF_STRICT_DECODE),
                      MAPI_E_CORRUPT_DATA);
            EXPECT_NE(error.find("offset"), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace mapi::codec_streams::test
