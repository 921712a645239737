#include "platform/outlook/extensions/explorer_window.h"

#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace outlook {

ExplorerWindow::ExplorerWindow(ExtensionHost& host, std::shared_ptr<CallbackSite> site,
                               std::string title, win::RECT rect)
    : host_(host), site_(std::move(site)) {
    win::WindowSpec spec;
    spec.class_name = kExplorerClass;
    spec.text = std::move(title);
    spec.rect = rect;
    spec.proc = [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        return Procedure(hwnd, message, wParam, lParam);
    };
    window_ = win::CreateWindow(std::move(spec));
    site_->window = window_;
    callback_ = MakeExtensionCallback(site_);
}

ExplorerWindow::~ExplorerWindow() {
    Destroy();
}

void ExplorerWindow::Destroy() {
    if (win::IsWindow(window_)) win::DestroyWindow(window_);
}

bool ExplorerWindow::IsOpen() const {
    return win::IsWindow(window_);
}

int ExplorerWindow::InstallViewer() {
    const int installed = host_.Install(EECONTEXT_VIEWER, callback_.get());
    host_.InstallCommands(callback_.get(), window_);
    return installed;
}

win::HWND ExplorerWindow::AddCommandBar(std::string name, win::RECT rect,
                                        std::function<void(win::POINT)> on_click) {
    win::WindowSpec spec;
    spec.class_name = kCommandBarClass;
    spec.text = std::move(name);
    spec.parent = window_;
    spec.rect = rect;
    spec.proc = [on_click = std::move(on_click)](win::HWND hwnd, win::UINT message,
                                                 win::WPARAM wParam,
                                                 win::LPARAM lParam) -> win::LRESULT {
        if (message == win::WM_LBUTTONDOWN && on_click) {
            on_click(win::POINT{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)});
            return 0;
        }
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    };
    return win::CreateWindow(std::move(spec));
}

void ExplorerWindow::ShowObject(com::Ptr<mapi::IMsgStore> store, com::Ptr<mapi::IMAPIProp> object) {
    site_->store = std::move(store);
    site_->object = std::move(object);
    host_.ObjectChanged(callback_.get());
}

void ExplorerWindow::SelectionChanged() {
    host_.SelectionChanged(callback_.get());
}

void ExplorerWindow::ActivateApp(bool active) {
    win::SendMessage(window_, win::WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void ExplorerWindow::Close() {
    win::SendMessage(window_, win::WM_CLOSE, 0, 0);
}

win::LRESULT ExplorerWindow::Procedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                       win::LPARAM lParam) {
    switch (message) {
        case win::WM_COMMAND:
            host_.DoCommand(callback_.get(), win::LOWORD(wParam));
            return 0;
        case win::WM_CLOSE:
            if (on_close && !on_close()) return 0;
            break;
        case win::WM_DESTROY:
            if (on_destroy) on_destroy();
            return 0;
        default:
            break;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace outlook
