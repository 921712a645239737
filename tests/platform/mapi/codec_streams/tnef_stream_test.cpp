// OpenTnefStreamEx on store messages: what one message writes, another reads back, across
// stores, with the selections callers make, and damaged streams refused before anything changes.
#include "platform/mapi/codec_streams/tnef_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/file_stream.h"
#include "platform/com/memory_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/tags.h"
#include "platform/mapi/tnef/reader.h"
#include "platform/mapi/tnef/tags.h"
#include "platform/mapi/tnef/writer.h"
#include "tests/platform/mapi/codec_streams/store_helpers.h"
#include "tests/support/temp_dir.h"

namespace mapi::codec_streams::test {
namespace {

// What the downloading side leaves out (the caller sets them from the server's state).
const PropTagArray kDownloadExclusions = {PR_MESSAGE_FLAGS, PR_ICON_INDEX, PR_LAST_VERB_EXECUTED,
                                          PR_FLAG_STATUS};

Binary Pattern(std::size_t size, std::uint8_t seed) {
    Binary b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 131 + seed);
    return b;
}

PropTag Named(IMAPIProp* object, const MAPINAMEID& name, ULONG type) {
    PropTagArray tags;
    EXPECT_EQ(object->GetIDsFromNames({name}, MAPI_CREATE, tags), S_OK);
    return tags.empty() ? PR_NULL : CHANGE_PROP_TYPE(tags[0], type);
}

void Set(IMAPIProp* object, const PropValues& values) {
    PropProblems problems;
    ASSERT_EQ(object->SetProps(values, &problems), S_OK);
    EXPECT_TRUE(problems.empty()) << ToString(values[problems.front().index]);
}

com::Ptr<IAttach> AddFile(IMessage* message, const std::string& name, Binary data) {
    ULONG num = 0;
    com::Ptr<IAttach> attach;
    EXPECT_EQ(message->CreateAttach(nullptr, 0, num, attach), S_OK);
    Set(attach.get(),
        {LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE), String8Prop(PR_ATTACH_FILENAME, name),
         String8Prop(PR_ATTACH_LONG_FILENAME, name), String8Prop(PR_DISPLAY_NAME, name),
         String8Prop(PR_ATTACH_MIME_TAG, "application/octet-stream"),
         LongProp(PR_RENDERING_POSITION, -1), BinaryProp(PR_ATTACH_DATA_BIN, std::move(data))});
    EXPECT_EQ(attach->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    return attach;
}

// A message with a property of every type the store keeps, multi-valued ones, named properties of
// both kinds, long binaries, attachments by value (one empty) and an attachment holding a message
// that holds an attachment. Saved once.
void FillRichMessage(IMessage* m) {
    const FILETIME when = FILETIME::FromTicks(127104156000000000);
    Set(m, {
               String8Prop(PR_MESSAGE_CLASS, "IPM.Appointment"),
               String8Prop(PR_SUBJECT, "Planning \xE9t\xE9"),
               UnicodeProp(CHANGE_PROP_TYPE(PR_NORMALIZED_SUBJECT, PT_UNICODE),
                           u"Planning \u00e9t\u00e9 \u20ac \u0416"),
               LongProp(PR_IMPORTANCE, 2),
               LongProp(PR_MESSAGE_FLAGS, MSGFLAG_UNSENT),
               LongProp(PR_ICON_INDEX, 1026),
               ShortProp(PROP_TAG(PT_SHORT, 0x6001), -2),
               {PROP_TAG(PT_FLOAT, 0x6002), 1.5f},
               DoubleProp(PROP_TAG(PT_DOUBLE, 0x6003), 3.25),
               I8Prop(PROP_TAG(PT_CURRENCY, 0x6004), 1234567),
               DoubleProp(PROP_TAG(PT_APPTIME, 0x6005), 40000.5),
               BoolProp(PROP_TAG(PT_BOOLEAN, 0x6006), true),
               I8Prop(PROP_TAG(PT_I8, 0x6007), -9000000000),
               TimeProp(PR_CLIENT_SUBMIT_TIME, when),
               GuidProp(PROP_TAG(PT_CLSID, 0x6008), PSETID_Appointment),
               String8Prop(PR_BODY, "line one\r\n.line two\r\n"),
               BinaryProp(PROP_TAG(PT_BINARY, 0x6009), Pattern(1 << 20, 3)),
               BinaryProp(PROP_TAG(PT_BINARY, 0x600A), {}),
               {PROP_TAG(PT_MV_SHORT, 0x6010), std::vector<std::int16_t>{1, -2, 3}},
               {PROP_TAG(PT_MV_LONG, 0x6011), std::vector<std::int32_t>{7, 8}},
               {PROP_TAG(PT_MV_FLOAT, 0x6012), std::vector<float>{0.5f}},
               {PROP_TAG(PT_MV_DOUBLE, 0x6013), std::vector<double>{1.0, -2.0}},
               {PROP_TAG(PT_MV_I8, 0x6014), std::vector<std::int64_t>{1, 2, 3}},
               {PROP_TAG(PT_MV_SYSTIME, 0x6015), std::vector<FILETIME>{when}},
               {PROP_TAG(PT_MV_STRING8, 0x6016), std::vector<std::string>{"a", "", "abc"}},
               {PROP_TAG(PT_MV_UNICODE, 0x6017), std::vector<std::u16string>{u"x", u"\u4e2d"}},
               {PROP_TAG(PT_MV_CLSID, 0x6018), std::vector<com::GUID>{PSETID_Appointment, PS_MAPI}},
               {PROP_TAG(PT_MV_BINARY, 0x6019), std::vector<Binary>{{1, 2, 3}, {}, Pattern(9, 1)}},
               {PROP_TAG(PT_MV_CURRENCY, 0x601A), std::vector<std::int64_t>{-5}},
               {PROP_TAG(PT_MV_APPTIME, 0x601B), std::vector<double>{0.25}},
           });
    Set(m, {
               TimeProp(Named(m, NamedId(PSETID_Appointment, 0x820D), PT_SYSTIME), when),
               BoolProp(Named(m, NamedId(PSETID_Appointment, 0x8223), PT_BOOLEAN), false),
               {Named(m, NamedString(PS_PUBLIC_STRINGS, u"Keywords"), PT_MV_UNICODE),
                std::vector<std::u16string>{u"red", u"blue"}},
               String8Prop(Named(m, NamedString(PS_PUBLIC_STRINGS, u"x-odd"), PT_STRING8), "v"),
           });

    AddFile(m, "report.pdf", Pattern(300000, 1));
    AddFile(m, "empty.bin", {});
    ULONG num = 0;
    com::Ptr<IAttach> holder;
    ASSERT_EQ(m->CreateAttach(nullptr, 0, num, holder), S_OK);
    Set(holder.get(), {LongProp(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG),
                       String8Prop(PR_DISPLAY_NAME, "inner"), LongProp(PR_RENDERING_POSITION, -1)});
    com::Ptr<com::IUnknown> object;
    ASSERT_EQ(holder->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY,
                                   object),
              S_OK);
    auto inner = object.As<IMessage>();
    Set(inner.get(),
        {String8Prop(PR_MESSAGE_CLASS, "IPM.Note"), String8Prop(PR_SUBJECT, "inner"),
         LongProp(PR_MESSAGE_FLAGS, MSGFLAG_READ),
         BoolProp(Named(inner.get(), NamedId(PSETID_Common, 0x8503), PT_BOOLEAN), true)});
    AddFile(inner.get(), "deep.txt", Pattern(33, 9));
    ASSERT_EQ(inner->SaveChanges(0), S_OK);
    ASSERT_EQ(holder->SaveChanges(0), S_OK);
    ASSERT_EQ(m->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
}

class TnefStreamTest : public ::testing::Test {
protected:
    fl::test::TempDir dir_;
    ScratchStore source_{dir_ / "source.pst"};
    ScratchStore target_{dir_ / "target.pst"};
};

TEST_F(TnefStreamTest, AMessageComesBackWholeInAnotherStoreExceptTheExcludedProperties) {
    auto original = source_.NewMessage();
    ASSERT_NO_FATAL_FAILURE(FillRichMessage(original.get()));
    const Binary stream = Encode(original.get());
    ASSERT_FALSE(stream.empty());

    // Named properties must be mapped by name: the target store has other identifiers.
    target_.ShiftNamedIds(5);
    auto copy = target_.NewMessage();
    Set(copy.get(), {LongProp(PR_MESSAGE_FLAGS, MSGFLAG_READ)});
    TnefProblems problems;
    ASSERT_EQ(Decode(stream, copy.get(), TNEF_PROP_EXCLUDE, kDownloadExclusions, &problems), S_OK);
    ASSERT_EQ(copy->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    // Only what the store computes itself is refused.
    for (const TnefProblem& p : problems)
        EXPECT_EQ(p.scode, MAPI_E_COMPUTED) << std::hex << p.tag;

    // Expected: the original with the target's own flags and without the excluded icon.
    Set(original.get(), {LongProp(PR_MESSAGE_FLAGS, MSGFLAG_READ)});
    ASSERT_EQ(original->DeleteProps({PR_ICON_INDEX}, nullptr), S_OK);
    EXPECT_EQ(Describe(target_.Reopen(copy.get()).get()), Describe(original.get()));
}

TEST_F(TnefStreamTest, AFileStreamCarriesTheMessageAsTheConvertersUseIt) {
    auto original = source_.NewMessage();
    ASSERT_NO_FATAL_FAILURE(FillRichMessage(original.get()));
    const auto path = dir_ / "winmail.dat";
    {
        com::Ptr<com::IStream> file;
        ASSERT_EQ(com::OpenFileStream(path, com::FileStreamMode::kCreate, file), S_OK);
        com::Ptr<ITnef> tnef;
        ASSERT_EQ(OpenTnefStreamEx(nullptr, file.get(), "winmail.dat", TNEF_ENCODE | TNEF_BEST_DATA,
                                   original.get(), 0x4242, nullptr, tnef),
                  S_OK);
        const PropTagArray none;
        ASSERT_EQ(tnef->AddProps(TNEF_PROP_EXCLUDE, 0, nullptr, &none), S_OK);
        ASSERT_EQ(tnef->Finish(0, nullptr, nullptr), S_OK);
    }
    com::Ptr<com::IStream> file;
    ASSERT_EQ(com::OpenFileStream(path, com::FileStreamMode::kRead, file), S_OK);
    auto copy = target_.NewMessage();
    com::Ptr<ITnef> tnef;
    ASSERT_EQ(OpenTnefStreamEx(nullptr, file.get(), "winmail.dat", TNEF_DECODE | TNEF_STRICT_DECODE,
                               copy.get(), 0, nullptr, tnef),
              S_OK);
    ASSERT_EQ(tnef->ExtractProps(TNEF_PROP_EXCLUDE, nullptr, nullptr), S_OK);
    std::uint16_t key = 0;
    EXPECT_EQ(tnef->Finish(0, &key, nullptr), S_OK);
    EXPECT_EQ(key, 0x4242);
    ASSERT_EQ(copy->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    EXPECT_EQ(Describe(copy.get()), Describe(original.get()));
}

TEST_F(TnefStreamTest, SelectionsChooseWhatIsWrittenAndWhatIsRead) {
    auto original = source_.NewMessage();
    ASSERT_NO_FATAL_FAILURE(FillRichMessage(original.get()));
    struct Case {
        const char* name;
        ULONG encode_select;
        PropTagArray encode_tags;
        ULONG decode_select;
        PropTagArray decode_tags;
        std::vector<PropTag> present, absent;
        std::size_t attachments;
    };
    const std::vector<Case> cases = {
        {"exclude on writing",
         TNEF_PROP_EXCLUDE,
         {PR_SUBJECT, PR_MESSAGE_ATTACHMENTS},
         TNEF_PROP_EXCLUDE,
         {},
         {PR_BODY, PR_IMPORTANCE},
         {PR_SUBJECT},
         0},
        {"exclude on reading",
         TNEF_PROP_EXCLUDE,
         {},
         TNEF_PROP_EXCLUDE,
         {PR_BODY, PR_MESSAGE_ATTACHMENTS},
         {PR_SUBJECT},
         {PR_BODY},
         0},
        {"include on writing",
         TNEF_PROP_INCLUDE,
         {PR_SUBJECT, PR_MESSAGE_ATTACHMENTS},
         TNEF_PROP_EXCLUDE,
         {},
         {PR_SUBJECT},
         {PR_BODY, PR_IMPORTANCE, PR_MESSAGE_CLASS},
         3},
        {"include on reading",
         TNEF_PROP_EXCLUDE,
         {},
         TNEF_PROP_INCLUDE,
         {PR_IMPORTANCE},
         {PR_IMPORTANCE},
         {PR_SUBJECT, PR_BODY},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Binary stream = Encode(original.get(), c.encode_select, c.encode_tags);
        auto copy = target_.NewMessage();
        ASSERT_EQ(Decode(stream, copy.get(), c.decode_select, c.decode_tags), S_OK);
        for (PropTag tag : c.present)
            EXPECT_EQ(Prop(copy.get(), tag), Prop(original.get(), tag));
        for (PropTag tag : c.absent)
            EXPECT_EQ(Prop(copy.get(), tag), ErrorValue(tag, MAPI_E_NOT_FOUND));
        EXPECT_EQ(Prop(copy.get(), PR_HASATTACH), BoolProp(PR_HASATTACH, c.attachments > 0));
    }
}

// A caller names a named property by the identifier it has in the caller's own store.
TEST_F(TnefStreamTest, NamedPropertiesAreSelectedByTheIdentifiersOfTheirOwnStore) {
    auto original = source_.NewMessage();
    ASSERT_NO_FATAL_FAILURE(FillRichMessage(original.get()));
    const MAPINAMEID odd = NamedString(PS_PUBLIC_STRINGS, u"x-odd");
    const MAPINAMEID keywords = NamedString(PS_PUBLIC_STRINGS, u"Keywords");
    target_.ShiftNamedIds(3);

    auto left_out_on_reading = target_.NewMessage();
    const PropTag odd_in_target = Named(left_out_on_reading.get(), odd, PT_STRING8);
    ASSERT_EQ(Decode(Encode(original.get()), left_out_on_reading.get(), TNEF_PROP_EXCLUDE,
                     {odd_in_target}),
              S_OK);
    EXPECT_EQ(Prop(left_out_on_reading.get(), odd_in_target),
              ErrorValue(odd_in_target, MAPI_E_NOT_FOUND));
    const PropTag keywords_in_target = Named(left_out_on_reading.get(), keywords, PT_MV_UNICODE);
    EXPECT_FALSE(Prop(left_out_on_reading.get(), keywords_in_target).IsError());

    auto left_out_on_writing = target_.NewMessage();
    const PropTag keywords_in_source = Named(original.get(), keywords, PT_MV_UNICODE);
    ASSERT_EQ(Decode(Encode(original.get(), TNEF_PROP_EXCLUDE, {keywords_in_source}),
                     left_out_on_writing.get()),
              S_OK);
    EXPECT_EQ(Prop(left_out_on_writing.get(), keywords_in_target),
              ErrorValue(keywords_in_target, MAPI_E_NOT_FOUND));
    EXPECT_EQ(Prop(left_out_on_writing.get(), odd_in_target), String8Prop(odd_in_target, "v"));
}

// Streams written by others: values the store cannot hold and properties it computes are listed
// as problems, the rest arrives; an OLE object attachment keeps its storage's bytes.
TEST_F(TnefStreamTest, WhatTheStoreCannotHoldIsListedAndTheRestArrives) {
    using tnef::MakeProperty;
    tnef::Message m;
    m.props = {MakeProperty(tnef::PR_SUBJECT, std::string("odd")),
               MakeProperty(0x0FFF0102, tnef::Bytes{1, 2, 3}),  // PR_ENTRYID
               MakeProperty(0x660000FB, tnef::Bytes{9, 9}),     // PT_SERVERID
               MakeProperty(0x66010003, std::int32_t{5})};
    const tnef::Guid iid_storage =
        tnef::Guid::Make(0x0000000B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
    tnef::Attachment ole;
    ole.props = {MakeProperty(tnef::PR_ATTACH_METHOD, tnef::ATTACH_OLE),
                 MakeProperty(tnef::PR_ATTACH_DATA_OBJ,
                              tnef::ObjectValue{iid_storage, {0xD0, 0xCF, 0x11, 0xE0, 7}})};
    m.attachments.push_back(ole);
    auto bytes = tnef::Encode(m);
    ASSERT_TRUE(bytes) << bytes.error().message;

    auto copy = target_.NewMessage();
    TnefProblems problems;
    ASSERT_EQ(Decode(*bytes, copy.get(), TNEF_PROP_EXCLUDE, {}, &problems), S_OK);
    EXPECT_THAT(problems,
                ::testing::UnorderedElementsAre(
                    TnefProblem{0, kTnefAttMAPIProps, 0x0FFF0102, MAPI_E_COMPUTED},
                    TnefProblem{0, kTnefAttMAPIProps, 0x660000FB, MAPI_E_TYPE_NO_SUPPORT}));
    EXPECT_EQ(Prop(copy.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, "odd"));
    EXPECT_EQ(Prop(copy.get(), PROP_TAG(PT_LONG, 0x6601)), LongProp(PROP_TAG(PT_LONG, 0x6601), 5));
    com::Ptr<IAttach> attach;
    ASSERT_EQ(copy->OpenAttach(0, nullptr, 0, attach), S_OK);
    EXPECT_EQ(Prop(attach.get(), PR_ATTACH_DATA_BIN),
              BinaryProp(PR_ATTACH_DATA_BIN, {0xD0, 0xCF, 0x11, 0xE0, 7}));
    EXPECT_EQ(Prop(attach.get(), PR_ATTACH_METHOD), LongProp(PR_ATTACH_METHOD, ATTACH_OLE));
}

TEST_F(TnefStreamTest, ADamagedStreamIsRefusedWithAReasonAndTheMessageStaysAsItWas) {
    auto original = source_.NewMessage();
    ASSERT_NO_FATAL_FAILURE(FillRichMessage(original.get()));
    const Binary good = Encode(original.get());
    Binary bad_checksum = good;
    bad_checksum[good.size() - 3] ^= 0x55;  // inside the last attribute's data
    Binary bad_level = good;
    bad_level[6] = 9;  // the first attribute's level
    const std::vector<std::pair<const char*, Binary>> cases = {
        {"empty", {}},
        {"not TNEF", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"signature only", Binary(good.begin(), good.begin() + 4)},
        {"cut in the middle", Binary(good.begin(), good.begin() + good.size() / 2)},
        {"bad checksum", bad_checksum},
        {"bad level", bad_level},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        auto copy = target_.NewMessage();
        Set(copy.get(), {String8Prop(PR_SUBJECT, "from the headers")});
        const std::string before = Describe(copy.get());
        std::string error;
        EXPECT_EQ(Decode(bytes, copy.get(), TNEF_PROP_EXCLUDE, {}, nullptr, &error),
                  MAPI_E_CORRUPT_DATA);
        EXPECT_TRUE(error.starts_with("The TNEF data cannot be read: ")) << error;
        EXPECT_EQ(Describe(copy.get()), before);
    }
}

TEST_F(TnefStreamTest, CallsThatDoNotFitTheModeOrTheirArgumentsFail) {
    auto message = source_.NewMessage();
    Set(message.get(), {String8Prop(PR_SUBJECT, "s")});
    auto stream = com::CreateMemoryStream();
    com::Ptr<ITnef> tnef;
    EXPECT_EQ(OpenTnefStreamEx(nullptr, nullptr, "winmail.dat", TNEF_ENCODE, message.get(), 0,
                               nullptr, tnef),
              MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(
        OpenTnefStreamEx(nullptr, stream.get(), "", TNEF_ENCODE, message.get(), 0, nullptr, tnef),
        MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat", TNEF_ENCODE | 0x100,
                               message.get(), 0, nullptr, tnef),
              MAPI_E_UNKNOWN_FLAGS);
    EXPECT_FALSE(tnef);

    ASSERT_EQ(OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat", TNEF_ENCODE, message.get(), 7,
                               nullptr, tnef),
              S_OK);
    EXPECT_EQ(tnef->ExtractProps(TNEF_PROP_EXCLUDE, nullptr, nullptr), MAPI_E_NO_SUPPORT);
    EXPECT_EQ(tnef->AddProps(TNEF_PROP_EXCLUDE | TNEF_PROP_INCLUDE, 0, nullptr, nullptr),
              MAPI_E_UNKNOWN_FLAGS);
    EXPECT_EQ(tnef->AddProps(TNEF_PROP_EXCLUDE, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(tnef->Finish(0, nullptr, nullptr), S_OK);
    EXPECT_EQ(tnef->Finish(0, nullptr, nullptr), MAPI_E_CALL_FAILED);
    EXPECT_EQ(tnef->AddProps(TNEF_PROP_EXCLUDE, 0, nullptr, nullptr), MAPI_E_NO_SUPPORT);

    auto written = com::MemoryStreamData(stream.get());
    auto readback = com::CreateMemoryStream(written);
    auto copy = target_.NewMessage();
    ASSERT_EQ(OpenTnefStreamEx(nullptr, readback.get(), "winmail.dat",
                               TNEF_DECODE | TNEF_STRICT_DECODE, copy.get(), 0, nullptr, tnef),
              S_OK);
    EXPECT_EQ(tnef->AddProps(TNEF_PROP_EXCLUDE, 0, nullptr, nullptr), MAPI_E_NO_SUPPORT);
    EXPECT_EQ(tnef->ExtractProps(0, nullptr, nullptr), MAPI_E_UNKNOWN_FLAGS);
    ASSERT_EQ(tnef->ExtractProps(TNEF_PROP_EXCLUDE, nullptr, nullptr), S_OK);
    EXPECT_EQ(Prop(copy.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, "s"));
}

// The stream starts where the caller's stream stands and keeps what lies before it.
TEST_F(TnefStreamTest, StreamsAreWrittenAndReadFromTheirCurrentPosition) {
    auto message = source_.NewMessage();
    Set(message.get(), {String8Prop(PR_SUBJECT, "positioned")});
    auto stream = com::CreateMemoryStream({'A', 'B', 'C'});
    ASSERT_EQ(stream->Seek(0, com::STREAM_SEEK_END, nullptr), S_OK);
    com::Ptr<ITnef> tnef;
    ASSERT_EQ(OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat", TNEF_ENCODE, message.get(), 1,
                               nullptr, tnef),
              S_OK);
    ASSERT_EQ(tnef->AddProps(TNEF_PROP_EXCLUDE, 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(tnef->Finish(0, nullptr, nullptr), S_OK);
    const Binary written = com::MemoryStreamData(stream.get());
    ASSERT_GT(written.size(), 3u);
    EXPECT_EQ(Binary(written.begin(), written.begin() + 3), (Binary{'A', 'B', 'C'}));

    ASSERT_EQ(stream->Seek(3, com::STREAM_SEEK_SET, nullptr), S_OK);
    auto copy = target_.NewMessage();
    ASSERT_EQ(OpenTnefStreamEx(nullptr, stream.get(), "winmail.dat",
                               TNEF_DECODE | TNEF_STRICT_DECODE, copy.get(), 0, nullptr, tnef),
              S_OK);
    ASSERT_EQ(tnef->ExtractProps(TNEF_PROP_EXCLUDE, nullptr, nullptr), S_OK);
    EXPECT_EQ(Prop(copy.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, "positioned"));
}

}  // namespace
}  // namespace mapi::codec_streams::test
