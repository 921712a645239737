#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/mapi/imessage.h"
#include "platform/mapi/prop_value.h"
#include "tests/platform/mapi/codec_streams/store_helpers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fernlink::test {

using mapi::codec_streams::test::ScratchStore;

// A desktop root of its own (registry, temporary directory, stores) and a fixed time zone two
// hours east of UTC without daylight saving, so that local times in texts are predictable.
class ConvertTest : public ::testing::Test {
protected:
    ConvertTest();
    ~ConvertTest() override;

    // A new store file in the desktop root.
    ScratchStore& NewStore(std::string_view name);

    // The names of the files left in the desktop root's temporary directory.
    std::vector<std::string> TempFiles() const;

    // Makes the installed Outlook report `major`.`minor`, or removes it (major 0).
    void SetOutlookVersion(int major, int minor) const;

    fl::test::TempDir root_;
    fl::test::ScopedEnv desktop_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
    fl::test::ScopedEnv zone_{"TZ", "<+02>-2"};

private:
    std::vector<std::unique_ptr<ScratchStore>> stores_;
};

// Sets the properties on `object` and fails the test when any is refused.
void Set(mapi::IMAPIProp* object, const mapi::PropValues& values);

// The tag of a named property in `object`'s store, with its type.
mapi::PropTag Named(mapi::IMAPIProp* object, const com::GUID& set, std::int32_t id,
                    mapi::ULONG type);

// One property (PT_ERROR when missing).
mapi::PropValue Prop(mapi::IMAPIProp* object, mapi::PropTag tag);

// The string value of a property; "<missing>" when it is not there.
std::string Text(mapi::IMAPIProp* object, mapi::PropTag tag);

// Adds an attachment by value with a file name and data.
void AddFileAttachment(mapi::IMessage* item, const std::string& name, const mapi::Binary& data);

// The recipients of an item as "type:name <address>" lines, in table order.
std::vector<std::string> RecipientLines(mapi::IMessage* item);

// The attachments of an item: each one's properties (as Describe lists them).
std::string DescribeAttachments(mapi::IMessage* item);

// A UTC FILETIME for the civil time given.
mapi::FILETIME Utc(int year, int month, int day, int hour, int minute, int second = 0);

}  // namespace fernlink::test
