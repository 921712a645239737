#include "platform/win/hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/thread_id.h"
#include "platform/win/window.h"

namespace win {
namespace {

// Hook procedures are plain functions, so they report through globals.
std::vector<std::string> g_seen;
HHOOK g_first = nullptr;
HHOOK g_second = nullptr;
bool g_unhookSelf = false;

LRESULT FirstCallWndProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* record = reinterpret_cast<const CWPSTRUCT*>(lParam);
    g_seen.push_back("first " + std::to_string(record->message) +
                     " sent-here=" + std::to_string(wParam));
    return CallNextHookEx(g_first, code, wParam, lParam);
}

LRESULT SecondCallWndProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* record = reinterpret_cast<const CWPSTRUCT*>(lParam);
    g_seen.push_back("second " + std::to_string(record->message));
    if (g_unhookSelf) UnhookWindowsHookEx(g_second);
    return CallNextHookEx(g_second, code, wParam, lParam);
}

LRESULT GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    g_seen.push_back("get " + std::to_string(msg->message) + " remove=" + std::to_string(wParam));
    if (code == HC_ACTION && (wParam & PM_REMOVE) && msg->message == WM_USER + 1) {
        msg->message = WM_USER + 2;  // a hook may change what the window receives
    }
    return CallNextHookEx(g_first, code, wParam, lParam);
}

class HooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_unhookSelf = false;
        WindowSpec spec;
        spec.class_name = "C";
        spec.proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            g_seen.push_back("proc " + std::to_string(message));
            return DefWindowProc(hwnd, message, wParam, lParam);
        };
        window_ = CreateWindow(std::move(spec));
    }
    void TearDown() override {
        if (g_first) UnhookWindowsHookEx(g_first);
        if (g_second) UnhookWindowsHookEx(g_second);
        g_first = g_second = nullptr;
        DestroyWindow(window_);
        ProcessPendingMessages();
    }

    HWND window_ = nullptr;
};

TEST_F(HooksTest, CallWndProcHooksRunNewestFirstBeforeTheProcedure) {
    g_first = SetWindowsHookEx(WH_CALLWNDPROC, FirstCallWndProc, nullptr, GetCurrentThreadId());
    g_second = SetWindowsHookEx(WH_CALLWNDPROC, SecondCallWndProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_first, nullptr);
    ASSERT_NE(g_second, nullptr);
    SendMessage(window_, WM_CLOSE, 0, 0);  // the default handling destroys the window: WM_DESTROY
    EXPECT_EQ(g_seen, (std::vector<std::string>{"second 16", "first 16 sent-here=1", "proc 16",
                                                "second 2", "first 2 sent-here=1", "proc 2"}));
}

TEST_F(HooksTest, AHookMayRemoveItselfWhileRunning) {
    g_first = SetWindowsHookEx(WH_CALLWNDPROC, FirstCallWndProc, nullptr, GetCurrentThreadId());
    g_second = SetWindowsHookEx(WH_CALLWNDPROC, SecondCallWndProc, nullptr, GetCurrentThreadId());
    g_unhookSelf = true;
    SendMessage(window_, WM_USER, 0, 0);
    SendMessage(window_, WM_USER, 0, 0);
    g_second = nullptr;
    EXPECT_EQ(g_seen,
              (std::vector<std::string>{"second 1024", "first 1024 sent-here=1", "proc 1024",
                                        "first 1024 sent-here=1", "proc 1024"}));
}

TEST_F(HooksTest, GetMessageHookSeesPostedMessagesOnlyAndMayChangeThem) {
    g_first = SetWindowsHookEx(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(PostMessage(window_, WM_USER + 1, 0, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(ProcessPendingMessages(), 1);
    SendMessage(window_, WM_USER, 0, 0);  // sent messages do not pass WH_GETMESSAGE
    EXPECT_EQ(g_seen, (std::vector<std::string>{"get 1025 remove=0", "get 1025 remove=1",
                                                "proc 1026", "proc 1024"}));
}

TEST_F(HooksTest, HooksWatchOnlyTheirOwnThread) {
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    g_first = SetWindowsHookEx(WH_CALLWNDPROC, FirstCallWndProc, nullptr, other);
    ASSERT_NE(g_first, nullptr);
    SendMessage(window_, WM_USER, 0, 0);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"proc 1024"}));
}

TEST_F(HooksTest, RefusedHooks) {
    struct Case {
        int id;
        HOOKPROC proc;
        DWORD thread;
    };
    const DWORD here = GetCurrentThreadId();
    for (const Case& c : {Case{2, FirstCallWndProc, here}, Case{WH_GETMESSAGE, GetMessageHook, 0},
                          Case{WH_CALLWNDPROC, nullptr, here}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SetWindowsHookEx(c.id, c.proc, nullptr, c.thread), nullptr);
    }
    HHOOK hook = SetWindowsHookEx(WH_GETMESSAGE, GetMessageHook, nullptr, here);
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
    EXPECT_EQ(CallNextHookEx(hook, HC_ACTION, 0, 0), 0);  // outside any chain
}

}  // namespace
}  // namespace win
