// What a connection derives from its folder list: server names for display paths and whether a
// path is listed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailbox.h"
#include "tests/fernlink/imap/session_fixture.h"

namespace fernlink {
namespace {

TIMAPFolder Folder(std::string name, std::string displayName) {
    TIMAPFolder folder;
    folder.Name = std::move(name);
    folder.DisplayName = std::move(displayName);
    return folder;
}

class FolderList : public ::testing::Test {
protected:
    void SetUp() override {
        box_.Folders = {
            Folder("INBOX", "INBOX"),
            // Spelled by the server in a form the codec would not produce itself.
            Folder("&AEE-dressen", "Adressen"), Folder("&AEE-dressen/Caf&AOk-", "Adressen/Caf\xE9"),
            Folder("Projekte", "Projekte"), Folder("Projekte/2024", "Projekte/2024"),
            Folder("Projekte", "Projekte"),  // a duplicate: the first one found wins
        };
    }

    test::DesktopRoot root_;
    fl::test::TempDir noLibrary_;
    test::SessionScope session_{noLibrary_.path()};
    TIMAPMailbox box_{"127.0.0.1", 143, "alice", "secret", false, ""};
};

TEST_F(FolderList, ServerFolderNameKeepsTheNearestListedAncestor) {
    const std::pair<std::string, std::string> cases[] = {
        {"Adressen", "&AEE-dressen"},
        {"Adressen/Neu", "&AEE-dressen/Neu"},
        {"adressen/caf\xE9/M\xFCller & Co", "&AEE-dressen/Caf&AOk-/M&APw-ller &- Co"},
        {"Projekte/2024/Q1", "Projekte/2024/Q1"},
        {"Projekte/2025", "Projekte/2025"},
        {"Neu\xE9/Sub", "Neu&AOk-/Sub"},                // no ancestor: the whole path encoded
        {"Adressen2/x", "Adressen2/x"},                 // a component matches whole or not at all
        {"ADRESSEN/Caf\xC9", "&AEE-dressen/Caf&AMk-"},  // only ASCII letters fold
        {"", ""},
    };
    for (const auto& [display, server] : cases) {
        SCOPED_TRACE(display);
        EXPECT_EQ(box_.ServerFolderName(display), server);
    }
}

TEST_F(FolderList, ServerFolderNameFollowsTheServersDelimiter) {
    box_.Delimiter = '.';
    box_.Folders = {Folder("&AEE-dressen", "Adressen")};
    EXPECT_EQ(box_.ServerFolderName("Adressen.Caf\xE9"), "&AEE-dressen.Caf&AOk-");
    EXPECT_EQ(box_.ServerFolderName("Adressen/Caf\xE9"), "Adressen/Caf&AOk-");
}

TEST_F(FolderList, FolderExistsForListedPathsAndTheirAncestors) {
    const std::pair<std::string, bool> cases[] = {
        {"Adressen", true},       {"adressen/CAF\xE9", true},      {"Projekte/2024", true},
        {"Projekte/2025", false}, {"Adressen/Caf\xE9/Neu", false}, {"Adr", false},
    };
    for (const auto& [display, exists] : cases) {
        SCOPED_TRACE(display);
        EXPECT_EQ(box_.FolderExists(display), exists);
    }
}

}  // namespace
}  // namespace fernlink
