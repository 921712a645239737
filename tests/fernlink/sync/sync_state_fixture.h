#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fernlink::test {

using Bytes = std::vector<std::uint8_t>;

// A personal-folders store with the default folder layout, in a desktop root of its own.
class SyncStateTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Closes every reference the fixture holds and opens the store file again, so that what a
    // test reads afterwards is what was saved.
    void Reopen();

    // A new folder below the IPM subtree; without a class it has no PR_CONTAINER_CLASS.
    com::Ptr<mapi::IMAPIFolder> MakeFolder(std::string_view name,
                                           std::optional<std::string> folderClass);
    com::Ptr<mapi::IMAPIFolder> OpenFolder(const std::string& entryId);
    com::Ptr<mapi::IMAPIFolder> Subtree();

    // The message classes of the folder's associated messages.
    static std::vector<std::string> HiddenClasses(mapi::IMAPIFolder* folder);
    // A saved associated message of the given class.
    static com::Ptr<mapi::IMessage> MakeHiddenMessage(mapi::IMAPIFolder* folder,
                                                      std::string_view messageClass);
    // The sync log stream bytes of the message's first attachment; nullopt without attachment.
    static std::optional<Bytes> StreamBytes(mapi::IMessage* message);
    // Gives the message an attachment holding `bytes` as its log stream and saves it.
    static void PutStreamBytes(mapi::IMessage* message, const Bytes& bytes);
    static std::string EntryIdOf(mapi::IMAPIProp* object);

    fl::test::TempDir root_;
    fl::test::ScopedEnv desktop_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
    com::Ptr<mapi::IMsgStore> store_;
};

}  // namespace fernlink::test
