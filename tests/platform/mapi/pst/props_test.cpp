// GetProps, SetProps, DeleteProps and GetPropList behave alike on every kind of object.

#include <algorithm>
#include <functional>

#include "platform/mapi/iattach.h"
#include "tests/platform/mapi/pst/store_fixture.h"

namespace mapi::pst::test {
namespace {

// A long-typed tag that no test ever sets, so every read of it should report MAPI_E_NOT_FOUND.
constexpr PropTag PR_MISSING = PROP_TAG(PT_LONG, 0x6666);

// One parameter of the suite: a display name for test output and a factory that builds a new
// object of that kind for each test.
struct Kind {
    const char* name;
    // Makes an object of the kind, open for writing; the fixture keeps whatever must stay alive.
    std::function<com::Ptr<IMAPIProp>(StoreTest&, std::vector<com::Ptr<com::IUnknown>>&)> make;
};

// gtest uses this to print the parameter, so a failure message names the kind.
void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

// Parameterized over kKinds, so each TEST_P below runs once for every object kind.
class PropsTest : public StoreTest, public ::testing::WithParamInterface<Kind> {
protected:
    // Calls the current kind's factory; any parent objects it creates go into keep_, which lives
    // as long as the fixture.
    com::Ptr<IMAPIProp> Make() { return GetParam().make(*this, keep_); }
    // Holds references to parent objects (the message behind an attachment, the attachment behind
    // an embedded message) until the fixture is destroyed.
    std::vector<com::Ptr<com::IUnknown>> keep_;
};

// Creates and saves an empty message in the root folder, then opens a new attachment on it; the
// message goes into keep so the attachment's parent stays referenced.
com::Ptr<IMAPIProp> MakeAttachment(StoreTest& t, std::vector<com::Ptr<com::IUnknown>>& keep) {
    auto message = t.MakeMessage(t.Root().get(), {});
    com::Ptr<IAttach> attach;
    ULONG num = 0;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void; on
    // failure attach stays empty and the test's ASSERT_TRUE(object) stops it.
    EXPECT_EQ(message->CreateAttach(nullptr, 0, num, attach), S_OK);
    keep.push_back(message);
    return attach;
}

// Every kind of object the property tests run against; the Store entry hands back the fixture's
// own store, which SetUp opened with the default MDB_WRITE.
const Kind kKinds[] = {
    {"Store", [](StoreTest& t, auto&) -> com::Ptr<IMAPIProp> { return t.store_; }},
    {"Folder",
     [](StoreTest& t, auto&) -> com::Ptr<IMAPIProp> { return t.MakeFolder(t.Root().get(), "F"); }},
    {"Message",
     [](StoreTest& t, auto&) -> com::Ptr<IMAPIProp> { return t.MakeMessage(t.Root().get(), {}); }},
    {"Attachment", MakeAttachment},
    {"EmbeddedMessage",
     [](StoreTest& t, auto& keep) -> com::Ptr<IMAPIProp> {
         // The attachment is kept as well, alongside the outer message that MakeAttachment already
         // kept.
         auto attach = MakeAttachment(t, keep);
         keep.push_back(attach);
         com::Ptr<com::IUnknown> embedded;
         // MAPI_CREATE makes a new embedded message on PR_ATTACH_DATA_OBJ and MAPI_MODIFY opens it
         // writable; it arrives as IUnknown and is narrowed to IMAPIProp below.
         EXPECT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0,
                                        MAPI_CREATE | MAPI_MODIFY, embedded),
                   S_OK);
         return embedded.As<IMAPIProp>();
     }},
};

// GetProps must return one value per requested tag in the requested order, with an error value in
// the slot of each absent tag, and MAPI_W_ERRORS_RETURNED only when some slot is an error.
TEST_P(PropsTest, GetPropsReturnsOneValuePerTagWithErrorsForMissingOnes) {
    auto object = Make();
    ASSERT_TRUE(object);
    ASSERT_EQ(
        object->SetProps({String8Prop(PR_SUBJECT, "Hello"), LongProp(PR_IMPORTANCE, 2)}, nullptr),
        S_OK);

    // Set and absent tags are interleaved so positions are checked too: slots 1 and 3 must be the
    // errors.
    PropTagArray tags{PR_SUBJECT, PR_MISSING, PR_IMPORTANCE, PR_BODY};
    PropValues values;
    ASSERT_EQ(object->GetProps(&tags, 0, values), MAPI_W_ERRORS_RETURNED);
    PropValues expected{String8Prop(PR_SUBJECT, "Hello"), ErrorValue(PR_MISSING, MAPI_E_NOT_FOUND),
                        LongProp(PR_IMPORTANCE, 2), ErrorValue(PR_BODY, MAPI_E_NOT_FOUND)};
    EXPECT_EQ(values, expected);

    // The same two present tags in reverse order: S_OK, and the values follow the new order.
    tags = {PR_IMPORTANCE, PR_SUBJECT};
    ASSERT_EQ(object->GetProps(&tags, 0, values), S_OK);
    EXPECT_EQ(values, (PropValues{LongProp(PR_IMPORTANCE, 2), String8Prop(PR_SUBJECT, "Hello")}));

    PropValue one;
    EXPECT_EQ(HrGetOneProp(object.get(), PR_MISSING, one), MAPI_E_NOT_FOUND);
    // An empty tag list is rejected as invalid, unlike a null list, which asks for every property.
    tags.clear();
    EXPECT_EQ(object->GetProps(&tags, 0, values), MAPI_E_INVALID_PARAMETER);
}

TEST_P(PropsTest, StringsComeBackInTheFormAskedFor) {
    auto object = Make();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetProps(
                  {String8Prop(PR_SUBJECT, "Caf\xE9"), UnicodeProp(PR_BODY_W, u"\u20AC \u4E2D")},
                  nullptr),
              S_OK);
    // PT_UNSPECIFIED leaves the string form to the flags: 8-bit without MAPI_UNICODE, UTF-16 with
    // it, as the two reads below expect.
    PropTagArray tags{PR_SUBJECT_W, PR_BODY, CHANGE_PROP_TYPE(PR_SUBJECT, PT_UNSPECIFIED)};
    PropValues values;
    ASSERT_EQ(object->GetProps(&tags, 0, values), S_OK);
    EXPECT_EQ(values[0], UnicodeProp(PR_SUBJECT_W, u"Caf\u00E9"));
    // The body was stored as UTF-16 and is asked for as 8-bit, so it is converted down; the
    // expected bytes fix the exact result of that conversion.
    EXPECT_EQ(values[1], String8Prop(PR_BODY, "\x80 ?"));
    EXPECT_EQ(values[2], String8Prop(PR_SUBJECT, "Caf\xE9"));
    ASSERT_EQ(object->GetProps(&tags, MAPI_UNICODE, values), S_OK);
    EXPECT_EQ(values[2], UnicodeProp(PR_SUBJECT_W, u"Caf\u00E9"));

    // Without a tag list every property comes, strings in the form the flags ask for.
    ASSERT_EQ(object->GetProps(nullptr, MAPI_UNICODE, values), S_OK);
    EXPECT_NE(FindProp(values, PR_BODY_W), nullptr);
    EXPECT_NE(FindProp(values, PR_SUBJECT_W), nullptr);
    // With flags 0 the list names the 8-bit tag PR_BODY although the body was stored as PR_BODY_W,
    // and it includes computed properties such as PR_OBJECT_TYPE.
    PropTagArray list;
    ASSERT_EQ(object->GetPropList(0, list), S_OK);
    EXPECT_NE(std::find(list.begin(), list.end(), PR_BODY), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), PR_OBJECT_TYPE), list.end());
}

TEST_P(PropsTest, SetPropsReportsWhatItCannotSet) {
    auto object = Make();
    ASSERT_TRUE(object);
    PropProblems problems;
    // One call with a computed tag, a long tag given a string, an error value and a plain string;
    // it still returns S_OK and reports problems separately.
    ASSERT_EQ(object->SetProps(
                  {LongProp(PR_OBJECT_TYPE, 9), PropValue{PR_IMPORTANCE, std::string("wrong")},
                   ErrorValue(PR_COMMENT, MAPI_E_NOT_FOUND), String8Prop(PR_COMMENT, "kept")},
                  &problems),
              S_OK);
    // Each problem carries the index of its value in the input, so 0 and 1 are the first two; the
    // error value at index 2 is skipped without a problem and does not stop the PR_COMMENT after
    // it.
    EXPECT_EQ(problems, (PropProblems{{0, PR_OBJECT_TYPE, MAPI_E_COMPUTED},
                                      {1, PR_IMPORTANCE, MAPI_E_INVALID_TYPE}}));
    EXPECT_EQ(Prop(object.get(), PR_COMMENT), String8Prop(PR_COMMENT, "kept"));
    // A single-property set of a computed tag returns the problem's code as the call's result.
    EXPECT_EQ(HrSetOneProp(object.get(), LongProp(PR_OBJECT_TYPE, 1)), MAPI_E_COMPUTED);

    // Deleting an absent tag is a problem, not a failure; index 1 is its place in the tag list.
    ASSERT_EQ(object->DeleteProps({PR_COMMENT, PR_MISSING}, &problems), S_OK);
    EXPECT_EQ(problems, (PropProblems{{1, PR_MISSING, MAPI_E_NOT_FOUND}}));
    EXPECT_EQ(Prop(object.get(), PR_COMMENT), ErrorValue(PR_COMMENT, MAPI_E_NOT_FOUND));
}

TEST_P(PropsTest, StreamsOnPropertiesReadAndWriteTheValue) {
    auto object = Make();
    ASSERT_TRUE(object);
    com::Ptr<com::IUnknown> unknown;
    // Without MAPI_CREATE an absent property cannot be opened as a stream.
    EXPECT_EQ(object->OpenProperty(PR_BODY, com::IID_IStream, 0, 0, unknown), MAPI_E_NOT_FOUND);
    ASSERT_EQ(
        object->OpenProperty(PR_BODY, com::IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, unknown),
        S_OK);
    auto stream = unknown.As<com::IStream>();
    ASSERT_TRUE(stream);
    // 18 bytes: eight for each line plus the CR LF between them.
    ASSERT_EQ(stream->Write("line one\r\nline two", 18, nullptr), S_OK);
    // Written data stays in the stream until Commit, so the property still reads as absent.
    EXPECT_EQ(Prop(object.get(), PR_BODY), ErrorValue(PR_BODY, MAPI_E_NOT_FOUND));
    ASSERT_EQ(stream->Commit(0), S_OK);
    // The 8-bit bytes written through the PR_BODY stream read back as UTF-16 text through
    // PR_BODY_W.
    EXPECT_EQ(Prop(object.get(), PR_BODY_W), UnicodeProp(PR_BODY_W, u"line one\r\nline two"));

    // Flags 0 opens the stream read-only, which is why the Write below is refused.
    ASSERT_EQ(object->OpenProperty(PR_BODY_W, com::IID_IStream, 0, 0, unknown), S_OK);
    stream = unknown.As<com::IStream>();
    com::STATSTG stat;
    // Stat reports the stored size: the 18 characters committed above take 36 bytes as UTF-16.
    ASSERT_EQ(stream->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.cbSize, 36u);  // UTF-16LE, no terminator
    EXPECT_EQ(stream->Write("x", 1, nullptr), com::STG_E_ACCESSDENIED);
    // A long property cannot be opened as a stream.
    EXPECT_EQ(object->OpenProperty(PR_IMPORTANCE, com::IID_IStream, 0, 0, unknown),
              MAPI_E_NO_SUPPORT);
}

// Values above the provider's limit come back as MAPI_E_NOT_ENOUGH_MEMORY in their slot, from a
// tag list and from GetProps of everything; a stream still reads them whole.
TEST_P(PropsTest, LargeValuesAreReadThroughStreamsOnly) {
    auto object = Make();
    ASSERT_TRUE(object);
    // The limit counts bytes of the value as it would be returned, so the UTF-16 cases use limit /
    // 2 characters.
    constexpr std::size_t limit = kGetPropsValueLimit;
    struct Case {
        const char* name;
        PropValue stored;
        PropTag asked;
        bool fits;
    };
    const Case cases[] = {
        {"8-bit at the limit", String8Prop(PR_BODY, std::string(limit, 'a')), PR_BODY, true},
        {"8-bit above", String8Prop(PR_BODY, std::string(limit + 1, 'a')), PR_BODY, false},
        {"UTF-16 at the limit", UnicodeProp(PR_BODY_W, std::u16string(limit / 2, u'a')), PR_BODY_W,
         true},
        {"UTF-16 above", UnicodeProp(PR_BODY_W, std::u16string(limit / 2 + 1, u'a')), PR_BODY_W,
         false},
        // The limit is on what would be returned: 8-bit text asked for as UTF-16 doubles.
        {"8-bit asked as UTF-16", String8Prop(PR_BODY, std::string(limit / 2 + 1, 'a')), PR_BODY_W,
         false},
        {"binary at the limit", BinaryProp(PR_RTF_COMPRESSED, Binary(limit, 7)), PR_RTF_COMPRESSED,
         true},
        {"binary above", BinaryProp(PR_RTF_COMPRESSED, Binary(limit + 1, 7)), PR_RTF_COMPRESSED,
         false},
    };
    // All cases run on the one object; each stores its value first, replacing what an earlier case
    // left in the same property.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(HrSetOneProp(object.get(), c.stored), S_OK);
        // PR_DISPLAY_NAME_W adds a second slot, so the size check shows that an oversized value
        // neither drops nor shifts slots.
        const PropTagArray tags{c.asked, PR_DISPLAY_NAME_W};
        PropValues values;
        const HRESULT hr = object->GetProps(&tags, 0, values);
        ASSERT_EQ(values.size(), 2u);
        // Only the tag is checked here, not hr, which also depends on the PR_DISPLAY_NAME_W slot.
        if (c.fits) {
            EXPECT_EQ(values[0].tag, c.asked);
        } else {
            EXPECT_EQ(values[0], ErrorValue(c.asked, MAPI_E_NOT_ENOUGH_MEMORY));
            EXPECT_EQ(hr, MAPI_W_ERRORS_RETURNED);
        }
        PropValues all;
        // MAPI_UNICODE only for the UTF-16 cases, so strings come back in the asked form;
        // Succeeded also accepts the MAPI_W_ERRORS_RETURNED warning.
        ASSERT_TRUE(com::Succeeded(
            object->GetProps(nullptr, c.asked == PR_BODY_W ? MAPI_UNICODE : 0, all)));
        // Matched on property id alone, since the type part of the returned tag may differ from
        // c.asked.
        const auto it = std::find_if(all.begin(), all.end(), [&](const PropValue& v) {
            return PROP_ID(v.tag) == PROP_ID(c.asked);
        });
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->IsError(), !c.fits);
        EXPECT_EQ(it->Error(), c.fits ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY);

        com::Ptr<com::IUnknown> unknown;
        // A read-only stream on the same tag must open and report the whole size, above the limit
        // too.
        ASSERT_EQ(object->OpenProperty(c.asked, com::IID_IStream, 0, 0, unknown), S_OK);
        com::STATSTG stat;
        ASSERT_EQ(unknown.As<com::IStream>()->Stat(&stat, 0), S_OK);
        // Element count of the stored value: characters for strings, bytes for Binary, 0 for a
        // type without size().
        const std::size_t chars = std::visit(
            [](const auto& v) -> std::size_t {
                if constexpr (requires { v.size(); }) return v.size();
                return 0;
            },
            c.stored.value);
        // Bytes expected: two per character when the asked tag is UTF-16, so the 8-bit case of
        // limit / 2 + 1 characters gives limit + 2 bytes.
        EXPECT_EQ(stat.cbSize, PROP_TYPE(c.asked) == PT_UNICODE ? chars * 2 : chars);
    }
}

// Names each instantiation after its kind, as in
// Objects/PropsTest.StringsComeBackInTheFormAskedFor/Folder.
INSTANTIATE_TEST_SUITE_P(Objects, PropsTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ObjectsOpenedForReadingRefuseChanges) {
    auto folder = MakeFolder(Root().get(), "F");
    auto message = MakeMessage(folder.get(), {String8Prop(PR_SUBJECT, "s")});
    Binary folder_id = EntryId(folder.get());
    Binary message_id = EntryId(message.get());

    // Flags 0 opens both objects read-only, unlike Open's default MAPI_BEST_ACCESS.
    auto read_folder = Open<IMAPIFolder>(store_.get(), folder_id, 0);
    auto read_message = Open<IMessage>(store_.get(), message_id, 0);
    ASSERT_TRUE(read_folder && read_message);
    EXPECT_EQ(HrSetOneProp(read_folder.get(), String8Prop(PR_COMMENT, "c")), MAPI_E_NO_ACCESS);
    EXPECT_EQ(HrSetOneProp(read_message.get(), String8Prop(PR_COMMENT, "c")), MAPI_E_NO_ACCESS);
    EXPECT_EQ(read_message->SaveChanges(0), MAPI_E_NO_ACCESS);
    com::Ptr<IMessage> created;
    EXPECT_EQ(read_folder->CreateMessage(nullptr, 0, created), MAPI_E_NO_ACCESS);
    // Reading still works on the read-only message.
    EXPECT_EQ(Prop(read_message.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, "s"));

    // A store opened without MDB_WRITE gives read-only objects even to MAPI_BEST_ACCESS, and
    // refuses MAPI_MODIFY outright.
    auto read_store = OpenAt(path_, 0);
    auto best = Open<IMessage>(read_store.get(), message_id, MAPI_BEST_ACCESS);
    ASSERT_TRUE(best);
    EXPECT_EQ(HrSetOneProp(best.get(), String8Prop(PR_COMMENT, "c")), MAPI_E_NO_ACCESS);
    HRESULT hr = S_OK;
    // Open returns an empty pointer here and passes OpenEntry's result out through hr.
    EXPECT_FALSE(Open<IMessage>(read_store.get(), message_id, MAPI_MODIFY, &hr));
    EXPECT_EQ(hr, MAPI_E_NO_ACCESS);
    EXPECT_EQ(HrSetOneProp(read_store.get(), String8Prop(PR_COMMENT, "c")), MAPI_E_NO_ACCESS);
}

}  // namespace
}  // namespace mapi::pst::test
