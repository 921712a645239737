#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

namespace fernlink {

// A window handle of the window stand-in (32 bits, 0 for none).
using TWindowHandle = std::uint32_t;

// The property-sheet message a page sends when it holds changes: the sheet enables Apply.
inline constexpr std::uint32_t PSM_CHANGED = 0x0468;

// Sends `message` with its parameters to the parent window of `window` (SendMessage to GetParent).
// The Outlook integration installs it over the window stand-in; without one nothing is sent.
using TSendToParent = std::function<void(TWindowHandle window, std::uint32_t message,
                                         std::uintptr_t wParam, std::intptr_t lParam)>;
void SetSendToParent(TSendToParent send);

// The base of the plug-in's property pages: a borderless form ("PropPage", 301 by 304, MS Sans
// Serif 8 point) shown inside a page of a property sheet or inside the placeholder dialog.
class TPropPage : public QWidget {
public:
    explicit TPropPage(QWidget* parent = nullptr);

    // The page holds changes not yet applied.
    bool Modified = false;
    // The property-sheet page that hosts the form; 0 inside the placeholder dialog.
    TWindowHandle PageWindow = 0;

    // Writes the page's settings; the base page has none.
    virtual void Apply() {}

    // Sets Modified. When it becomes true inside a property sheet (PageWindow not 0), tells the
    // sheet with PSM_CHANGED (first parameter PageWindow, second 0) so that it enables Apply.
    void SetModified(bool value);
};

}  // namespace fernlink
