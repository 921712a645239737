/*
 * Builds a loadable extension that writes every call it gets into a newline-separated journal,
 * which tests read through FlTestExtensionJournal. InitExtensionLibrary hands out one shared
 * TestExtension, whose Install and InstallCommands set thread hooks; those hooks journal explorer
 * messages and clicks and are removed when the explorer window is destroyed. GetPages and
 * FreePages share g_pagesInUse, so only one sheet at a time gets the single page.
 * FlTestExtensionReset clears the journal and that flag between tests, while hooks and the
 * extension object stay.
 */
#include "tests/platform/outlook/test_extension/test_extension.h"

#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/outlook/extensions/extension_object.h"
#include "platform/outlook/extensions/iexchext.h"
#include "platform/outlook/extensions/iexchext_commands.h"
#include "platform/outlook/extensions/iexchext_message_events.h"
#include "platform/outlook/extensions/iexchext_property_sheets.h"
#include "platform/outlook/extensions/iexchext_user_events.h"
#include "platform/win/dialog_template.h"
#include "platform/win/hooks.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module_path.h"
#include "platform/win/thread_id.h"
#include "platform/win/window.h"

namespace {

using namespace outlook;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

// g_journalCopy holds the snapshot handed to callers so its buffer stays valid while g_journal
// keeps growing.
std::string g_journal;
std::string g_journalCopy;

void Note(const std::string& line) {
    g_journal += line;
    g_journal += '\n';
}

// Registered against the address of g_journal, the same address GetPages turns into the page's
// instance handle, so the page template is found under kTestExtensionPageTemplate.
const win::DialogTemplateRegistration g_templates(
    &g_journal, {{kTestExtensionPageTemplate,
                  win::DialogTemplate{win::WS_POPUP | win::WS_CAPTION | win::DS_SETFONT,
                                      "Test Extension Page",
                                      {0, 0, 100, 80}}}});

// Set by Install in the viewer context; the window hook journals only messages sent to this
// window.
win::HWND g_explorer = nullptr;
win::HHOOK g_callWndHook = nullptr;
win::HHOOK g_getMessageHook = nullptr;
// The command id taken in InstallCommands, which lets DoCommand tell its own command from others.
win::UINT g_command = 0;
// True from a successful GetPages until FreePages, so a second sheet gets no pages meanwhile.
bool g_pagesInUse = false;

// Names the messages the hooks journal and falls back to the number for any other.
std::string MessageName(win::UINT message) {
    switch (message) {
        case win::WM_CLOSE:
            return "WM_CLOSE";
        case win::WM_DESTROY:
            return "WM_DESTROY";
        case win::WM_ACTIVATEAPP:
            return "WM_ACTIVATEAPP";
        case win::WM_PARENTNOTIFY:
            return "WM_PARENTNOTIFY";
        case win::WM_COMMAND:
            return "WM_COMMAND";
        case win::WM_LBUTTONDOWN:
            return "WM_LBUTTONDOWN";
        default:
            return std::to_string(message);
    }
}

// Both handles are cleared so later Install or InstallCommands calls can set the hooks again.
void RemoveHooks() {
    if (g_getMessageHook) win::UnhookWindowsHookEx(g_getMessageHook);
    if (g_callWndHook) win::UnhookWindowsHookEx(g_callWndHook);
    g_getMessageHook = g_callWndHook = nullptr;
    Note("hooks removed");
}

// Passes the call on first, then journals close, destroy, activate and parent-notify messages sent
// to the explorer, with their wParam. On WM_DESTROY it removes both hooks, since the window they
// watch is going away.
win::LRESULT ExplorerWindowHook(int code, win::WPARAM wParam, win::LPARAM lParam) {
    const win::LRESULT result = win::CallNextHookEx(g_callWndHook, code, wParam, lParam);
    const auto* record = reinterpret_cast<const win::CWPSTRUCT*>(lParam);
    if (code != win::HC_ACTION || record == nullptr || record->hwnd != g_explorer) return result;
    switch (record->message) {
        case win::WM_CLOSE:
        case win::WM_DESTROY:
        case win::WM_ACTIVATEAPP:
        case win::WM_PARENTNOTIFY:
            Note("CallWndProc " + MessageName(record->message) + " " +
                 std::to_string(record->wParam));
            break;
        default:
            break;
    }
    if (record->message == win::WM_DESTROY) RemoveHooks();
    return result;
}

win::LRESULT ToolbarClickHook(int code, win::WPARAM wParam, win::LPARAM lParam) {
    const win::LRESULT result = win::CallNextHookEx(g_getMessageHook, code, wParam, lParam);
    const auto* msg = reinterpret_cast<const win::MSG*>(lParam);
    // Only messages being removed from the queue are journaled, so a message that is merely peeked
    // does not produce a second line.
    if (code != win::HC_ACTION || msg == nullptr || (wParam & win::PM_REMOVE) == 0) return result;
    if (msg->message == win::WM_COMMAND) {
        Note("GetMessage WM_COMMAND " + std::to_string(win::LOWORD(msg->wParam)));
    } else if (msg->message == win::WM_LBUTTONDOWN) {
        // A click is journaled with the target window's class, text and client coordinates.
        Note("GetMessage WM_LBUTTONDOWN " + win::WindowClassName(msg->hwnd) + " " +
             win::WindowText(msg->hwnd) + " " + std::to_string(win::GET_X_LPARAM(msg->lParam)) +
             "," + std::to_string(win::GET_Y_LPARAM(msg->lParam)));
    }
    return result;
}

// The dialog procedure for the extension's one page. It journals initialization, apply, reset and
// destroy, and reports any command to the parent sheet as a change.
win::INT_PTR PageProc(win::HWND page, win::UINT message, win::WPARAM, win::LPARAM lParam) {
    switch (message) {
        case win::WM_INITDIALOG:
            // Journals whether WM_INITDIALOG carried a page record in lParam.
            Note(std::string("Page WM_INITDIALOG ") + (lParam != 0 ? "record" : "none"));
            return win::TRUE;
        case win::WM_COMMAND:
            win::SendMessage(win::GetParent(page), win::PSM_CHANGED,
                             reinterpret_cast<win::WPARAM>(page), 0);
            return win::TRUE;
        case win::WM_NOTIFY: {
            const auto* notify = reinterpret_cast<const win::PSHNOTIFY*>(lParam);
            if (notify->hdr.code == win::PSN_APPLY) {
                Note("Page PSN_APPLY " + std::to_string(notify->lParam));
            } else if (notify->hdr.code == win::PSN_RESET) {
                Note("Page PSN_RESET");
            }
            return win::FALSE;
        }
        case win::WM_DESTROY:
            Note("Page WM_DESTROY");
            return win::FALSE;
        default:
            return win::FALSE;
    }
}

class TestExtension;
// The single live extension, cleared by its destructor so the next InitExtensionLibrary call
// builds a new one.
TestExtension* g_extension = nullptr;

class TestExtension final : public ExtensionObject<IExchExt, IExchExtCommands, IExchExtUserEvents,
                                                   IExchExtPropertySheets, IExchExtMessageEvents> {
public:
    ~TestExtension() override {
        Note("destroyed");
        g_extension = nullptr;
    }

    // Journals queries for the four optional interfaces before normal lookup, so tests see which
    // ones the host asked for.
    HRESULT QueryInterface(const com::IID& riid, void** object) override {
        if (riid == IExchExtCommands::iid) Note("QueryInterface IExchExtCommands");
        if (riid == IExchExtUserEvents::iid) Note("QueryInterface IExchExtUserEvents");
        if (riid == IExchExtPropertySheets::iid) Note("QueryInterface IExchExtPropertySheets");
        if (riid == IExchExtMessageEvents::iid) Note("QueryInterface IExchExtMessageEvents");
        return ExtensionObject::QueryInterface(riid, object);
    }

    // Each context gets its own check: task fetches the application, session checks that
    // GetSession yields a session, and viewer records the explorer window and sets the message
    // hook once.
    HRESULT Install(IExchExtCallback* callback, ULONG context, ULONG) override {
        Note("Install " + std::to_string(context));
        if (context == EECONTEXT_TASK) FetchApplication(callback);
        if (context == EECONTEXT_SESSION) {
            com::Ptr<mapi::IMAPISession> session;
            com::Ptr<mapi::IAddrBook> book;
            const bool ok = callback->GetSession(session, book) == S_OK && session;
            Note(ok ? "Session ok" : "Session missing");
        }
        if (context == EECONTEXT_VIEWER && callback->GetWindow(g_explorer) == S_OK &&
            g_callWndHook == nullptr) {
            g_callWndHook = win::SetWindowsHookEx(win::WH_CALLWNDPROC, ExplorerWindowHook, nullptr,
                                                  win::GetCurrentThreadId());
        }
        return S_OK;
    }

    // IExchExtCommands
    HRESULT InstallCommands(IExchExtCallback*, win::HWND, win::HMENU, win::UINT* base, TBENTRY*,
                            win::UINT, ULONG) override {
        // Claims one command id by recording the base and advancing it past itself.
        g_command = *base;
        Note("InstallCommands " + std::to_string(*base));
        ++*base;
        if (g_getMessageHook == nullptr) {
            g_getMessageHook = win::SetWindowsHookEx(win::WH_GETMESSAGE, ToolbarClickHook, nullptr,
                                                     win::GetCurrentThreadId());
        }
        return S_OK;
    }
    void InitMenu(IExchExtCallback*) override {}
    HRESULT DoCommand(IExchExtCallback* callback, win::UINT command) override {
        Note("DoCommand " + std::to_string(command));
        // Commands this extension did not claim return S_FALSE.
        if (command != g_command) return S_FALSE;
        win::HWND window = nullptr;
        (void)callback->GetWindow(window);
        const int answer =
            win::MessageBox(window, "Run the test command?", "Test Extension", win::MB_YESNO);
        // The button the user chose is journaled.
        Note("MessageBox " + std::to_string(answer));
        return S_OK;
    }
    HRESULT Help(IExchExtCallback*, win::UINT) override { return S_FALSE; }
    HRESULT QueryHelpText(win::UINT, ULONG, char*, win::UINT) override { return S_FALSE; }
    HRESULT QueryButtonInfo(ULONG, win::UINT, TBBUTTON*, char*, win::UINT, ULONG) override {
        return S_FALSE;
    }
    HRESULT ResetToolbar(ULONG, ULONG) override { return S_OK; }

    // IExchExtUserEvents
    void OnSelectionChange(IExchExtCallback*) override { Note("OnSelectionChange"); }
    // Posts kTestExtensionFolderChanged as a WM_COMMAND to the callback's window, so the host sees
    // the object change arrive as a queued message.
    void OnObjectChange(IExchExtCallback* callback) override {
        Note("OnObjectChange");
        win::HWND window = nullptr;
        if (callback->GetWindow(window) == S_OK) {
            win::PostMessage(window, win::WM_COMMAND, kTestExtensionFolderChanged, 0);
        }
    }

    // IExchExtPropertySheets
    ULONG GetMaxPageCount(ULONG flags) override {
        Note("GetMaxPageCount " + std::to_string(flags));
        // Offers one page for flags from EEPS_FOLDER through EEPS_TOOLSOPTIONS inclusive, and none
        // while pages are held.
        return !g_pagesInUse && flags >= EEPS_FOLDER && flags <= EEPS_TOOLSOPTIONS ? 1 : 0;
    }
    // Fills a single page that uses the registered template and PageProc, then marks the pages
    // held. The count is zeroed first so a refusal reports no pages.
    HRESULT GetPages(IExchExtCallback*, ULONG flags, PROPSHEETPAGE* pages, ULONG* count) override {
        Note("GetPages " + std::to_string(flags));
        *count = 0;
        if (g_pagesInUse) return S_FALSE;
        // The page is zero-initialized before the V1 size and the fields used here are set.
        pages[0] = PROPSHEETPAGE{};
        pages[0].dwSize = PROPSHEETPAGE_V1_SIZE;
        pages[0].hInstance = win::ModuleHandleOf(&g_journal);
        pages[0].pszTemplate = win::MAKEINTRESOURCE(kTestExtensionPageTemplate);
        pages[0].pfnDlgProc = PageProc;
        *count = 1;
        g_pagesInUse = true;
        return S_OK;
    }
    // Releases the hold whatever count is passed.
    void FreePages(PROPSHEETPAGE*, ULONG, ULONG count) override {
        Note("FreePages " + std::to_string(count));
        g_pagesInUse = false;
    }

    // IExchExtMessageEvents
    HRESULT OnRead(IExchExtCallback*) override { return S_FALSE; }
    HRESULT OnReadComplete(IExchExtCallback*, ULONG) override { return S_FALSE; }
    HRESULT OnWrite(IExchExtCallback*) override { return S_FALSE; }
    HRESULT OnWriteComplete(IExchExtCallback*, ULONG) override { return S_FALSE; }
    HRESULT OnCheckNames(IExchExtCallback*) override { return S_FALSE; }
    HRESULT OnCheckNamesComplete(IExchExtCallback*, ULONG) override { return S_FALSE; }
    HRESULT OnSubmit(IExchExtCallback*) override { return S_FALSE; }
    void OnSubmitComplete(IExchExtCallback*, ULONG) override {}

private:
    // Goes from the callback to IOutlookExtCallback, then to the object it exposes. That object
    // must support IDispatch and answer IID__Application. The reference the final query adds is
    // released at once, and the outcome is journaled.
    static void FetchApplication(IExchExtCallback* callback) {
        com::Ptr<IExchExtCallback> self(callback);
        auto outlook_callback = self.As<IOutlookExtCallback>();
        com::Ptr<com::IUnknown> object;
        bool ok = outlook_callback && outlook_callback->GetObject(object) == S_OK && object;
        ok = ok && object.As<com::IDispatch>();
        void* application = nullptr;
        if (ok && object->QueryInterface(IID__Application, &application) == S_OK) {
            static_cast<com::IUnknown*>(application)->Release();
        } else {
            ok = false;
        }
        Note(ok ? "Application ok" : "Application missing");
    }
};

}  // namespace

extern "C" {

// The first call creates the extension and detaches its creating reference to the caller. Later
// calls add a reference to the same object, so every caller owns one reference.
__attribute__((visibility("default"))) outlook::IExchExt* InitExtensionLibrary() {
    Note("InitExtensionLibrary");
    if (g_extension == nullptr) {
        g_extension = com::MakeObject<TestExtension>().detach();
        return static_cast<IExchExt*>(g_extension);  // the first reference goes to the caller
    }
    g_extension->AddRef();
    return static_cast<IExchExt*>(g_extension);
}

__attribute__((visibility("default"))) const char* FlTestExtensionJournal() {
    // Copies the journal so the returned pointer stays valid until the next call.
    g_journalCopy = g_journal;
    return g_journalCopy.c_str();
}

// Clears the journal and the page hold between tests; hooks and the extension object are left as
// they are.
__attribute__((visibility("default"))) void FlTestExtensionReset() {
    g_journal.clear();
    g_pagesInUse = false;
}
}
