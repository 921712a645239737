// The rules of the folder options page's permission boxes, shared with `fernlink-sync permissions`.

#include <gtest/gtest.h>

#include "fernlink/imap/uObjectsRightsRules.h"

namespace fernlink {
namespace {

TEST(RightsRules, TickingOrClearingABox) {
    struct Case {
        const char* before;  // the boxes' letters
        char box;
        bool ticked;
        const char* after;
    };
    const Case cases[] = {
        // Reading needs the folder visible; adding and deleting need reading.
        {"", 'r', true, "lr"},
        {"", 'i', true, "lri"},
        {"", 'd', true, "lrd"},
        {"c", 'i', true, "lric"},
        // Clearing Read items takes Add and Delete items along, not the rest.
        {"lridca", 'r', false, "lca"},
        // Clearing Folder visible clears Read, Add and Delete items, keeps Create and Administer.
        {"lridca", 'l', false, "ca"},
        // Clearing Add or Delete items leaves reading alone.
        {"lrid", 'i', false, "lrd"},
        {"lrid", 'd', false, "lri"},
        // Create subfolders and Administer bring nothing along either way.
        {"", 'c', true, "c"},
        {"", 'a', true, "a"},
        {"lrca", 'a', false, "lrc"},
        // Ticking Folder visible alone ticks nothing else.
        {"", 'l', true, "l"},
        // Only box rights come back: s, w and p are not the boxes' business.
        {"lrswp", 'c', true, "lrc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + (c.ticked ? " +" : " -") + c.box);
        const TIMAPRights result =
            TickRightsBox(ParseRights(c.before), ParseRights(std::string(1, c.box)), c.ticked);
        EXPECT_EQ(FormatRights(result), c.after);
    }
}

TEST(RightsRules, EditsKeepTheHiddenRightsAndSendingAddsSeenAndWrite) {
    // An edit keeps s, w and p and takes the rest from the boxes.
    EXPECT_EQ(FormatRights(MergeBoxRights(ParseRights("lrswipcda"), ParseRights("lr"))), "lrswp");
    EXPECT_EQ(FormatRights(MergeBoxRights(ParseRights("p"), ParseRights("lri"))), "lrip");

    struct Case {
        const char* rights;
        const char* sent;
    };
    for (const Case& c : {Case{"lri", "lrswi"}, Case{"lrd", "lrswd"}, Case{"lr", "lr"},
                          Case{"", ""}, Case{"lrca", "lrca"}, Case{"lrswida", "lrswida"}}) {
        SCOPED_TRACE(c.rights);
        EXPECT_EQ(FormatRights(RightsToSend(ParseRights(c.rights))), c.sent);
    }
}

TEST(RightsRules, GrantedAtOnceAsThePageGrantsThem) {
    struct Case {
        const char* given;
        const char* granted;
    };
    for (const Case& c :
         {Case{"i", "lrswi"}, Case{"lrid", "lrswid"}, Case{"r", "lr"}, Case{"d", "lrswd"},
          Case{"p", "p"}, Case{"lrswipcda", "lrswipcda"}, Case{"", ""}, Case{"ca", "ca"}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(FormatRights(GrantedRights(ParseRights(c.given))), c.granted);
    }
}

}  // namespace
}  // namespace fernlink
