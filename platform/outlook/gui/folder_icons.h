#pragma once

#include <QIcon>
#include <string_view>

namespace outlook::gui {

// Icons drawn by the host, so they say what they mean at any size: a folder's by its container
// class ("IPF.Contact" a contact card, "IPF.Appointment" a calendar page, "IPF.Task" a check
// mark, "IPF.StickyNote" a note, "IPF.Note" and anything else a mail folder), a store's, and an
// item's by its message class.
QIcon FolderIcon(std::string_view containerClass);
QIcon StoreIcon();
QIcon ItemIcon(std::string_view messageClass);
// The small padlock shown for private items.
QIcon PrivateIcon();

}  // namespace outlook::gui
