/*
 * Gives each conversion test its own desktop root, time zone and scratch stores, plus helpers that
 * wrap MAPI property, recipient and attachment calls in gtest assertions, so a refused call fails
 * the current test instead of coming back as a result. The fixture owns every store it opens and
 * drops them in its destructor. Utc turns a civil UTC time into a FILETIME for time properties.
 */
#include "tests/fernlink/convert/convert_test_env.h"

#include <chrono>
#include <ctime>

#include "fernlink/store/uUtilsOutlookVersion.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/win/file_version.h"
#include "platform/win/known_folders.h"
#include "platform/win/registry.h"

namespace fernlink::test {

ConvertTest::ConvertTest() {
    // Members are built before the constructor body, so zone_ has already set TZ; tzset makes the
    // C library's local time follow that fixed zone from here on.
    tzset();
}

ConvertTest::~ConvertTest() {
    // Destroys every store in the destructor body, before any member such as root_ or the
    // environment overrides is torn down.
    stores_.clear();
    tzset();
}

ScratchStore& ConvertTest::NewStore(std::string_view name) {
    // The unique_ptr keeps the returned reference valid while stores_ grows; the file is
    // "<name>.pst" directly under the root.
    stores_.push_back(std::make_unique<ScratchStore>(root_.path() / (std::string(name) + ".pst")));
    return *stores_.back();
}

std::vector<std::string> ConvertTest::TempFiles() const {
    std::vector<std::string> names;
    // Asks the host for its Temp folder, which the redirected desktop root places inside the
    // test's own root; only bare file names are collected, in iteration order.
    const std::filesystem::path dir = win::GetKnownFolder(win::KnownFolder::Temp);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

void ConvertTest::SetOutlookVersion(int major, int minor) const {
    auto key =
        win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kOutlookAppPathKey, win::KEY_ALL_ACCESS);
    // An ASSERT here returns only from this function, not from the calling test.
    ASSERT_TRUE(key.ok());
    if (major == 0) {
        (void)key.value().DeleteValue("");
        return;
    }
    const std::filesystem::path exe = root_.path() / "Office" / "OUTLOOK.EXE";
    ASSERT_TRUE(win::WriteFileVersionStamp(
        exe, win::FileVersion::FromParts(static_cast<std::uint16_t>(major),
                                         static_cast<std::uint16_t>(minor), 0, 1)));
    ASSERT_EQ(key.value().SetString("", exe.string()), win::ERROR_SUCCESS);
}

void Set(mapi::IMAPIProp* object, const mapi::PropValues& values) {
    mapi::PropProblems problems;
    ASSERT_EQ(object->SetProps(values, &problems), mapi::S_OK);
    // gtest evaluates the streamed text only on failure, so problems.front() is read only when the
    // list is not empty; its index selects the refused value.
    ASSERT_TRUE(problems.empty()) << mapi::ToString(values[problems.front().index]);
}

mapi::PropTag Named(mapi::IMAPIProp* object, const com::GUID& set, std::int32_t id,
                    mapi::ULONG type) {
    mapi::PropTagArray tags;
    EXPECT_EQ(object->GetIDsFromNames({mapi::NamedId(set, id)}, mapi::MAPI_CREATE, tags),
              mapi::S_OK);
    // The tag returned for the name is given the requested type; at() throws if no tag came back.
    return mapi::CHANGE_PROP_TYPE(tags.at(0), type);
}

mapi::PropValue Prop(mapi::IMAPIProp* object, mapi::PropTag tag) {
    return mapi::codec_streams::test::Prop(object, tag);
}

std::string Text(mapi::IMAPIProp* object, mapi::PropTag tag) {
    const mapi::PropValue value = Prop(object, tag);
    const auto* text = value.As<std::string>();
    // Any value that is not a string8, PT_ERROR included, shows as "<missing>".
    return text ? *text : "<missing>";
}

void AddFileAttachment(mapi::IMessage* item, const std::string& name, const mapi::Binary& data) {
    mapi::ULONG number = 0;
    com::Ptr<mapi::IAttach> attach;
    ASSERT_EQ(item->CreateAttach(nullptr, 0, number, attach), mapi::S_OK);
    Set(attach.get(), {mapi::LongProp(mapi::PR_ATTACH_METHOD, mapi::ATTACH_BY_VALUE),
                       mapi::String8Prop(mapi::PR_ATTACH_LONG_FILENAME, name),
                       mapi::String8Prop(mapi::PR_DISPLAY_NAME, name),
                       mapi::BinaryProp(mapi::PR_ATTACH_DATA_BIN, data)});
    ASSERT_EQ(attach->SaveChanges(0), mapi::S_OK);
}

std::vector<std::string> RecipientLines(mapi::IMessage* item) {
    com::Ptr<mapi::IMAPITable> table;
    EXPECT_EQ(item->GetRecipientTable(0, table), mapi::S_OK);
    const mapi::PropTagArray columns{mapi::PR_RECIPIENT_TYPE, mapi::PR_DISPLAY_NAME,
                                     mapi::PR_EMAIL_ADDRESS};
    mapi::RowSet rows;
    EXPECT_EQ(mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), mapi::S_OK);
    std::vector<std::string> lines;
    for (const mapi::Row& row : rows) {
        const auto* type = row[0].As<std::int32_t>();
        const auto* name = row[1].As<std::string>();
        const auto* address = row[2].As<std::string>();
        // Missing columns show as -1 or "?", e.g. a To row without an address gives "1:Ann <?>".
        lines.push_back(std::to_string(type ? *type : -1) + ":" + (name ? *name : "?") + " <" +
                        (address ? *address : "?") + ">");
    }
    return lines;
}

std::string DescribeAttachments(mapi::IMessage* item) {
    const std::string all = mapi::codec_streams::test::Describe(item);
    const std::size_t first = all.find("attachment\n");
    // Everything from the first "attachment\n" marker onward; an item without one gives an empty
    // string.
    return first == std::string::npos ? std::string() : all.substr(first);
}

mapi::FILETIME Utc(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_seconds point = sys_days(std::chrono::year(year) / month / day) + hours(hour) +
                              minutes(minute) + seconds(second);
    // Count of 100-nanosecond ticks from 1601-01-01, the FILETIME epoch, to 1970-01-01, the
    // sys_days epoch.
    constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;
    // Seconds become ticks: Utc(1970, 1, 1, 0, 0, 1) gives 10,000,000 plus kUnixEpochTicks.
    return mapi::FILETIME::FromTicks(static_cast<std::uint64_t>(
        point.time_since_epoch().count() * 10'000'000 + kUnixEpochTicks));
}

}  // namespace fernlink::test
