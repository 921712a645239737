// What the host reads of a folder home page, where it keeps a folder's page, and the pages a URL
// can name.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/outlook/host/folder_home_page.h"
#include "platform/outlook/host/html_page.h"
#include "platform/outlook/host/script.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace outlook {
namespace {

// Tag and attribute names are read without regard to case, and values may be double-quoted,
// single-quoted or bare. An object inside an HTML comment is skipped, so only two objects are
// counted. A classid of "CLSID:" followed by bare hex gives the same GUID as the braced form. A
// classid in any other scheme, such as "java:Applet", gives an empty Clsid().
TEST(HtmlPageTest, ReadsTitleMarginsAndObjects) {
    const auto page = ParseHtmlPage(
        "<html><head><TITLE>Corvane GroupWare</TITLE></head>\n"
        "<!-- <object classid=\"clsid:commented-out\"> -->\n"
        "<body TopMargin=\"4\" leftmargin=7>\n"
        "<OBJECT ID=\"FolderHomePage\" CLASSID='CLSID:79D6B26B-B81B-4B1B-9B6F-93FA81189225' "
        "width=\"100%\" height=120px></OBJECT>\n"
        "<object id=second classid=\"java:Applet\"/></body></html>");
    EXPECT_EQ(page.title, "Corvane GroupWare");
    EXPECT_EQ(page.topMargin, 4);
    EXPECT_EQ(page.leftMargin, 7);
    ASSERT_EQ(page.objects.size(), 2u);
    EXPECT_EQ(page.objects[0].id, "FolderHomePage");
    EXPECT_EQ(page.objects[0].Clsid(), com::ParseGuid("{79D6B26B-B81B-4B1B-9B6F-93FA81189225}"));
    EXPECT_EQ(page.objects[0].width, "100%");
    EXPECT_EQ(page.objects[0].height, "120px");
    EXPECT_EQ(page.objects[1].id, "second");
    EXPECT_FALSE(page.objects[1].Clsid());
}

// Each broken input keeps only the objects finished before the break. An unclosed tag, quote,
// comment or title drops everything after it. A lone '<' in text is not taken as the start of a
// tag.
TEST(HtmlPageTest, BrokenPagesGiveWhatWasReadBeforeTheBreak) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t objects;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"a tag that does not close", "<object classid=\"clsid:x\"", 0},
        {"an open quote", "<object id=a></object><object classid=\"x>", 1},
        {"an open comment", "<object id=a><!-- <object id=b>", 1},
        {"no title end", "<object id=a><title>never", 1},
        {"a lone bracket", "a < b <object id=a>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseHtmlPage(c.text).objects.size(), c.objects);
    }
    // A run of 100 objects is cut off at kMaxObjects, so the object list stays bounded whatever
    // the page holds.
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "<object id=x>";
    EXPECT_EQ(ParseHtmlPage(many).objects.size(), kMaxObjects);
}

// ObjectLength scales a percentage by the room, so 50% of 640 is 320. Plain or px numbers are
// taken as they are. Anything larger than the room, negative, empty or unreadable gives the whole
// room. A negative room gives 0, even for 100%.
TEST(HtmlPageTest, ObjectLengthsFitTheRoom) {
    struct Case {
        const char* length;
        int room;
        int expected;
    };
    const Case cases[] = {
        {"100%", 640, 640},  {"50%", 640, 320}, {"250%", 640, 640}, {"320", 640, 320},
        {"320px", 640, 320}, {"900", 640, 640}, {"", 640, 640},     {"wide", 640, 640},
        {"-5", 640, 640},    {"100%", -3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(ObjectLength(c.length, c.room), c.expected);
    }
}

// FERNLINK_DESKTOP_ROOT is pointed at a temporary directory before any page is set. A folder with
// no page reads as "". A URL holding a newline is refused. Setting "" clears only that folder's
// page, so the other folder keeps its own.
TEST(FolderHomePageTest, PagesAreKeptPerFolderAndLoadedByUrl) {
    fl::test::TempDir root;
    fl::test::ScopedEnv env("FERNLINK_DESKTOP_ROOT", root.path().string());
    const mapi::Binary inbox{1, 2, 3};
    const mapi::Binary contacts{4, 5};
    EXPECT_EQ(FolderHomePageUrl(inbox), "");
    ASSERT_TRUE(SetFolderHomePageUrl(inbox, "file:///a.html").ok());
    ASSERT_TRUE(SetFolderHomePageUrl(contacts, "file:///b.html").ok());
    EXPECT_EQ(FolderHomePageUrl(inbox), "file:///a.html");
    EXPECT_FALSE(SetFolderHomePageUrl(inbox, "file:///a\nb").ok());
    ASSERT_TRUE(SetFolderHomePageUrl(inbox, "").ok());
    EXPECT_EQ(FolderHomePageUrl(inbox), "");
    EXPECT_EQ(FolderHomePageUrl(contacts), "file:///b.html");

    const auto file = root.path() / "page.html";
    std::ofstream(file) << "<title>x</title>";
    std::string text;
    ASSERT_TRUE(LoadPage("file://" + file.string(), text).ok());
    EXPECT_EQ(text, "<title>x</title>");
    const std::string test = fl::test::BuiltLibrary("libflcom.so").string();
    struct Case {
        std::string url;
        std::string error;  // a part of it
    };
    const Case failing[] = {
        {"http://example.com/", "not a page the host can show"},
        {"file://" + (root.path() / "missing.html").string(), "cannot open"},
        {"res://" + test, "cannot load " + test.substr(0, test.rfind('/'))},
        {"res://" + test + "/", "expected res://<library>/<name>"},
        {"res:///nonexistent/lib.so/PAGE", "cannot load /nonexistent/lib.so"},
        {"res://" + test + "/23/FOLDERHOMEPAGE_HTML", "has no resource FOLDERHOMEPAGE_HTML"},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.url);
        auto status = LoadPage(c.url, text);
        EXPECT_NE(status.error.find(c.error), std::string::npos) << status.error;
        // text still held the file page from before, so this check shows that every failure
        // empties it.
        EXPECT_TRUE(text.empty());
    }
}

// A profile and a store are opened first so that the homepage line gets as far as the folder
// lookup. Each case must fail as a script error: a library that cannot load, a library without
// DllRegisterServer, an unknown switch (only /u is taken), and a folder that is not in the store.
TEST(FolderHomePageTest, RegsvrReportsWhatTheLibraryAnswers) {
    fl::test::TempDir root;
    Host host(root.path());
    ASSERT_TRUE(host.OpenProfile("Outlook").ok());
    ASSERT_TRUE(host.AddStore("Personal Folders").ok());
    const std::string noEntry = fl::test::BuiltLibrary("libflcom.so").string();
    struct Case {
        std::string line;
        std::string error;
    };
    const Case cases[] = {
        {"regsvr /nonexistent/lib.so", "cannot load /nonexistent/lib.so"},
        {"regsvr " + noEntry, noEntry + " has no entry point DllRegisterServer"},
        {"regsvr /x " + noEntry, "usage: regsvr [/u] LIBRARY"},
        {"homepage \"Personal Folders/Nowhere\" file:///a", "no folder Personal Folders/Nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::istringstream in(c.line);
        std::ostringstream out;
        auto error = RunScript(host, in, out);
        ASSERT_TRUE(error);
        EXPECT_NE(error->message.find(c.error), std::string::npos) << error->message;
    }
}

}  // namespace
}  // namespace outlook
