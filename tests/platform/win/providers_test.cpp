#include <gtest/gtest.h>

#include <thread>

#include "platform/win/clipboard.h"
#include "platform/win/message_beep.h"
#include "platform/win/message_box.h"

namespace win {
namespace {

TEST(MessageBoxTest, ScriptedAnswersAndDefaults) {
    auto boxes = std::make_shared<ScriptedMessageBoxes>();
    auto previous = SetMessageBoxProvider(boxes);
    struct Case {
        UINT type;
        int queued;  // 0: nothing queued
        int expected;
        bool scripted;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO, true},
        {MB_YESNO, 0, IDYES, false},
        {MB_YESNO | MB_DEFBUTTON2, 0, IDNO, false},
        {MB_OK | MB_ICONERROR, IDYES, IDOK, false},  // not a button of the box
        {MB_YESNOCANCEL, IDCANCEL, IDCANCEL, true},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, 0, IDCANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        boxes->Clear();
        if (c.queued != 0) boxes->QueueAnswer(c.queued);
        EXPECT_EQ(MessageBox(nullptr, "Text", "Caption", c.type), c.expected);
        ASSERT_EQ(boxes->Boxes().size(), 1u);
        EXPECT_EQ(boxes->Boxes()[0].request,
                  (MessageBoxRequest{nullptr, "Text", "Caption", c.type}));
        EXPECT_EQ(boxes->Boxes()[0].scripted, c.scripted);
        EXPECT_EQ(boxes->PendingAnswers(), 0u);
    }
    SetMessageBoxProvider(previous);
}

TEST(MessageBeepTest, BeepsAreRecorded) {
    auto beeps = std::make_shared<RecordedBeeps>();
    auto previous = SetBeepProvider(beeps);
    EXPECT_TRUE(MessageBeep(MB_ICONERROR));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    EXPECT_EQ(beeps->Beeps(), (std::vector<UINT>{MB_ICONERROR, 0xFFFFFFFF}));
    SetBeepProvider(previous);
}

TEST(ClipboardTest, ChangesReachTheProviderOnClose) {
    auto clipboard = std::make_shared<MemoryClipboard>();
    auto previous = SetClipboardProvider(clipboard);
    const UINT rtf = RegisterClipboardFormat("Rich Text Format");
    EXPECT_GE(rtf, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("rich text format"), rtf);
    EXPECT_NE(RegisterClipboardFormat("Other"), rtf);

    EXPECT_FALSE(SetClipboardData(CF_TEXT, std::string("x")));  // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(SetClipboardData(CF_TEXT, std::string("hello")));
    ASSERT_TRUE(SetClipboardData(rtf, std::string("{\\rtf1}")));
    EXPECT_FALSE(SetClipboardData(CF_BITMAP, std::string("not a picture")));
    EXPECT_TRUE(clipboard->Read().empty());  // nothing visible before the close
    std::thread([] { EXPECT_FALSE(OpenClipboard(nullptr)); }).join();
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(rtf));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    const Bitmap face{2, 1, {0xFF0000, 0x00FF00}};
    ASSERT_TRUE(SetClipboardData(CF_BITMAP, face));
    EXPECT_EQ(std::get<std::string>(*GetClipboardData(CF_TEXT)), "hello");
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(std::get<Bitmap>(clipboard->Read().at(CF_BITMAP)), face);
    EXPECT_EQ(clipboard->Read().size(), 3u);
    SetClipboardProvider(previous);
}

}  // namespace
}  // namespace win
