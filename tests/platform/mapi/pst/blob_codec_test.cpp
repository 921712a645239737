#include "platform/mapi/pst/blob_codec.h"

#include <gtest/gtest.h>

#include "platform/mapi/pst/errors.h"
#include "platform/mapi/tags.h"

namespace mapi::pst {
namespace {

// One property of every stored type.
PropertyBag EveryType() {
    PropertyBag bag;
    bag.Set(ShortProp(PROP_TAG(PT_SHORT, 0x6001), -2));
    bag.Set(LongProp(PROP_TAG(PT_LONG, 0x6002), -70000));
    bag.Set(PropValue{PROP_TAG(PT_FLOAT, 0x6003), 1.25f});
    bag.Set(DoubleProp(PROP_TAG(PT_DOUBLE, 0x6004), 3.5));
    bag.Set(PropValue{PROP_TAG(PT_CURRENCY, 0x6005), std::int64_t{123456}});
    bag.Set(PropValue{PROP_TAG(PT_APPTIME, 0x6006), 40000.5});
    bag.Set(BoolProp(PROP_TAG(PT_BOOLEAN, 0x6007), true));
    bag.Set(I8Prop(PROP_TAG(PT_I8, 0x6008), -1));
    bag.Set(String8Prop(PROP_TAG(PT_STRING8, 0x6009), "caf\xE9"));
    bag.Set(UnicodeProp(PROP_TAG(PT_UNICODE, 0x600A), u"\u4E2D\U0001F600"));
    bag.Set(TimeProp(PROP_TAG(PT_SYSTIME, 0x600B), FILETIME{0x89ABCDEF, 0x01234567}));
    bag.Set(GuidProp(PROP_TAG(PT_CLSID, 0x600C), com::NewGuid()));
    bag.Set(BinaryProp(PROP_TAG(PT_BINARY, 0x600D), Binary(600, 0x5A)));  // a large value
    bag.Set(PropValue{PROP_TAG(PT_MV_SHORT, 0x600E), std::vector<std::int16_t>{1, -1}});
    bag.Set(PropValue{PROP_TAG(PT_MV_LONG, 0x600F), std::vector<std::int32_t>{1, 2, 3}});
    bag.Set(PropValue{PROP_TAG(PT_MV_FLOAT, 0x6010), std::vector<float>{0.5f}});
    bag.Set(PropValue{PROP_TAG(PT_MV_DOUBLE, 0x6011), std::vector<double>{}});
    bag.Set(PropValue{PROP_TAG(PT_MV_CURRENCY, 0x6012), std::vector<std::int64_t>{5}});
    bag.Set(PropValue{PROP_TAG(PT_MV_APPTIME, 0x6013), std::vector<double>{1.0, 2.0}});
    bag.Set(PropValue{PROP_TAG(PT_MV_I8, 0x6014), std::vector<std::int64_t>{-5, 5}});
    bag.Set(PropValue{PROP_TAG(PT_MV_STRING8, 0x6015), std::vector<std::string>{"", "a"}});
    bag.Set(PropValue{PROP_TAG(PT_MV_UNICODE, 0x6016), std::vector<std::u16string>{u"x", u""}});
    bag.Set(PropValue{PROP_TAG(PT_MV_SYSTIME, 0x6017), std::vector<FILETIME>{{1, 2}}});
    bag.Set(PropValue{PROP_TAG(PT_MV_CLSID, 0x6018), std::vector<com::GUID>{com::NewGuid()}});
    bag.Set(PropValue{PROP_TAG(PT_MV_BINARY, 0x6019), std::vector<Binary>{{}, {1}}});
    return bag;
}

MessageData Nested() {
    MessageData inner;
    inner.props = EveryType();
    inner.recipients.push_back({7, EveryType()});
    inner.next_rowid = 8;
    MessageData outer;
    outer.props = EveryType();
    AttachmentData by_value;
    by_value.num = 0;
    by_value.props.Set(BinaryProp(PR_ATTACH_DATA_BIN, Binary(5000, 1)));
    AttachmentData embedded;
    embedded.num = 3;
    embedded.props.Set(LongProp(PR_ATTACH_METHOD, 5));
    embedded.embedded = std::make_shared<const MessageData>(inner);
    outer.attachments = {by_value, embedded};
    outer.next_attach_num = 4;
    return outer;
}

TEST(BlobCodec, EveryTypeRoundTrips) {
    PropertyBag bag = EveryType();
    EXPECT_EQ(DecodePropertyList(EncodePropertyList(bag)), bag);
}

TEST(BlobCodec, MessagesRoundTripWithLargeValuesKeptApart) {
    MessageData message = Nested();
    SplitMessage split = EncodeMessage(message);
    EXPECT_LT(split.props.size(), 1000u);
    EXPECT_EQ(DecodeMessage(split.props, split.content), message);
    EXPECT_EQ(DecodeMessageBody(EncodeMessageBody(message)), message);

    bool in_content = false;
    EXPECT_EQ(FindInPropertyList(split.props, PROP_TAG(PT_LONG, 0x6002), in_content),
              LongProp(PROP_TAG(PT_LONG, 0x6002), -70000));
    EXPECT_FALSE(in_content);
    EXPECT_EQ(FindInPropertyList(split.props, PROP_TAG(PT_BINARY, 0x600D), in_content),
              std::nullopt);
    EXPECT_TRUE(in_content);
    EXPECT_EQ(
        DecodeLargeValues(split.content).Find(PROP_TAG(PT_BINARY, 0x600D))->As<Binary>()->size(),
        600u);
}

TEST(BlobCodec, DamagedRecordsAreRefusedAsCorruptStore) {
    Bytes good = EncodePropertyList(EveryType());
    auto with = [](Bytes bytes, std::size_t at, std::uint8_t value) {
        bytes.at(at) = value;
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"trailing bytes",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }()},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"unknown type", {1, 0, 0, 0, 0x99, 0x00, 0x01, 0x60, 0, 0, 0, 0}},
        {"short of wrong size", {1, 0, 0, 0, 0x02, 0x00, 0x01, 0x60, 3, 0, 0, 0, 1, 2, 3}},
        {"odd UTF-16", {1, 0, 0, 0, 0x1F, 0x00, 0x01, 0x60, 3, 0, 0, 0, 1, 2, 3}},
        {"multi-valued count too big",
         {1, 0, 0, 0, 0x03, 0x10, 0x01, 0x60, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0}},
        {"element size beyond the record (not allocated first)",
         {1, 0, 0, 0, 0x1F, 0x10, 0x01, 0x60, 10, 0, 0, 0, 1, 0, 0, 0, 8, 4, 0, 0xFF, 0xFF, 0xFF}},
        {"property stored twice",
         {2, 0, 0, 0, 0x0B, 0, 1, 0x60, 1, 0, 0, 0, 1, 0x0B, 0, 1, 0x60, 1, 0, 0, 0, 0}},
        {"value size past the end", with(good, 8, 0xFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodePropertyList(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const ProviderError& e) {
            EXPECT_EQ(e.code(), MAPI_E_CORRUPT_STORE);
        }
    }
}

TEST(BlobCodec, EmbeddedMessagesNestOnlySoDeep) {
    MessageData message;
    for (int i = 0; i < 40; ++i) {
        MessageData outer;
        AttachmentData attachment;
        attachment.embedded = std::make_shared<const MessageData>(message);
        outer.attachments.push_back(attachment);
        message = outer;
    }
    EXPECT_THROW(DecodeMessageBody(EncodeMessageBody(message)), ProviderError);
}

}  // namespace
}  // namespace mapi::pst
