// Every real-world TNEF file of the corpus: it decodes (or, where the independent decoders
// refuse it, fails with a message), the attachments and bodies of `expected_files` come out
// byte for byte, and the facts its sources assert hold.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/mapi/rtf/decompressor.h"
#include "platform/mapi/tnef/attribute.h"
#include "platform/mapi/tnef/prop_list.h"
#include "platform/mapi/tnef/reader.h"
#include "platform/mapi/tnef/tags.h"
#include "tests/platform/mapi/rtf/test_bytes.h"
#include "tests/support/test_paths.h"

namespace mapi::tnef {
namespace {

using fl::test::ByteVector;
using nlohmann::json;

std::filesystem::path CorpusDir() {
    return fl::test::CorporaDir() / "tnef";
}

// A piece of the decoded stream that a reference extractor would write to a file.
struct Blob {
    std::string name;
    Bytes bytes;
};

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The text of a string property of either kind.
std::optional<std::string> Text(const std::vector<Property>& props, std::uint16_t id) {
    const Property* p = FindProperty(props, id);
    if (!p) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&p->value)) return *s;
    if (const auto* s = std::get_if<std::u16string>(&p->value)) return Narrow(*s);
    return std::nullopt;
}

std::optional<Bytes> Binary(const std::vector<Property>& props, std::uint16_t id) {
    const Property* p = FindProperty(props, id);
    if (!p) return std::nullopt;
    if (const auto* b = std::get_if<Bytes>(&p->value)) return *b;
    if (const auto* s = std::get_if<std::string>(&p->value)) return Bytes(s->begin(), s->end());
    return std::nullopt;
}

std::string AttachmentName(const Attachment& a) {
    if (auto n = Text(a.props, PropId(PR_ATTACH_LONG_FILENAME)); n && !n->empty()) return *n;
    if (auto n = Text(a.props, PropId(PR_ATTACH_FILENAME))) return *n;
    return "";
}

Bytes NormaliseText(Bytes b) {
    while (!b.empty() && b.back() == 0)
        b.pop_back();
    Bytes out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') continue;
        out.push_back(b[i]);
    }
    return out;
}

class TnefSample {
public:
    explicit TnefSample(const json& entry) : entry_(entry) {
        bytes_ = fl::test::ReadFileBytes(CorpusDir() / entry["file"].get<std::string>());
    }

    const json& entry() const { return entry_; }
    const ByteVector& bytes() const { return bytes_; }

    bool RefusedByReferenceTools() const {
        const auto& tools = entry_["reference_tools"];
        return tools["tnef_1_4_18"]["list_rc"].get<int>() != 0 ||
               tools["ytnef_2_0"]["extract"]["rc"].get<int>() != 0;
    }

private:
    json entry_;
    ByteVector bytes_;
};

std::vector<Blob> Blobs(const Decoded& d, const AttributeStream& raw) {
    std::vector<Blob> blobs;
    const Message& m = d.message;
    if (auto rtf = Binary(m.props, 0x1009)) {
        auto text = rtf::Decompress(*rtf);
        EXPECT_TRUE(text) << text.error().message;
        if (text) blobs.push_back({"body.rtf", Bytes(text->begin(), text->end())});
    }
    if (auto html = Binary(m.props, 0x1013)) blobs.push_back({"body.html", *html});
    if (auto body = Text(m.props, 0x1000))
        blobs.push_back({"body.txt", Bytes(body->begin(), body->end())});
    for (const Attachment& a : m.attachments) {
        if (auto data = Binary(a.props, PropId(PR_ATTACH_DATA_BIN)))
            blobs.push_back({AttachmentName(a), *data});
        if (const Property* p = FindProperty(a.props, PropId(PR_ATTACH_DATA_OBJ))) {
            if (const auto* object = std::get_if<ObjectValue>(&p->value)) {
                // Extractors write an object with the interface id in front.
                Bytes whole(object->iid.bytes.begin(), object->iid.bytes.end());
                whole.insert(whole.end(), object->data.begin(), object->data.end());
                blobs.push_back({AttachmentName(a), std::move(whole)});
            }
        }
    }
    for (const RawAttribute& attr : raw.attributes) {
        if (attr.id == attAttachData)
            blobs.push_back({"", Bytes(attr.data.begin(), attr.data.end())});
    }
    return blobs;
}

void CheckExpectedFiles(const TnefSample& sample, const Decoded& d, const AttributeStream& raw) {
    const auto blobs = Blobs(d, raw);
    for (const auto& file : sample.entry()["expected_files"]) {
        const std::string stored = file["stored_as"];
        if (stored.ends_with(".lf-normalised")) continue;  // the same file as its source kept it
        SCOPED_TRACE(stored);
        const ByteVector expected = fl::test::ReadFileBytes(CorpusDir() / stored);
        ASSERT_EQ(expected.size(), file["size"].get<std::size_t>());
        ASSERT_EQ(fl::test::Sha256Hex(expected), file["sha256"].get<std::string>());

        bool found = false;
        for (const Blob& b : blobs) {
            if (b.bytes == expected || NormaliseText(b.bytes) == NormaliseText(expected))
                found = true;
        }
        // An embedded message is kept decoded: compare it with the expected nested stream.
        if (!found && expected.size() > 4 && expected[0] == 0x78 && expected[1] == 0x9F) {
            auto nested = Decode(expected);
            ASSERT_TRUE(nested) << nested.error().message;
            for (const Attachment& a : d.message.attachments) {
                if (a.embedded && *a.embedded == nested->message) found = true;
            }
        }
        EXPECT_TRUE(found) << "no decoded attachment or body matches " << file["name"];
    }
}

std::vector<std::string> AttachmentNames(const Message& m) {
    std::vector<std::string> names;
    for (const Attachment& a : m.attachments)
        names.push_back(AttachmentName(a));
    return names;
}

bool HasAttachmentCalled(const Message& m, const std::string& name) {
    for (const Attachment& a : m.attachments) {
        for (std::uint16_t id : {PropId(PR_ATTACH_LONG_FILENAME), PropId(PR_ATTACH_FILENAME),
                                 PropId(PR_DISPLAY_NAME)}) {
            if (Text(a.props, id) == name) return true;
        }
    }
    return false;
}

// Checks each fact that says something about the decoded content; facts about another tool's
// own output (debug dumps, command lines) are not ours to meet.
void CheckFacts(const TnefSample& sample, const Decoded& d, const AttributeStream& raw) {
    const Message& m = d.message;
    for (const auto& fact : sample.entry()["expected_facts"]) {
        SCOPED_TRACE(fact["source"].get<std::string>());
        // The source falls back to the conversation topic where there is no subject.
        const auto subject = Text(m.props, 0x0037) ? Text(m.props, 0x0037) : Text(m.props, 0x0070);
        if (fact.contains("tnef_key")) {
            EXPECT_EQ(d.key, std::stoul(fact["tnef_key"].get<std::string>(), nullptr, 16));
        }
        if (fact.contains("attachment_long_filenames")) {
            EXPECT_EQ(AttachmentNames(m),
                      fact["attachment_long_filenames"].get<std::vector<std::string>>());
        }
        if (fact.contains("attachments") && fact["attachments"].is_number()) {
            EXPECT_EQ(m.attachments.size(), fact["attachments"].get<std::size_t>());
        }
        if (fact.contains("attribute_sequence")) {
            std::vector<std::string> ids;
            for (const RawAttribute& a : raw.attributes) {
                char text[8];
                std::snprintf(text, sizeof text, "0x%04x", a.id & 0xFFFF);
                ids.push_back(text);
            }
            EXPECT_EQ(ids, fact["attribute_sequence"].get<std::vector<std::string>>());
        }
        for (const char* key : {"extracted_names_list", "extracted_files"}) {
            if (!fact.contains(key)) continue;
            for (const std::string name : fact[key]) {
                if (name.starts_with("body.") || name.find("-body.") != std::string::npos) continue;
                EXPECT_TRUE(HasAttachmentCalled(m, name)) << name;
            }
        }
        if (fact.contains("body_kind")) {
            const std::string kind = fact["body_kind"];
            const bool rtf = FindProperty(m.props, 0x1009), html = FindProperty(m.props, 0x1013),
                       text = FindProperty(m.props, 0x1000);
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
            EXPECT_EQ(FindProperty(m.props, 0x1000) != nullptr, fact["has_body"].get<bool>());
        }
        if (fact.contains("has_html_body")) {
            EXPECT_EQ(FindProperty(m.props, 0x1013) != nullptr, fact["has_html_body"].get<bool>());
        }
        if (fact.contains("has_rtf_body")) {
            EXPECT_EQ(FindProperty(m.props, 0x1009) != nullptr, fact["has_rtf_body"].get<bool>());
        }
        if (fact.contains("has_subject")) {
            EXPECT_EQ(subject.has_value(), fact["has_subject"].get<bool>());
        }
        if (fact.contains("html_body_length_chars")) {
            EXPECT_EQ(Binary(m.props, 0x1013).value_or(Bytes{}).size(),
                      fact["html_body_length_chars"].get<std::size_t>());
        }
        if (fact.contains("rtf_body_length_bytes")) {
            auto text = rtf::Decompress(Binary(m.props, 0x1009).value_or(Bytes{}));
            ASSERT_TRUE(text);
            EXPECT_EQ(text->size(), fact["rtf_body_length_bytes"].get<std::size_t>());
            EXPECT_TRUE(text->starts_with(fact["rtf_body_prefix"].get<std::string>()));
        }
        if (fact.contains("subject")) {
            EXPECT_EQ(subject, fact["subject"].get<std::string>());
        }
        if (fact.contains("conversation_topic")) {
            EXPECT_EQ(Text(m.props, 0x0070), fact["conversation_topic"].get<std::string>());
        }
        if (fact.contains("message_class")) {
            EXPECT_EQ(Text(m.props, 0x001A), fact["message_class"].get<std::string>());
        }
        if (fact.contains("subject_or_name")) {
            EXPECT_TRUE(Text(m.props, 0x0037) == fact["subject_or_name"].get<std::string>() ||
                        Text(m.props, 0x3001) == fact["subject_or_name"].get<std::string>());
        }
        if (fact.contains("body_html_contains")) {
            // "<p>шостий</p>" in the body's own charset, KOI8-R.
            const Bytes koi8 = {'<',  'p',  '>', 0xDB, 0xCF, 0xD3, 0xD4,
                                0xC9, 0xCA, '<', '/',  'p',  '>'};
            const Bytes html = Binary(m.props, 0x1013).value_or(Bytes{});
            EXPECT_NE(std::search(html.begin(), html.end(), koi8.begin(), koi8.end()), html.end());
        }
        if (fact.contains("expected_compliance")) {
            const std::string compliance = fact["expected_compliance"];
            if (compliance == "Compliant") {
                EXPECT_TRUE(d.warnings.empty());
            }
            if (compliance.find("StreamTruncated") != std::string::npos) {
                EXPECT_FALSE(d.warnings.empty());
            }
        }
        if (fact.contains("converted_message")) {
            // The converted message takes its id from the correlation key, "<id>" and a zero.
            const Bytes key = Binary(m.props, 0x007F).value_or(Bytes{});
            EXPECT_EQ(std::string(key.begin(), key.end()),
                      "<" + fact["converted_message"]["message_id"].get<std::string>() + ">" +
                          std::string(1, '\0'));
        }
        if (fact.contains("fields")) {
            const auto& f = fact["fields"];
            const Property* crc = FindProperty(m.props, 0x1006);
            const Property* count = FindProperty(m.props, 0x1007);
            ASSERT_TRUE(crc && count);
            EXPECT_EQ(std::get<std::int32_t>(crc->value),
                      f["PR_RTF_SYNC_BODY_CRC"].get<std::int32_t>());
            EXPECT_EQ(std::get<std::int32_t>(count->value),
                      f["PR_RTF_SYNC_BODY_COUNT"].get<std::int32_t>());
            auto text = rtf::Decompress(Binary(m.props, 0x1009).value_or(Bytes{}));
            ASSERT_TRUE(text);
            EXPECT_NE(text->find("\\pard Casdasdfasdfasd\\par"), std::string::npos);
        }
        if (fact.contains("message_mapi_property_count")) {
            for (const RawAttribute& a : raw.attributes) {
                if (a.id != attMAPIProps) continue;
                auto props = DecodePropList(a.data);
                ASSERT_TRUE(props);
                EXPECT_EQ(props->size(), fact["message_mapi_property_count"].get<std::size_t>());
                EXPECT_EQ(props->front().id, 0x0002);  // PR_ALTERNATE_RECIPIENT_ALLOWED
            }
            ASSERT_EQ(m.attachments.size(), fact["attachments"].size());
            for (std::size_t i = 0; i < m.attachments.size(); ++i) {
                EXPECT_EQ(Text(m.attachments[i].props, PropId(PR_ATTACH_FILENAME)),
                          fact["attachments"][i]["attTitle"].get<std::string>());
                EXPECT_EQ(Text(m.attachments[i].props, PropId(PR_ATTACH_LONG_FILENAME)),
                          fact["attachments"][i]["long_filename"].get<std::string>());
            }
            EXPECT_EQ(Text(m.props, 0x0E28).value_or("").substr(10), "Zimbra - Mark Rogers");
            EXPECT_TRUE(FindProperty(m.props, 0x0E29));
            // 2010-12-15 14:46:31 UTC: Unix time 1292424391, FILETIME counts from 1601.
            const Property* date = FindProperty(m.props, 0x80BB);
            ASSERT_TRUE(date);
            EXPECT_EQ(std::get<std::int64_t>(date->value) / 10'000'000, 1292424391 + 11644473600);
        }
    }
}

TEST(TnefCorpus, EverySampleDecodesWithItsExpectedFilesAndFacts) {
    FL_REQUIRE_CORPORA();
    std::ifstream in(CorpusDir() / "manifest.json");
    const json manifest = json::parse(in);
    ASSERT_EQ(manifest["samples"].size(), 22u);
    for (const auto& entry : manifest["samples"]) {
        SCOPED_TRACE(entry["id"].get<std::string>());
        const TnefSample sample(entry);
        auto decoded = Decode(sample.bytes());
        if (sample.RefusedByReferenceTools()) {
            ASSERT_FALSE(decoded);
            EXPECT_FALSE(decoded.error().message.empty());
            continue;
        }
        ASSERT_TRUE(decoded) << decoded.error().message;
        auto raw = ParseAttributes(sample.bytes());
        ASSERT_TRUE(raw);
        CheckExpectedFiles(sample, *decoded, *raw);
        CheckFacts(sample, *decoded, *raw);
    }
}

}  // namespace
}  // namespace mapi::tnef
