#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outlook/extensions/explorer_window.h"
#include "platform/outlook/extensions/extension_host.h"
#include "platform/outlook/extensions/property_sheet.h"
#include "platform/outlook/host/host.h"

namespace outlook {

// The extension side of a Host: the registered extensions, the explorer's window and its command
// bar windows, and the open property sheet. It follows the host's user actions as an observer:
// a shown folder reaches the extensions as OnObjectChange, a button click is posted to its command
// bar window as WM_LBUTTONDOWN, closing the explorer sends WM_CLOSE to its window and, once the
// explorer's Close event is delivered, destroys it (WM_DESTROY). After each of these the thread's
// pending messages are dispatched, as the client's message loop would.
class HostExtensions : public HostObserver {
public:
    explicit HostExtensions(Host& host);
    ~HostExtensions() override;
    HostExtensions(const HostExtensions&) = delete;
    HostExtensions& operator=(const HostExtensions&) = delete;

    // The order contexts are installed in when none is given: task, session, viewer, property
    // sheets.
    static std::vector<ULONG> DefaultContextOrder();

    // Loads the registered extensions and installs them in `order`; the viewer context makes the
    // explorer's window first. Needs an open profile. Once per host.
    HostStatus Load(const std::vector<ULONG>& order);
    bool Loaded() const { return static_cast<bool>(extensions_); }

    // Opens a property sheet of `kind` (EEPS_*) about the folder (EEPS_FOLDER), the store's top
    // folder (EEPS_STORE, `path` is the store name) or the explorer's folder (other kinds).
    HostStatus OpenPropertySheet(ULONG kind, std::string_view path);
    // What a user's edit on page `index` does: WM_COMMAND with EN_CHANGE to the page.
    HostStatus EditPage(std::size_t index);
    HostStatus PressSheet(SheetButton button);
    PropertySheet* Sheet() const { return sheet_.get(); }
    // The application became active or inactive: WM_ACTIVATEAPP to the explorer's window.
    HostStatus ActivateApp(bool active);

    ExtensionHost* Extensions() const { return extensions_.get(); }
    ExplorerWindow* Window() const { return window_.get(); }
    // The extension host's log lines.
    const std::vector<std::string>& LogLines() const { return log_; }

    void FolderShown(const com::Ptr<mapi::IMsgStore>& store,
                     const com::Ptr<mapi::IMAPIFolder>& folder) override;
    void ButtonClicking(CommandBar& bar, CommandBarButton& button) override;
    void ExplorerClosing(Explorer& explorer) override;
    void ExplorerClosed() override;

private:
    void MakeWindow();
    win::HWND CommandBarWindow(const CommandBar& bar);

    Host& host_;
    std::vector<std::string> log_;
    std::shared_ptr<CallbackSite> site_ = std::make_shared<CallbackSite>();
    com::Ptr<IExchExtCallback> callback_;
    std::unique_ptr<ExtensionHost> extensions_;
    std::unique_ptr<ExplorerWindow> window_;
    std::map<std::string, win::HWND> bars_;
    std::unique_ptr<PropertySheet> sheet_;
};

}  // namespace outlook
