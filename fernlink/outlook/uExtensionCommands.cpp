// The plug-in's command bar: building it with its faces, its buttons' handlers, their enabled
// states and the click hook for buttons that send no events.

#include "fernlink/outlook/uExtensionCommands.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <array>

#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/outlook/uExtension.h"
#include "fernlink/outlook/uExtensionExplorer.h"
#include "fernlink/outlook/uExtensionHooks.h"
#include "fernlink/outlook/uSaveClipboard.h"
#include "fernlink/resources/uResourceData.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/store/uUtilsMapiProps.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/ui/fAbout.h"
#include "fernlink/ui/fPlaceholder.h"
#include "fernlink/ui/uConfigPages.h"
#include "platform/com/late_bound.h"
#include "platform/outlook/object_model/interfaces.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "platform/win/thread_id.h"

namespace fernlink {

namespace {

using THandler = void (*)(TExchangeExtension&);

// One toolbar button: its Tag text, the string resource ids of its caption and tooltip, the icon
// resource name and the handler a click runs.
struct TButtonRow {
    std::string_view Tag;
    int Caption;
    int ToolTip;
    std::string_view Icon;
    THandler Handler;
};

// In the order of Explorer.Buttons, which UpdateToolbarState indexes. No tag ends in 5.
const std::array<TButtonRow, 5> kButtons{{
    {"Lumora_Button_1", IDS_BTN_MAILBOXES, IDS_BTN_MAILBOXES_HINT, "MailboxesIcon",
     ShowMailboxesDialog},
    {"Lumora_Button_2", IDS_BTN_MAILBOX, IDS_BTN_MAILBOX_HINT, "MailboxIcon",
     ShowMailboxOptionsDialog},
    {"Lumora_Button_3", IDS_BTN_FOLDER, IDS_BTN_FOLDER_HINT, "FolderIcon", ShowFolderOptionsDialog},
    {"Lumora_Button_4", IDS_BTN_SYNC, IDS_BTN_SYNC_HINT, "SyncIcon", SynchronizeCurrentFolder},
    {"Lumora_Button_6", IDS_BTN_ABOUT, IDS_BTN_ABOUT_HINT, "HelpIcon", ShowAboutBox},
}};

// Office enumeration values passed as plain integers to the late-bound CommandBars calls.
constexpr std::int32_t msoControlButton = 1;
constexpr std::int32_t msoBarTop = 1;
constexpr std::int32_t msoButtonIconAndCaption = 3;
constexpr int kFaceSize = 16;
constexpr std::string_view kShowToolbarValue = "ShowToolbar";
constexpr std::string_view kCommandBarClass = "MsoCommandBar";
constexpr std::string_view kCommandBarPopupClass = "MsoCommandBarPopup";

bool Put(const com::Ptr<com::IDispatch>& object, std::string_view name, com::Variant value) {
    return com::Succeeded(com::PutProperty(object.get(), name, std::move(value)));
}

// The system's button-face colour as 0x00RRGGBB.
std::uint32_t ButtonFaceColour() {
    // Only a QGuiApplication has a palette to read; otherwise a fixed light grey is returned.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        return QGuiApplication::palette().color(QPalette::Button).rgb() & 0x00FFFFFFu;
    return 0x00F0F0F0u;
}

// The icon drawn at (0, 0) on a square of the button-face colour.
win::Bitmap FaceBitmap(const QImage& icon) {
    // Every pixel starts as the button colour, so pixels the icon leaves transparent or uncovered
    // keep it; larger icons are cropped to their top-left 16 by 16.
    win::Bitmap face{kFaceSize, kFaceSize, {}};
    face.pixels.assign(kFaceSize * kFaceSize, ButtonFaceColour());
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < std::min(kFaceSize, argb.height()); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < std::min(kFaceSize, argb.width()); ++x) {
            // 16-colour icons are either opaque or masked out.
            if (qAlpha(line[x]) >= 128)
                face.pixels[static_cast<std::size_t>(y * kFaceSize + x)] = line[x] & 0x00FFFFFFu;
        }
    }
    return face;
}

// True only when the key opens and ShowToolbar reads as the string "0"; a missing key or value, or
// any other text, leaves the toolbar shown.
bool ShowToolbarValueSaysHidden() {
    auto key = win::RegKey::Open(win::HKEY_CURRENT_USER, kPluginRegistryKey, win::KEY_READ);
    if (!key.ok()) return false;
    auto value = key.value().QueryString(kShowToolbarValue);
    return value.ok() && value.value() == "0";
}

// The explorer's window through its IOleWindow; null when it cannot be had.
win::HWND ExplorerWindowOf(TExchangeExtension& extension) {
    if (!extension.Explorer) return nullptr;
    const auto& explorer = extension.Explorer->DefaultInterface();
    const auto oleWindow = explorer ? explorer.As<outlook::IOleWindow>() : nullptr;
    win::HWND window = nullptr;
    if (!oleWindow || com::Failed(oleWindow->GetWindow(&window))) return nullptr;
    return window;
}

// Shows `page` in a placeholder dialog owned by `window`; OK applies it.
void ShowInPlaceholder(win::HWND window, TPropPage& page) {
    TPlaceholderDlg dialog(win::gui::WidgetOf(window));
    (void)ShowPageInDialog(dialog, page);
}

// The pages opened from the bar work on the displayed folder and its store, as a sheet works on
// the object it was opened for.
void TargetTheCurrentFolder(TExchangeExtension& extension) {
    // A folder or store that cannot be opened gives null, and the setters below then empty the
    // matching target identifier.
    const auto currentFolder = extension.OpenCurrentFolder();
    const auto currentStore = extension.OpenCurrentStore();
    extension.SetTargetFolder(currentFolder.get());
    extension.SetTargetStore(currentStore.get());
}

// What a click on the button of `row` runs: the row's handler on the extension object. Nothing
// escapes into the client.
TOutlookCommandBarButton::TClickEvent ClickHandler(THandler handler) {
    // The function pointer is copied into the lambda; the extension is looked up at click time, so
    // a click after the singleton is gone does nothing.
    return [handler](TOutlookCommandBarButton&, com::Ptr<outlook::_CommandBarButton>, bool&) {
        try {
            if (TExchangeExtension* extension = ExchangeExtension()) handler(*extension);
        } catch (...) {
        }
    };
}

// Right and bottom edges are exclusive: with left 10 and right 30, x 29 is inside and x 30 is not.
bool PointInRect(const win::RECT& rect, const win::POINT& point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

std::int32_t IntProperty(const com::Ptr<com::IDispatch>& object, std::string_view name) {
    const auto result = com::GetProperty(object.get(), name);
    // An unreadable property throws, and the click hook catches that per button, so that button is
    // skipped; a value that does not convert to an int reads as 0.
    if (!result.ok()) throw std::runtime_error("no " + std::string(name));
    return result.value.ToInt32().value_or(0);
}

}  // namespace

void BuildToolbar(TExchangeExtension& extension, const com::Ptr<com::IDispatch>& explorer) {
    try {
        if (!extension.Explorer || !explorer) return;
        const auto bars = com::GetProperty(explorer.get(), "CommandBars").Object();
        if (!bars) return;
        // A bar already present under kCommandBarName is left alone, with no buttons or sinks
        // added.
        if (com::GetProperty(bars.get(), "Item", {com::Variant(kCommandBarName)}).Object()) return;
        // Add arguments: the name, position at the top, no menu-bar argument and Temporary true.
        const auto bar = com::CallMethod(bars.get(), "Add",
                                         {com::Variant(kCommandBarName), com::Variant(msoBarTop),
                                          com::Variant::Missing(), com::Variant(true)})
                             .Object();
        if (!bar) return;
        (void)Put(bar, "Visible", false);
        const auto controls = com::GetProperty(bar.get(), "Controls").Object();
        if (!controls) return;
        for (std::size_t i = 0; i < kButtons.size(); ++i) {
            const auto& row = kButtons[i];
            // A failed Add stops the loop, leaving the buttons made so far in Explorer.Buttons and
            // the bar hidden.
            const auto button = com::CallMethod(controls.get(), "Add",
                                                {com::Variant(msoControlButton),
                                                 com::Variant::Missing(), com::Variant::Missing(),
                                                 com::Variant::Missing(), com::Variant(true)})
                                    .Object();
            if (!button) return;
            // Only the last row, the About button, starts a new group.
            if (i == kButtons.size() - 1) (void)Put(button, "BeginGroup", true);
            (void)Put(button, "Caption", LoadResString(row.Caption));
            (void)Put(button, "ToolTipText", LoadResString(row.ToolTip));
            (void)Put(button, "Tag", row.Tag);
            auto sink = std::make_unique<TOutlookCommandBarButton>(button);
            sink->OnClick = ClickHandler(row.Handler);
            PasteButtonFace(row.Icon, button);
            // Pushed in row order, so Buttons[i] matches kButtons[i] for the indices
            // UpdateToolbarState uses.
            extension.Explorer->Buttons.push_back(std::move(sink));
        }
        if (!ShowToolbarValueSaysHidden()) (void)Put(bar, "Visible", true);
        // Buttons without a Click event are served by watching the bar's window instead.
        const auto& buttons = extension.Explorer->Buttons;
        // Only the last button is checked for event support; ToolbarClickHook being non-null
        // prevents a second hook while one is installed.
        if (!buttons.empty() && !buttons.back()->SupportsEvents() && ToolbarClickHook == nullptr)
            ToolbarClickHook = win::SetWindowsHookEx(win::WH_GETMESSAGE, ToolbarClickHookProc,
                                                     nullptr, win::GetCurrentThreadId());
    } catch (...) {
    }
}

void PasteButtonFace(std::string_view iconName, const com::Ptr<com::IDispatch>& button) {
    try {
        // A missing resource or data that does not load as an ICO leaves the button with only its
        // caption and the clipboard untouched.
        const auto data = LoadResData(iconName);
        QImage icon;
        if (data.empty() || !icon.loadFromData(data.data(), static_cast<int>(data.size()), "ICO"))
            return;
        // PasteFace reads the clipboard, so its previous content is saved first and restored
        // afterwards, even when drawing or pasting throws.
        TSaveClipboard saved;
        (void)saved.Save();
        try {
            const win::Bitmap face = FaceBitmap(icon);
            if (win::OpenClipboard(nullptr)) {
                (void)win::EmptyClipboard();
                (void)win::SetClipboardData(win::CF_BITMAP, face);
                (void)win::CloseClipboard();
            }
            (void)Put(button, "Style", msoButtonIconAndCaption);
            (void)com::CallMethod(button.get(), "PasteFace");
        } catch (...) {
        }
        (void)saved.Restore();
    } catch (...) {
    }
}

void UpdateToolbarState(TExchangeExtension& extension, mapi::IMsgStore* store,
                        mapi::IMAPIProp* object) {
    try {
        // Needs one sink per row, because buttons 1 to 3 are indexed directly; buttons 0 and 4 are
        // never disabled here.
        if (!extension.Explorer || extension.Explorer->Buttons.size() < kButtons.size()) return;
        // Mailbox options need a GroupWare store; folder options also need a folder for which
        // IsMailFolder is false; sync also accepts a folder for which IsIPMSubtree is true.
        const bool isGroupWare = store != nullptr && IsGroupWareStore(store);
        const auto folder =
            object != nullptr ? com::Ptr<mapi::IMAPIProp>(object).As<mapi::IMAPIFolder>() : nullptr;
        // An object whose container class cannot be read counts as a mail folder.
        const bool folderEnabled = isGroupWare && folder && !IsMailFolder(folder.get());
        const bool syncEnabled =
            folderEnabled || (isGroupWare && folder && IsIPMSubtree(folder.get(), store));
        const auto& buttons = extension.Explorer->Buttons;
        (void)Put(buttons[1]->DefaultInterface(), "Enabled", isGroupWare);
        (void)Put(buttons[2]->DefaultInterface(), "Enabled", folderEnabled);
        (void)Put(buttons[3]->DefaultInterface(), "Enabled", syncEnabled);
    } catch (...) {
    }
}

// Reopens the current store and folder from their identifiers; either may be null, which disables
// the buttons that need it.
void UpdateToolbarState(TExchangeExtension& extension) {
    const auto store = extension.OpenCurrentStore();
    const auto folder = extension.OpenCurrentFolder();
    UpdateToolbarState(extension, store.get(), folder.get());
}

void ShowMailboxesDialog(TExchangeExtension& extension) {
    const win::HWND window = ExplorerWindowOf(extension);
    if (window == nullptr) return;
    {
        const auto page = CreateToolsOptionsPage(extension.Session, StoreOptionsPageFactory());
        ShowInPlaceholder(window, *page);
    }
    UpdateToolbarState(extension);
}

void ShowMailboxOptionsDialog(TExchangeExtension& extension) {
    const win::HWND window = ExplorerWindowOf(extension);
    if (window == nullptr) return;
    // The page works on the target store, so the target is set from the displayed folder and store
    // first.
    TargetTheCurrentFolder(extension);
    // A null factory or a null page shows nothing, but the toolbar is still refreshed.
    if (const auto factory = StoreOptionsPageFactory()) {
        const auto target = extension.OpenTargetStore();
        if (const auto page = factory(target.get())) ShowInPlaceholder(window, *page);
    }
    UpdateToolbarState(extension);
}

void ShowFolderOptionsDialog(TExchangeExtension& extension) {
    const win::HWND window = ExplorerWindowOf(extension);
    if (window == nullptr) return;
    TargetTheCurrentFolder(extension);
    const auto page =
        CreateFolderOptionsPage({extension.OpenTargetFolder(), extension.OpenTargetStore(),
                                 extension.SyncManager.get(), StoreOptionsPageFactory()});
    ShowInPlaceholder(window, *page);
}

void SynchronizeCurrentFolder(TExchangeExtension& extension) {
    // Without a sync manager, an openable current store and folder, or with the folder already
    // queued, the click does nothing, so repeated clicks queue the folder once.
    if (!extension.SyncManager) return;
    const auto store = extension.OpenCurrentStore();
    const auto folder = extension.OpenCurrentFolder();
    if (!store || !folder || extension.SyncManager->IsFolderQueued(store.get(), folder.get()))
        return;
    // Urgent: right after the request that is running.
    extension.SyncManager->QueueFolderSync(store.get(), folder.get(), true);
}

void ShowAboutBox(TExchangeExtension& extension) {
    const win::HWND window = ExplorerWindowOf(extension);
    if (window == nullptr) return;
    TAboutDlg about(win::gui::WidgetOf(window));
    (void)about.ShowModal();
}

win::LRESULT ToolbarClickHookProc(int code, win::WPARAM wParam, win::LPARAM lParam) {
    // The next hook is called first and its result is returned on every path; this hook only
    // observes messages.
    const win::LRESULT result = win::CallNextHookEx(ToolbarClickHook, code, wParam, lParam);
    try {
        const auto* message = reinterpret_cast<const win::MSG*>(lParam);
        TExchangeExtension* extension = ExchangeExtension();
        // Acts only on left-button presses that are being removed from the queue, so a message
        // that is merely peeked is not handled twice.
        if (code != win::HC_ACTION || message == nullptr || extension == nullptr ||
            !extension->Explorer || (wParam & win::PM_REMOVE) == 0 ||
            message->message != win::WM_LBUTTONDOWN)
            return result;
        std::array<char, 1024> text{};
        std::array<char, 1024> className{};
        (void)win::GetWindowText(message->hwnd, text.data(), static_cast<int>(text.size()));
        (void)win::GetClassName(message->hwnd, className.data(),
                                static_cast<int>(className.size()));
        const std::string_view classView(className.data());
        // Only the plug-in's own bar counts: window text equal to kCommandBarName, in either
        // command-bar window class.
        if (std::string_view(text.data()) != kCommandBarName ||
            (classView != kCommandBarClass && classView != kCommandBarPopupClass))
            return result;
        // Client coordinates come from lParam, low word x and high word y; for example, 0x00140032
        // gives (50, 20).
        const win::POINT click{win::LOWORD(static_cast<std::uintptr_t>(message->lParam)),
                               win::HIWORD(static_cast<std::uintptr_t>(message->lParam))};
        // A handler may take the explorer object along: the list is read afresh each time.
        for (std::size_t i = 0; extension->Explorer && i < extension->Explorer->Buttons.size();
             ++i) {
            try {
                TOutlookCommandBarButton* sink = extension->Explorer->Buttons[i].get();
                const auto button = sink->DefaultInterface();
                // Left and Top are treated as screen coordinates and converted into the bar
                // window's client space; for example, a 23 by 22 button at screen (400, 100) on a
                // bar at screen (380, 90) covers client (20, 10) to (43, 32).
                const std::int32_t left = IntProperty(button, "Left");
                const std::int32_t top = IntProperty(button, "Top");
                win::POINT topLeft{left, top};
                win::POINT bottomRight{left + IntProperty(button, "Width"),
                                       top + IntProperty(button, "Height")};
                if (!win::ScreenToClient(message->hwnd, topLeft) ||
                    !win::ScreenToClient(message->hwnd, bottomRight))
                    continue;
                if (!PointInRect({topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, click) ||
                    !sink->OnClick)
                    continue;
                // The handler is copied before the call because it may destroy the sink along with
                // the explorer object.
                auto handler = sink->OnClick;
                bool cancelDefault = false;
                handler(*sink, button.As<outlook::_CommandBarButton>(), cancelDefault);
            } catch (...) {
            }
        }
    } catch (...) {
    }
    return result;
}

}  // namespace fernlink
