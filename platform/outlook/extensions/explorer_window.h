#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/outlook/extensions/extension_callback.h"
#include "platform/outlook/extensions/extension_host.h"

namespace outlook {

// The window class of a command bar; its window text is the bar's name.
inline constexpr const char* kCommandBarClass = "MsoCommandBar";
inline constexpr const char* kExplorerClass = "OutlookExplorer";

// The explorer's top-level window and the viewer context of its extensions. WM_COMMAND reaches
// the extensions' DoCommand; WM_CLOSE asks the close handler and, unless it says no, destroys the
// window (WM_DESTROY); the destroy handler runs on WM_DESTROY. The window's messages pass the
// thread's hooks like any other.
class ExplorerWindow {
public:
    // Creates the window and sets it as the window of `site`, which the viewer callback answers
    // from.
    ExplorerWindow(ExtensionHost& host, std::shared_ptr<CallbackSite> site, std::string title,
                   win::RECT rect);
    ~ExplorerWindow();  // destroys the window if it still exists
    ExplorerWindow(const ExplorerWindow&) = delete;
    ExplorerWindow& operator=(const ExplorerWindow&) = delete;

    win::HWND window() const { return window_; }
    bool IsOpen() const;
    IExchExtCallback* callback() const { return callback_.get(); }
    CallbackSite& site() const { return *site_; }

    // Installs the extensions in the viewer context and lets them add their commands.
    int InstallViewer();

    // A command bar window (class "MsoCommandBar", text `name`) at `rect` in the explorer's client
    // area; WM_LBUTTONDOWN on it calls `on_click` with the point in the bar's client coordinates.
    win::HWND AddCommandBar(std::string name, win::RECT rect,
                            std::function<void(win::POINT)> on_click);

    // The explorer shows another object: the site's store and object change and the extensions
    // hear OnObjectChange; OnSelectionChange for a new selection.
    void ShowObject(com::Ptr<mapi::IMsgStore> store, com::Ptr<mapi::IMAPIProp> object);
    void SelectionChanged();

    // The application became active or inactive (WM_ACTIVATEAPP).
    void ActivateApp(bool active);
    // Closes the explorer as the user would: WM_CLOSE sent to the window.
    void Close();
    // Destroys the window (WM_DESTROY) if it still exists.
    void Destroy();

    // WM_CLOSE: false keeps the window (its owner destroys it later); unset means true.
    std::function<bool()> on_close;
    std::function<void()> on_destroy;  // WM_DESTROY of the window

private:
    win::LRESULT Procedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                           win::LPARAM lParam);

    ExtensionHost& host_;
    std::shared_ptr<CallbackSite> site_;
    com::Ptr<IExchExtCallback> callback_;
    win::HWND window_ = nullptr;
};

}  // namespace outlook
