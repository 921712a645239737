#pragma once

#include <QWidget>

#include "platform/win/window_types.h"

namespace fernlink {

// The base of the plug-in's property pages: a borderless form ("PropPage", 301 by 304, MS Sans
// Serif 8 point) shown inside a page of a property sheet or inside the placeholder dialog.
class TPropPage : public QWidget {
public:
    explicit TPropPage(QWidget* parent = nullptr);

    // The page holds changes not yet applied.
    bool Modified = false;
    // The property-sheet page window that hosts the form; nullptr inside the placeholder dialog.
    win::HWND PageWindow = nullptr;

    // Writes the page's settings; the base page has none.
    virtual void Apply() {}

    // Sets Modified. When it becomes true inside a property sheet (PageWindow set), sends
    // PSM_CHANGED (PageWindow, 0) to the sheet, the parent of PageWindow, which enables Apply.
    void SetModified(bool value);
};

}  // namespace fernlink
