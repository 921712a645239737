#include "platform/win/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/thread_id.h"

namespace win {
namespace {

// Windows whose procedures write what they receive into one shared journal.
class WindowTest : public ::testing::Test {
protected:
    HWND Make(const std::string& name, HWND parent = nullptr, RECT rect = {}, int id = 0) {
        WindowSpec spec;
        spec.class_name = "TestClass";
        spec.text = name;
        spec.parent = parent;
        spec.rect = rect;
        spec.id = id;
        spec.proc = [this, name](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
            journal_.push_back(name + " " + std::to_string(message) + " " + std::to_string(wParam));
            return message == WM_USER ? static_cast<LRESULT>(wParam * 2)
                                      : DefWindowProc(hwnd, message, wParam, lParam);
        };
        HWND window = CreateWindow(std::move(spec));
        EXPECT_NE(window, nullptr);
        return window;
    }

    void TearDown() override {
        ProcessPendingMessages();
        TakeQuitRequest();
    }

    std::vector<std::string> journal_;
};

TEST_F(WindowTest, DestroyedWindowHandlesFailCleanly) {
    HWND window = Make("w");
    ASSERT_TRUE(PostMessage(window, WM_USER, 1, 0));
    ASSERT_TRUE(DestroyWindow(window));
    journal_.clear();

    SetLastError(0);
    EXPECT_EQ(SendMessage(window, WM_USER, 21, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(PostMessage(window, WM_USER, 2, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(WindowText(window), "");
    POINT point{1, 1};
    EXPECT_FALSE(ScreenToClient(window, point));
    // The message posted before the destruction is dropped, not delivered to a dead window.
    EXPECT_EQ(ProcessPendingMessages(), 0);
    EXPECT_TRUE(journal_.empty());
    // A new window never takes over the old handle.
    EXPECT_NE(Make("x"), window);
}

TEST_F(WindowTest, DestructionNotifiesParentThenDestroysChildren) {
    HWND top = Make("top");
    HWND child = Make("child", top, {}, 7);
    HWND grandchild = Make("grandchild", child);
    ASSERT_TRUE(DestroyWindow(child));
    const std::string notify =
        "top " + std::to_string(WM_PARENTNOTIFY) + " " + std::to_string(MAKEWPARAM(WM_DESTROY, 7));
    EXPECT_EQ(journal_, (std::vector<std::string>{notify, "child 2 0", "grandchild 2 0"}));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_TRUE(GetChildWindows(top).empty());

    journal_.clear();
    Make("second", top);
    ASSERT_TRUE(DestroyWindow(top));
    // No WM_PARENTNOTIFY to a parent that is going away itself.
    EXPECT_EQ(journal_, (std::vector<std::string>{"top 2 0", "second 2 0"}));
}

TEST_F(WindowTest, CloseByDefaultDestroysTheWindow) {
    HWND window = Make("w");
    EXPECT_EQ(SendMessage(window, WM_USER, 21, 0), 42);
    SendMessage(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(journal_.back(), "w 2 0");
}

TEST_F(WindowTest, CoordinatesAndTexts) {
    HWND top = Make("Corvane GroupWare", nullptr, {100, 50, 600, 400});
    HWND bar = Make("bar", top, {10, 20, 210, 46});
    RECT rect;
    ASSERT_TRUE(GetWindowRect(bar, rect));
    EXPECT_EQ(rect, (RECT{110, 70, 310, 96}));
    POINT point{115, 72};
    ASSERT_TRUE(ScreenToClient(bar, point));
    EXPECT_EQ(point, (POINT{5, 2}));
    ASSERT_TRUE(ClientToScreen(bar, point));
    EXPECT_EQ(point, (POINT{115, 72}));

    char buffer[8];
    EXPECT_EQ(GetWindowText(top, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Corvane");
    char name[1024];
    EXPECT_EQ(GetClassName(bar, name, sizeof name), 9);
    EXPECT_STREQ(name, "TestClass");
    EXPECT_EQ(FindWindow("TestClass", "Corvane GroupWare"), top);
    EXPECT_EQ(FindWindow("TestClass", "bar"), nullptr);  // not top-level
}

TEST_F(WindowTest, PostedMessagesArriveInOrderAndThreadMessagesAreNotDispatched) {
    HWND a = Make("a");
    HWND b = Make("b");
    ASSERT_TRUE(PostMessage(a, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessage(nullptr, WM_USER, 2, 0));
    ASSERT_TRUE(PostMessage(b, WM_USER, 3, 0));
    EXPECT_EQ(ProcessPendingMessages(), 3);
    EXPECT_EQ(journal_, (std::vector<std::string>{"a 1024 1", "b 1024 3"}));

    PostQuitMessage(5);
    ASSERT_TRUE(PostMessage(a, WM_USER, 4, 0));
    EXPECT_EQ(ProcessPendingMessages(), 0);
    int code = 0;
    EXPECT_TRUE(TakeQuitRequest(&code));
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(TakeQuitRequest());
    EXPECT_EQ(ProcessPendingMessages(), 1);  // what followed WM_QUIT waits for the next step
}

TEST_F(WindowTest, SendFromAnotherThreadRunsOnTheOwningThread) {
    DWORD ran_on = 0;
    WindowSpec spec;
    spec.class_name = "C";
    spec.proc = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message != WM_USER) return 0;
        ran_on = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam + 1);
    };
    HWND window = CreateWindow(std::move(spec));
    std::atomic<LRESULT> result = 0;
    std::thread sender([&] { result = SendMessage(window, WM_USER, 41, 0); });
    MSG msg;
    // The sent message is delivered inside GetMessage; the posted WM_NULL then ends the wait.
    std::thread poster([&] {
        while (result == 0)
            std::this_thread::yield();
        PostMessage(window, WM_NULL, 0, 0);
    });
    ASSERT_TRUE(GetMessage(msg, std::chrono::seconds(10)));
    sender.join();
    poster.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ran_on, GetCurrentThreadId());
    EXPECT_FALSE(DestroyWindow(nullptr));
    std::thread other([&] { EXPECT_FALSE(DestroyWindow(window)); });
    other.join();
    EXPECT_TRUE(DestroyWindow(window));
}

}  // namespace
}  // namespace win
