/*
 * Drives the extension side of the headless host. It registers itself as a host observer, loads
 * the registered extensions into each context in a chosen order, and keeps an explorer window, one
 * child window per command bar and at most one property sheet. Host events become window calls or
 * posted mouse messages. Each entry point then pumps pending messages so the extensions' handlers
 * have run before it returns. Load needs an open profile and works once; the sheet calls need the
 * extensions loaded.
 */
#include "platform/outlook/host/host_extensions.h"

#include "platform/outlook/object_model/explorer.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace outlook {
namespace {

// Fixed explorer window size; command bar rectangles are converted into this window's client
// coordinates.
constexpr win::RECT kExplorerRect{0, 0, 1024, 768};

}  // namespace

HostExtensions::HostExtensions(Host& host) : host_(host) {
    host_.AddObserver(this);
}

// Teardown runs in reverse of construction: no more host events, then the sheet and window, then
// their pending messages, and only last the extensions both were built on.
HostExtensions::~HostExtensions() {
    host_.RemoveObserver(this);
    sheet_.reset();
    window_.reset();  // WM_DESTROY while the extensions and the session still exist
    win::ProcessPendingMessages();
    extensions_.reset();
}

std::vector<ULONG> HostExtensions::DefaultContextOrder() {
    return {EECONTEXT_TASK, EECONTEXT_SESSION, EECONTEXT_VIEWER, EECONTEXT_PROPERTYSHEETS};
}

// Fills the shared callback site first: the session, the address book only when OpenAddressBook
// succeeds, and the application. The order vector decides the install order.
HostStatus HostExtensions::Load(const std::vector<ULONG>& order) {
    if (!host_.HasProfile()) return HostStatus::Fail("no profile is open");
    if (extensions_) return HostStatus::Fail("the extensions are loaded already");
    site_->session = host_.Session();
    if (site_->session) {
        com::Ptr<mapi::IAddrBook> book;
        if (com::Succeeded(site_->session->OpenAddressBook(0, nullptr, 0, book))) {
            site_->address_book = book;
        }
    }
    site_->application = host_.App().As<com::IUnknown>();
    callback_ = MakeExtensionCallback(site_);
    extensions_ =
        std::make_unique<ExtensionHost>([this](std::string_view line) { log_.emplace_back(line); });
    extensions_->LoadRegistered();
    // Every context but the viewer is installed with the callback; the viewer needs the explorer
    // window instead.
    for (ULONG context : order) {
        if (context != EECONTEXT_VIEWER) {
            extensions_->Install(context, callback_.get());
            continue;
        }
        // With no active explorer the window is never made and the viewer context is skipped
        // without error.
        MakeWindow();
        if (window_) window_->InstallViewer();
    }
    win::ProcessPendingMessages();
    return HostStatus::Ok();
}

void HostExtensions::MakeWindow() {
    auto explorer = host_.App() ? host_.App()->ActiveExplorer() : nullptr;
    if (window_ || !explorer) return;
    window_ = std::make_unique<ExplorerWindow>(*extensions_, site_, "Outlook", kExplorerRect);
    // The explorer's window goes away when the explorer's Close event has been delivered.
    window_->on_close = [] { return false; };
    // The bar child windows die with the explorer window, so the cache is emptied and
    // CommandBarWindow builds them again.
    window_->on_destroy = [this] { bars_.clear(); };
    explorer->SetWindow(window_->window());
}

// Example: client origin at screen (10,20) and a bar at screen (110,70) sized 300 by 24 give the
// child rectangle {100,50,400,74}. A cached window for the bar's name is reused and moved there.
win::HWND HostExtensions::CommandBarWindow(const CommandBar& bar) {
    const ScreenRect rect = bar.Rect();
    win::POINT origin{rect.left, rect.top};
    win::ScreenToClient(window_->window(), origin);
    const win::RECT placed{origin.x, origin.y, origin.x + rect.width, origin.y + rect.height};
    auto it = bars_.find(bar.Name());
    if (it != bars_.end() && win::IsWindow(it->second)) {
        win::MoveWindow(it->second, placed);
        return it->second;
    }
    // The bar's own object handles the click: the window only carries the message to the hooks.
    win::HWND hwnd = window_->AddCommandBar(bar.Name(), placed, nullptr);
    bars_[bar.Name()] = hwnd;
    return hwnd;
}

HostStatus HostExtensions::OpenPropertySheet(ULONG kind, std::string_view path) {
    if (!extensions_) return HostStatus::Fail("the extensions are not loaded");
    if (sheet_) return HostStatus::Fail("a property sheet is open already");
    // A copy, so setting the sheet's store and object leaves the explorer's site unchanged.
    auto site = std::make_shared<CallbackSite>(*site_);
    std::string caption = "Options";
    // Only folder and store sheets open the path; for "Store/Inbox" the caption becomes
    // "Store/Inbox Properties".
    if (kind == EEPS_FOLDER || kind == EEPS_STORE) {
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        if (auto status = host_.OpenFolder(path, store, folder); !status.ok()) return status;
        site->store = store;
        site->object = folder;
        caption = std::string(path) + " Properties";
    }
    sheet_ = std::make_unique<PropertySheet>(*extensions_, kind, std::move(site), caption);
    win::ProcessPendingMessages();
    return HostStatus::Ok();
}

HostStatus HostExtensions::EditPage(std::size_t index) {
    if (!sheet_) return HostStatus::Fail("no property sheet is open");
    if (index >= sheet_->Pages().size()) {
        return HostStatus::Fail("the sheet has " + std::to_string(sheet_->Pages().size()) +
                                " page(s)");
    }
    // Sends EN_CHANGE the way an edited control notifies its parent, which is what lets Apply
    // become enabled.
    win::SendMessage(sheet_->Pages()[index].window, win::WM_COMMAND,
                     win::MAKEWPARAM(0, win::EN_CHANGE), 0);
    win::ProcessPendingMessages();
    return HostStatus::Ok();
}

HostStatus HostExtensions::PressSheet(SheetButton button) {
    if (!sheet_) return HostStatus::Fail("no property sheet is open");
    if (!sheet_->Press(button)) return HostStatus::Fail("Apply is disabled: no page has changed");
    // A press that closed the sheet drops it, so OpenPropertySheet can open another.
    if (!sheet_->IsOpen()) sheet_.reset();
    win::ProcessPendingMessages();
    return HostStatus::Ok();
}

HostStatus HostExtensions::ActivateApp(bool active) {
    if (!window_ || !window_->IsOpen()) return HostStatus::Fail("the explorer has no window");
    window_->ActivateApp(active);
    win::ProcessPendingMessages();
    return HostStatus::Ok();
}

void HostExtensions::FolderShown(const com::Ptr<mapi::IMsgStore>& store,
                                 const com::Ptr<mapi::IMAPIFolder>& folder) {
    if (window_) {
        window_->ShowObject(store, folder);
    } else {
        // Without a window the shown folder goes straight into the site, where contexts and sheets
        // made later find it.
        site_->store = store;
        site_->object = folder;
    }
    win::ProcessPendingMessages();
}

void HostExtensions::ButtonClicking(CommandBar& bar, CommandBarButton& button) {
    if (!window_ || !window_->IsOpen()) return;
    win::HWND hwnd = CommandBarWindow(bar);
    const ScreenRect rect = bar.ButtonRect(&button);
    // Centre of the button. For example, left 200, top 40, width 60, height 20 gives (230,50) on
    // screen, before conversion to the bar window's client coordinates.
    win::POINT point{rect.left + rect.width / 2, rect.top + rect.height / 2};
    win::ScreenToClient(hwnd, point);
    const auto where =
        win::MAKELPARAM(static_cast<win::WORD>(point.x), static_cast<win::WORD>(point.y));
    // Posted through the queue and then pumped, so hooks see down then up before the button's
    // Click event.
    win::PostMessage(hwnd, win::WM_LBUTTONDOWN, win::MK_LBUTTON, where);
    win::PostMessage(hwnd, win::WM_LBUTTONUP, 0, where);
    win::ProcessPendingMessages();
}

void HostExtensions::ExplorerClosing(Explorer&) {
    // This only asks the window to close; it is destroyed in ExplorerClosed, after the Close
    // event.
    if (window_) window_->Close();
    win::ProcessPendingMessages();
}

void HostExtensions::ExplorerClosed() {
    if (window_) window_->Destroy();
    win::ProcessPendingMessages();
}

}  // namespace outlook
