#include <gtest/gtest.h>

#include "platform/mime/message.h"
#include "tests/platform/mime/mime_test_util.h"
#include "tests/support/temp_dir.h"

namespace mime {
namespace {

using fl::test::TempDir;
namespace fs = std::filesystem;

class AttachmentOwnership : public testing::Test {
protected:
    fs::path NewFile(const std::string& name) {
        fs::path path = dir_ / name;
        fl::test::WriteFileBytes(path, "data");
        return path;
    }
    TempDir dir_;
};

TEST_F(AttachmentOwnership, TheMessageDeletesItsFilesWhenDestroyedOrCleared) {
    const fs::path first = NewFile("first");
    const fs::path second = NewFile("second");
    {
        TIdMessage message;
        message.AddAttachment().SetStoredFile(first);
        message.AddText();
        message.AddAttachment().SetStoredFile(second);
        message.Clear();
        EXPECT_FALSE(fs::exists(first));
        EXPECT_FALSE(fs::exists(second));
        EXPECT_TRUE(message.MessageParts.empty());
    }
    const fs::path third = NewFile("third");
    {
        TIdMessage message;
        message.AddAttachment().SetStoredFile(third);
        TIdMessage moved = std::move(message);  // ownership travels with the parts
        EXPECT_TRUE(fs::exists(third));
    }
    EXPECT_FALSE(fs::exists(third));
}

TEST_F(AttachmentOwnership, AHandedOverFileOutlivesTheMessage) {
    const fs::path path = NewFile("kept");
    {
        TIdMessage message;
        TIdAttachment& part = message.AddAttachment();
        part.SetStoredFile(path);
        EXPECT_EQ(part.ReleaseStoredFile(), path);
        EXPECT_EQ(part.StoredPathName(), path);
    }
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(AttachmentOwnership, ReplacingOrDeletingTheStoredFileRemovesTheOwnedOne) {
    const fs::path old = NewFile("old");
    const fs::path replacement = NewFile("new");
    TIdAttachment part;
    part.SetStoredFile(old);
    part.SetStoredFile(replacement);
    EXPECT_FALSE(fs::exists(old));
    part.DeleteStoredFile();
    EXPECT_FALSE(fs::exists(replacement));
    EXPECT_TRUE(part.StoredPathName().empty());
    part.DeleteStoredFile();  // nothing left to delete: no effect
}

}  // namespace
}  // namespace mime
