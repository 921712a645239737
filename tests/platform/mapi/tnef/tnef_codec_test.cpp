// The TNEF writer and reader together: round trips of every property type, named and
// multi-valued properties, attachments and nested messages; damaged and hostile streams.
#include <gtest/gtest.h>

#include <functional>

#include "platform/mapi/tnef/attribute.h"
#include "platform/mapi/tnef/legacy_date.h"
#include "platform/mapi/tnef/prop_list.h"
#include "platform/mapi/tnef/reader.h"
#include "platform/mapi/tnef/writer.h"
#include "tests/platform/mapi/tnef/sample_message.h"

namespace mapi::tnef {
namespace {

using test::Canonical;
using test::RichMessage;

Bytes EncodeOk(const Message& m, const EncodeOptions& options = {}) {
    auto bytes = Encode(m, options);
    EXPECT_TRUE(bytes) << bytes.error().message;
    return bytes ? *bytes : Bytes{};
}

TEST(TnefRoundTrip, EveryPropertyTypeAttachmentAndNestedMessageComesBack) {
    const Message original = RichMessage();
    const Bytes stream = EncodeOk(original, {.key = 0x1234, .oem_codepage = 1252});
    auto decoded = Decode(stream);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_TRUE(decoded->warnings.empty());
    EXPECT_EQ(decoded->key, 0x1234);
    EXPECT_EQ(decoded->oem_codepage, 1252u);
    EXPECT_EQ(decoded->tnef_version, 0x00010000u);
    EXPECT_EQ(Canonical(decoded->message), Canonical(original));

    // What comes back encodes to the same stream again.
    EXPECT_EQ(EncodeOk(decoded->message, {.key = 0x1234}), stream);
}

TEST(TnefRoundTrip, RecipientRowsAndAnEmptyMessage) {
    Message m;
    m.recipients = {{MakeProperty(PR_DISPLAY_NAME, std::string("Ann")),
                     MakeProperty(0x0C150003, std::int32_t{1})},
                    {MakeProperty(PR_DISPLAY_NAME, std::string("Bob"))}};
    auto decoded = Decode(EncodeOk(m));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->message, m);

    auto empty = Decode(EncodeOk(Message{}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message, Message{});
}

TEST(TnefRoundTrip, LegacyAttributesCarryWhatOlderReadersNeed) {
    const Bytes stream = EncodeOk(RichMessage(10));
    auto raw = ParseAttributes(stream);
    ASSERT_TRUE(raw);
    auto find = [&](std::uint8_t level, std::uint32_t id) -> const RawAttribute* {
        for (const RawAttribute& a : raw->attributes) {
            if (a.level == level && a.id == id) return &a;
        }
        return nullptr;
    };
    ASSERT_TRUE(find(kLevelMessage, attMessageClass));
    EXPECT_EQ(std::string(find(kLevelMessage, attMessageClass)->data.begin(),
                          find(kLevelMessage, attMessageClass)->data.end()),
              std::string("IPM.Appointment\0", 16));
    ASSERT_TRUE(find(kLevelMessage, attPriority));
    EXPECT_EQ(find(kLevelMessage, attPriority)->data[0], 1);  // high
    ASSERT_TRUE(find(kLevelAttachment, attAttachTitle));
    ASSERT_TRUE(find(kLevelAttachment, attAttachData));
    EXPECT_EQ(find(kLevelAttachment, attAttachData)->data.size(), 10u);
    // The message attributes come before the first attachment.
    EXPECT_EQ(raw->attributes.front().id, attTnefVersion);
    EXPECT_EQ(raw->attributes[1].id, attOemCodepage);
}

TEST(TnefReader, LegacyAttributesFillOnlyWhatTheMapiPropertiesLack) {
    Bytes stream;
    const auto text = [](std::string s) { return Bytes(s.begin(), s.end() + 1); };
    stream = {0x78, 0x9F, 0x3E, 0x22, 0x01, 0x00};
    AppendAttribute(stream, kLevelMessage, attMessageClass, text("IPM.Microsoft Mail.Note"));
    AppendAttribute(stream, kLevelMessage, attSubject, text("legacy subject"));
    AppendAttribute(stream, kLevelMessage, attDateSent, FileTimeToLegacyDate(127104156000000000));
    AppendAttribute(stream, kLevelMessage, attPriority, Bytes{3, 0});
    auto props = EncodePropList({MakeProperty(PR_SUBJECT, std::string("mapi subject"))});
    ASSERT_TRUE(props);
    AppendAttribute(stream, kLevelMessage, attMAPIProps, *props);
    AppendAttribute(stream, kLevelAttachment, attAttachRenddata,
                    Bytes{1, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    AppendAttribute(stream, kLevelAttachment, attAttachData, Bytes{'h', 'i'});
    AppendAttribute(stream, kLevelAttachment, attAttachTitle, text("HI.TXT"));

    auto decoded = Decode(stream);
    ASSERT_TRUE(decoded) << decoded.error().message;
    const Message& m = decoded->message;
    EXPECT_EQ(std::get<std::string>(FindProperty(m.props, PropId(PR_SUBJECT))->value),
              "mapi subject");
    EXPECT_EQ(std::get<std::string>(FindProperty(m.props, PropId(PR_MESSAGE_CLASS))->value),
              "IPM.Note");
    EXPECT_EQ(std::get<std::int64_t>(FindProperty(m.props, PropId(PR_CLIENT_SUBMIT_TIME))->value),
              127104156000000000);
    EXPECT_EQ(std::get<std::int32_t>(FindProperty(m.props, PropId(PR_IMPORTANCE))->value), 0);
    ASSERT_EQ(m.attachments.size(), 1u);
    const auto& att = m.attachments[0].props;
    EXPECT_EQ(std::get<Bytes>(FindProperty(att, PropId(PR_ATTACH_DATA_BIN))->value),
              (Bytes{'h', 'i'}));
    EXPECT_EQ(std::get<std::string>(FindProperty(att, PropId(PR_ATTACH_FILENAME))->value),
              "HI.TXT");
    EXPECT_EQ(std::get<std::int32_t>(FindProperty(att, PropId(PR_ATTACH_METHOD))->value),
              ATTACH_BY_VALUE);
    EXPECT_EQ(std::get<std::int32_t>(FindProperty(att, PropId(PR_RENDERING_POSITION))->value), 5);
}

TEST(TnefReader, EveryTruncationFailsCleanly) {
    const Bytes stream = EncodeOk(RichMessage(300));
    // Cutting anywhere inside an attribute is an error; only the cut right after an attribute,
    // or a few bytes into the next, reads as a shorter stream.
    std::size_t failures = 0;
    for (std::size_t size = 0; size < stream.size(); size += (size < 2000 ? 1 : 97)) {
        auto decoded = Decode(std::span(stream).first(size));
        if (!decoded) {
            ++failures;
            EXPECT_FALSE(decoded.error().message.empty());
        }
    }
    EXPECT_GT(failures, 1000u);
}

TEST(TnefReader, DamagedStreamsNameTheProblem) {
    const Bytes good = EncodeOk(RichMessage(64));
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        Errc code;
    };
    const std::vector<Case> cases = {
        {"signature", [](Bytes& b) { b[0] = 0; }, Errc::kBadSignature},
        {"level", [](Bytes& b) { b[6] = 7; }, Errc::kBadLevel},
        {"checksum", [](Bytes& b) { b[6 + 9] ^= 1; }, Errc::kBadChecksum},
        {"length beyond the end", [](Bytes& b) { b[6 + 5 + 3] = 0x7F; }, Errc::kTruncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        c.damage(bytes);
        auto decoded = Decode(bytes);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().code, c.code) << decoded.error().message;
    }

    // With checksums not verified the same damage reads.
    Bytes bytes = good;
    bytes[6 + 9] ^= 1;
    EXPECT_TRUE(Decode(bytes, {.verify_checksums = false}));
}

TEST(TnefReader, HostileCountsAreRefusedBeforeAllocation) {
    struct Case {
        const char* name;
        Bytes list;
    };
    const std::vector<Case> cases = {
        {"property count", {0xFF, 0xFF, 0xFF, 0x7F, 0x03, 0x00, 0x01, 0x00}},
        {"value count", {1, 0, 0, 0, 0x02, 0x01, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"value size", {1, 0, 0, 0, 0x02, 0x01, 0x00, 0x10, 1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF}},
        {"multi-valued count", {1, 0, 0, 0, 0x03, 0x10, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0x3F}},
        {"name length", {1, 0, 0, 0, 0x03, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0,    0,    0,    0,
                         0, 0, 0, 0, 0,    0,    0,    0,    1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"unknown type", {1, 0, 0, 0, 0x99, 0x00, 0x00, 0x10, 0, 0, 0, 0}},
        {"object without interface id",
         {1, 0, 0, 0, 0x0D, 0x00, 0x01, 0x37, 1, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto props = DecodePropList(c.list);
        ASSERT_FALSE(props);
        EXPECT_FALSE(props.error().message.empty());
    }
}

TEST(TnefReader, NestingDepthIsBounded) {
    Message m;
    for (int i = 0; i < 5; ++i) {
        Message outer;
        Attachment a;
        a.props = {MakeProperty(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG)};
        a.embedded = std::move(m);
        outer.attachments.push_back(std::move(a));
        m = std::move(outer);
    }
    const Bytes stream = EncodeOk(m);
    EXPECT_TRUE(Decode(stream, {.max_depth = 5}));
    auto too_deep = Decode(stream, {.max_depth = 4});
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error().code, Errc::kTooDeep);
    EXPECT_FALSE(Encode(m, {.max_depth = 4}));
}

TEST(TnefReader, AnUnreadableEmbeddedMessageIsKeptAsRawData) {
    Message m;
    Attachment a;
    a.props = {MakeProperty(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG),
               MakeProperty(PR_ATTACH_DATA_OBJ, ObjectValue{IID_IMessage, Bytes{1, 2, 3}})};
    m.attachments.push_back(a);
    auto decoded = Decode(EncodeOk(m));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->message, m);
    ASSERT_EQ(decoded->warnings.size(), 1u);
    EXPECT_NE(decoded->warnings[0].find("kept as raw data"), std::string::npos);
}

TEST(TnefWriter, LeavesOutValuesThatAreNotData) {
    Message m;
    m.props = {MakeProperty(0x1085000A, std::int32_t{static_cast<std::int32_t>(0x8004010F)}),
               MakeProperty(PR_SUBJECT, std::string("kept")),
               MakeProperty(0x10880001, std::monostate{})};
    m.attachments.push_back(test::FileAttachment("a.txt", Bytes{}));
    m.attachments[0].props.push_back(MakeProperty(0x1085000A, std::int32_t{5}));
    auto decoded = Decode(EncodeOk(m));
    ASSERT_TRUE(decoded) << decoded.error().message;
    ASSERT_EQ(decoded->message.props.size(), 1u);
    EXPECT_EQ(decoded->message.props[0].tag(), PR_SUBJECT);
    EXPECT_EQ(Canonical(decoded->message).attachments[0],
              Canonical(Message{{}, {}, {test::FileAttachment("a.txt", Bytes{})}}).attachments[0]);
}

TEST(TnefReader, ReadsErrorAndNullValues) {
    // Written by hand: the writer leaves them out, other writers may not.
    const Bytes list = {2,    0,    0,    0,    0x0A, 0x00, 0x85, 0x10, 0x0F, 0x01,
                        0x04, 0x80, 0x01, 0x00, 0x88, 0x10, 0,    0,    0,    0};
    auto props = DecodePropList(list);
    ASSERT_TRUE(props) << props.error().message;
    ASSERT_EQ(props->size(), 2u);
    EXPECT_EQ((*props)[0].value, Value(std::int32_t{static_cast<std::int32_t>(0x8004010F)}));
    EXPECT_EQ((*props)[1].value, Value(std::monostate{}));
}

TEST(TnefWriter, RefusesWhatItCannotWrite) {
    Message wrong_type;
    wrong_type.props = {MakeProperty(PR_SUBJECT, std::int32_t{1})};
    Message nameless;
    nameless.props = {MakeProperty(0x80010003, std::int32_t{1})};
    for (const Message* m : {&wrong_type, &nameless}) {
        auto bytes = Encode(*m);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().code, Errc::kInvalidMessage);
    }
}

TEST(TnefLegacyDate, ConvertsBothWays) {
    // 2003-06-17 15:23:00 UTC, a Tuesday.
    const std::int64_t filetime = (1055863380 + 11644473600) * 10'000'000;
    const Bytes date = FileTimeToLegacyDate(filetime);
    const Bytes expected = {0xD3, 0x07, 6, 0, 17, 0, 15, 0, 23, 0, 0, 0, 2, 0};
    EXPECT_EQ(date, expected);
    EXPECT_EQ(LegacyDateToFileTime(date), filetime);
    EXPECT_EQ(LegacyDateToFileTime(Bytes{0xD3, 0x07, 13, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              std::nullopt);
    // Year 65535 from a hostile file: refused, not an overflowing tick count.
    EXPECT_EQ(LegacyDateToFileTime(Bytes{0xFF, 0xFF, 12, 0, 31, 0, 23, 0, 59, 0, 59, 0, 0, 0}),
              std::nullopt);
}

}  // namespace
}  // namespace mapi::tnef
