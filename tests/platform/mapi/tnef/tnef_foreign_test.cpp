// Streams written by other programs: damage read as far as it can be trusted, and 8-bit text of
// other code pages converted to Unicode.
#include <gtest/gtest.h>

#include <functional>

#include "platform/mapi/tnef/attribute.h"
#include "platform/mapi/tnef/reader.h"
#include "platform/mapi/tnef/tags.h"
#include "platform/mapi/tnef/writer.h"
#include "tests/platform/mapi/tnef/sample_message.h"

namespace mapi::tnef {
namespace {

Bytes EncodeOk(const Message& m, const EncodeOptions& options = {}) {
    auto bytes = Encode(m, options);
    EXPECT_TRUE(bytes) << bytes.error().message;
    return bytes ? *bytes : Bytes{};
}

Attachment ByValue(const std::string& name, const std::string& data) {
    Attachment a;
    a.props = {MakeProperty(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
               MakeProperty(PR_ATTACH_FILENAME, name),
               MakeProperty(PR_ATTACH_DATA_BIN, Bytes(data.begin(), data.end()))};
    return a;
}

Message TwoAttachments() {
    Message m;
    m.props = {MakeProperty(PR_MESSAGE_CLASS, std::string("IPM.Note")),
               MakeProperty(PR_SUBJECT, std::string("Report"))};
    m.attachments = {ByValue("a.txt", "first"), ByValue("b.txt", "second")};
    return m;
}

// The attributes of a stream, to find where to damage it.
std::vector<RawAttribute> Attributes(const Bytes& stream) {
    auto parsed = ParseAttributes(stream);
    EXPECT_TRUE(parsed);
    return parsed ? parsed->attributes : std::vector<RawAttribute>{};
}

// The n-th (from 0) attribute with this id.
RawAttribute Nth(const Bytes& stream, std::uint32_t id, int n) {
    for (const RawAttribute& a : Attributes(stream)) {
        if (a.id == id && n-- == 0) return a;
    }
    ADD_FAILURE() << "no such attribute";
    return {};
}

std::size_t DataOffset(const RawAttribute& a) {
    return a.offset + 9;
}

std::string DataOf(const Attachment& a) {
    const Property* p = FindProperty(a.props, PropId(PR_ATTACH_DATA_BIN));
    const auto* bytes = p ? std::get_if<Bytes>(&p->value) : nullptr;
    return bytes ? std::string(bytes->begin(), bytes->end()) : "";
}

TEST(TnefTolerantReading, DamageEndsTheStreamKeepingWhatCameBefore) {
    const Bytes good = EncodeOk(TwoAttachments());
    struct Case {
        const char* name;
        std::function<Bytes(Bytes)> damage;
        Errc strict_error;
        std::vector<std::string> kept;  // attachment data read tolerantly
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"wrong checksum",
         [](Bytes b) {
             b[DataOffset(Nth(b, attAttachData, 0))] ^= 0x20;
             return b;
         },
         Errc::kBadChecksum,
         {"First", "second"},
         "fails its checksum"},
        {"unknown level",
         [](Bytes b) {
             b[Nth(b, attAttachRenddata, 1).offset] = 7;
             return b;
         },
         Errc::kBadLevel,
         {"first"},
         "invalid level 7"},
        {"cut inside the second attachment's data",
         [](Bytes b) {
             b.resize(DataOffset(Nth(b, attAttachData, 1)) + 3);
             return b;
         },
         Errc::kTruncated,
         {"first"},
         "cut off before its data"},
        {"cut inside the last attribute",
         [](Bytes b) {
             b.resize(b.size() - 5);
             return b;
         },
         Errc::kTruncated,
         {"first", "second"},
         "past the end of the stream"},
        {"unreadable property list",
         [](Bytes b) {
             const RawAttribute a = Nth(b, attAttachment, 1);
             Bytes out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(a.offset));
             const Bytes hostile = {0xFF, 0xFF, 0xFF, 0x7F, 0x03, 0x00, 0x01, 0x00};
             AppendAttribute(out, kLevelAttachment, attAttachment, hostile);
             return out;
         },
         Errc::kBadProperty,
         {"first", "second"},
         "read up to there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes damaged = c.damage(good);
        auto strict = Decode(damaged);
        ASSERT_FALSE(strict);
        EXPECT_EQ(strict.error().code, c.strict_error) << strict.error().message;

        auto tolerant = Decode(damaged, {.tolerant = true});
        ASSERT_TRUE(tolerant) << tolerant.error().message;
        const Property* subject = FindProperty(tolerant->message.props, PropId(PR_SUBJECT));
        ASSERT_NE(subject, nullptr);
        EXPECT_EQ(std::get<std::string>(subject->value), "Report");
        std::vector<std::string> kept;
        for (const Attachment& a : tolerant->message.attachments)
            kept.push_back(DataOf(a));
        EXPECT_EQ(kept, c.kept);  // a flipped bit under a wrong checksum is read as it lies
        bool warned = false;
        for (const std::string& w : tolerant->warnings)
            warned = warned || w.find(c.warning) != std::string::npos;
        EXPECT_TRUE(warned) << ::testing::PrintToString(tolerant->warnings);
    }
}

TEST(TnefTolerantReading, BoundsStillHold) {
    // Not a stream at all, and nesting beyond the limit, fail tolerantly too.
    EXPECT_FALSE(Decode(Bytes{1, 2, 3, 4, 5, 6, 7}, {.tolerant = true}));
    Message m;
    for (int i = 0; i < 5; ++i) {
        Message outer;
        Attachment a;
        a.props = {MakeProperty(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG)};
        a.embedded = std::move(m);
        outer.attachments.push_back(std::move(a));
        m = std::move(outer);
    }
    auto too_deep = Decode(EncodeOk(m), {.max_depth = 4, .tolerant = true});
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error().code, Errc::kTooDeep);

    // A stream that announces a huge attribute ends there; nothing is read beyond the data.
    Bytes stream = EncodeOk(TwoAttachments());
    const std::size_t length_at = Nth(stream, attAttachData, 0).offset + 5;
    stream[length_at + 3] = 0x7F;
    auto cut = Decode(stream, {.tolerant = true});
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->message.attachments.empty());
}

// A stream of one code page: subject, body, a multi-valued text, a recipient name and an
// attachment file name in that page's 8-bit text.
Message InCodePage(const std::string& text) {
    Message m;
    m.props = {MakeProperty(PR_SUBJECT, text), MakeProperty(PR_BODY, text + "\r\n"),
               MakeProperty(0x6701101E, std::vector<std::string>{text, "x"})};
    m.recipients = {{MakeProperty(PR_DISPLAY_NAME, text)}};
    m.attachments = {ByValue(text + ".txt", "data")};
    return m;
}

std::u16string UnicodeOf(const std::vector<Property>& props, std::uint32_t tag) {
    const Property* p = FindProperty(props, PropId(tag));
    if (!p) return u"<missing>";
    if (p->type != static_cast<std::uint16_t>(PropType::kUnicode)) return u"<not unicode>";
    return std::get<std::u16string>(p->value);
}

TEST(TnefCodePages, EightBitTextBecomesUnicode) {
    struct Case {
        std::uint32_t code_page;
        std::string text;
        std::u16string expected;
    };
    const std::vector<Case> cases = {
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
        {936, "\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7", u"你好世界"},
        {950, "\xA4\xA4\xA4\xE5", u"中文"},
        {932, "\x93\xFA\x96\x7B", u"日本"},
        {949, "\xC7\xD1\xB1\xB9", u"한국"},
        {1250, "\x8A\x9E\xE8", u"Šžč"},
        {1253, "\xC1\xE8\xDE\xED\xE1", u"Αθήνα"},
        {874, "\xCA\xC7\xD1\xCA", u"สวัส"},
        {28595, "\xBF\xE0\xD8\xD2\xD5\xE2", u"Привет"},
        {28591, "caf\xE9", u"café"},
        {65001, "\xE2\x82\xAC", u"€"},
        // A byte that is no character of the page is replaced, not dropped with its neighbours.
        {932,
         "a\x85"
         "b",
         u"a\uFFFDb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code_page);
        auto decoded = Decode(EncodeOk(InCodePage(c.text), {.oem_codepage = c.code_page}));
        ASSERT_TRUE(decoded) << decoded.error().message;
        const Message& m = decoded->message;
        EXPECT_EQ(UnicodeOf(m.props, PR_SUBJECT), c.expected);
        EXPECT_EQ(UnicodeOf(m.props, PR_BODY), c.expected + u"\r\n");
        const Property* many = FindProperty(m.props, 0x6701);
        ASSERT_NE(many, nullptr);
        EXPECT_EQ(std::get<std::vector<std::u16string>>(many->value),
                  (std::vector<std::u16string>{c.expected, u"x"}));
        ASSERT_EQ(m.recipients.size(), 1u);
        EXPECT_EQ(UnicodeOf(m.recipients[0], PR_DISPLAY_NAME), c.expected);
        ASSERT_EQ(m.attachments.size(), 1u);
        EXPECT_EQ(UnicodeOf(m.attachments[0].props, PR_ATTACH_FILENAME), c.expected + u".txt");
        EXPECT_TRUE(decoded->warnings.empty()) << ::testing::PrintToString(decoded->warnings);
    }
}

TEST(TnefCodePages, WhichCodePageCounts) {
    const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2";
    // The store's own page stays 8-bit text.
    auto western = Decode(EncodeOk(InCodePage("caf\xE9"), {.oem_codepage = 1252}));
    ASSERT_TRUE(western);
    EXPECT_EQ(
        std::get<std::string>(FindProperty(western->message.props, PropId(PR_SUBJECT))->value),
        "caf\xE9");

    // A page that cannot be converted keeps the bytes and says so.
    auto oem = Decode(EncodeOk(InCodePage(cyrillic), {.oem_codepage = 437}));
    ASSERT_TRUE(oem);
    EXPECT_EQ(std::get<std::string>(FindProperty(oem->message.props, PropId(PR_SUBJECT))->value),
              cyrillic);
    ASSERT_EQ(oem->warnings.size(), 1u);
    EXPECT_NE(oem->warnings[0].find("code page 437"), std::string::npos);

    // Without attOemCodepage, PR_INTERNET_CPID names the page.
    Message m = InCodePage(cyrillic);
    m.props.push_back(MakeProperty(PR_INTERNET_CPID, std::int32_t{1251}));
    const Bytes with_page = EncodeOk(m, {.oem_codepage = 1251});
    Bytes without_page(with_page.begin(), with_page.begin() + 6);
    for (const RawAttribute& a : Attributes(with_page)) {
        if (a.id != attOemCodepage) AppendAttribute(without_page, a.level, a.id, a.data);
    }
    auto decoded = Decode(without_page);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->oem_codepage);
    EXPECT_EQ(UnicodeOf(decoded->message.props, PR_SUBJECT), u"Привет");
}

}  // namespace
}  // namespace mapi::tnef
