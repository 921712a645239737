#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/outlook/host/host.h"

class QListWidget;

namespace outlook::gui {

// An item window (contact, appointment, task, note or mail): the fields the host reads and writes
// (ReadItemFields), the body, and the attachments with Open and Save As. Save writes only the
// fields the user changed, so an item opened and closed unchanged is not written. Its window
// handle has the class "OutlookInspector".
class ItemWindow : public QMainWindow {
public:
    // An existing item of `folder`.
    ItemWindow(Host& host, QWidget* explorer, std::string folder, mapi::Binary entryId);
    // A new item of `kind` (contact, appointment, task, note, mail) to be made in `folder`.
    ItemWindow(Host& host, QWidget* explorer, std::string folder, const std::string& kind);

    const mapi::Binary& EntryId() const { return entryId_; }
    const std::string& Kind() const { return kind_; }
    // What the editors hold, and what differs from the item as it was read.
    ItemFields Values() const;
    ItemFields Changes() const;
    // The editor of field `name` (a QLineEdit, QPlainTextEdit, QComboBox, QCheckBox or
    // QDateTimeEdit); null when this kind has none.
    QWidget* Editor(const std::string& name) const;
    QListWidget* Attachments() const { return attachments_; }

    // Writes the changes; false (and a message box) when the host refused them.
    bool Save();
    // Runs after every successful save.
    void SetSaved(std::function<void()> saved) { saved_ = std::move(saved); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void Load();
    void OpenAttachment(bool saveAs);
    void UpdateTitle();
    // Asks about unsaved changes: false when the user keeps the window open.
    bool MayClose();

    Host& host_;
    std::string folder_;
    mapi::Binary entryId_;
    std::string kind_;
    ItemFields original_;
    ItemFields loaded_;  // what the editors showed after the last load
    std::vector<AttachmentInfo> attachmentInfo_;
    std::vector<std::pair<std::string, QWidget*>> editors_;
    QListWidget* attachments_ = nullptr;
    std::function<void()> saved_;
    bool closeApproved_ = false;  // WM_CLOSE asked and the user let the window go
};

// The kind of item (contact, appointment ...) a message class stands for; "mail" for others.
std::string KindOfMessageClass(const std::string& messageClass);

}  // namespace outlook::gui
