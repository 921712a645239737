/*
 * Builds and runs one item window: a form of editors chosen by the item's kind, a body box and,
 * for mail or for items that have attachments, an attachment list. Build makes the editors once
 * from FieldsOf and keeps them by field name in editors_. Load fills them from original_, and
 * Values reads them back. loaded_ holds Values taken right after Load, so Changes compares against
 * what was shown rather than what was stored. Save sends Changes to the host as a new item or as a
 * change, then re-reads and reloads. Closing is approved once, either in the native window
 * procedure on WM_CLOSE or in closeEvent, with closeApproved_ passing the answer between them.
 */
#include "platform/outlook/gui/item_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/outlook/gui/document_opener.h"
#include "platform/outlook/gui/folder_icons.h"
#include "platform/win/desktop_root.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"

namespace outlook::gui {
namespace {

// How a field is edited. Private is a check box for sensitivity, and Recurrence is an editable
// combo box whose text is the value.
enum class Editor { Line, Text, Time, Choice, Check, Private, Recurrence };

// value is what the host stores; label is what the combo box shows.
struct Choice {
    const char* value;
    const char* label;
};

// name is the host field and also the editor's object name. label is the form row's text, the text
// of a Check box, or the heading of a Text field. choices fill Choice editors.
struct FieldDef {
    const char* name;
    const char* label;
    Editor editor;
    std::vector<Choice> choices;
};

// In each pair the first string is saved and the second is shown.
const std::vector<Choice> kBusy{
    {"free", "Free"}, {"tentative", "Tentative"}, {"busy", "Busy"}, {"oof", "Out of Office"}};
const std::vector<Choice> kStatus{{"0", "Not Started"},
                                  {"1", "In Progress"},
                                  {"2", "Completed"},
                                  {"3", "Waiting on someone else"},
                                  {"4", "Deferred"}};
const std::vector<Choice> kImportance{{"low", "Low"}, {"normal", "Normal"}, {"high", "High"}};
const std::vector<Choice> kColor{
    {"0", "Blue"}, {"1", "Green"}, {"2", "Pink"}, {"3", "Yellow"}, {"4", "White"}};

// Field order here is form order. Any kind not named below, mail included, gets the mail fields.
// The Text field is placed below the form, not in it.
std::vector<FieldDef> FieldsOf(const std::string& kind) {
    if (kind == "contact")
        return {
            {"subject", "File as:", Editor::Line, {}},  {"name", "Full name:", Editor::Line, {}},
            {"given", "First name:", Editor::Line, {}}, {"surname", "Last name:", Editor::Line, {}},
            {"company", "Company:", Editor::Line, {}},  {"email", "E-mail:", Editor::Line, {}},
            {"sensitivity", "", Editor::Private, {}},   {"body", "Notes:", Editor::Text, {}}};
    if (kind == "appointment")
        return {{"subject", "Subject:", Editor::Line, {}},
                {"location", "Location:", Editor::Line, {}},
                {"start", "Start (UTC):", Editor::Time, {}},
                {"end", "End (UTC):", Editor::Time, {}},
                {"busy", "Show time as:", Editor::Choice, kBusy},
                {"recurrence", "Recurrence:", Editor::Recurrence, {}},
                {"sensitivity", "", Editor::Private, {}},
                {"body", "Notes:", Editor::Text, {}}};
    if (kind == "task")
        return {{"subject", "Subject:", Editor::Line, {}},
                {"due", "Due (UTC):", Editor::Time, {}},
                {"status", "Status:", Editor::Choice, kStatus},
                {"importance", "Priority:", Editor::Choice, kImportance},
                {"complete", "Complete", Editor::Check, {}},
                {"sensitivity", "", Editor::Private, {}},
                {"body", "Notes:", Editor::Text, {}}};
    if (kind == "note")
        return {{"subject", "Title:", Editor::Line, {}},
                {"color", "Color:", Editor::Choice, kColor},
                {"body", "Text:", Editor::Text, {}}};
    return {{"to", "To:", Editor::Line, {}},
            {"cc", "Cc:", Editor::Line, {}},
            {"bcc", "Bcc:", Editor::Line, {}},
            {"subject", "Subject:", Editor::Line, {}},
            {"importance", "Importance:", Editor::Choice, kImportance},
            {"body", "", Editor::Text, {}}};
}

// The time editors' minimum, shown as "None" through the special value text. Values turns it into
// an empty string, so it stands for no time.
const QDateTime& NoTime() {
    static const QDateTime none(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    return none;
}

// The word after the dash in the title; unknown kinds read as Message.
QString KindLabel(const std::string& kind) {
    if (kind == "contact") return QStringLiteral("Contact");
    if (kind == "appointment") return QStringLiteral("Appointment");
    if (kind == "task") return QStringLiteral("Task");
    if (kind == "note") return QStringLiteral("Note");
    return QStringLiteral("Message");
}

}  // namespace

// Matches prefixes at position 0 only, so "IPM.Contact.Custom" is a contact but "X.IPM.Contact" is
// mail.
std::string KindOfMessageClass(const std::string& messageClass) {
    auto is = [&](const char* prefix) { return messageClass.rfind(prefix, 0) == 0; };
    if (is("IPM.Contact")) return "contact";
    if (is("IPM.Appointment")) return "appointment";
    if (is("IPM.Task")) return "task";
    if (is("IPM.StickyNote")) return "note";
    return "mail";
}

// A failed read still builds the window from whatever was read, then disables it and reports the
// error. A disabled window closes without asking, as MayClose shows.
ItemWindow::ItemWindow(Host& host, QWidget* explorer, std::string folder, mapi::Binary entryId)
    : QMainWindow(explorer, Qt::Window),
      host_(host),
      folder_(std::move(folder)),
      entryId_(std::move(entryId)) {
    auto status = host_.ReadItem(entryId_, original_, attachmentInfo_);
    // A missing class gives an empty string and so the kind mail.
    kind_ = KindOfMessageClass(original_.count("class") ? original_["class"] : "");
    Build();
    Load();
    if (!status.ok()) {
        setEnabled(false);
        win::MessageBox(win::gui::HandleOf(this), status.error, "Outlook",
                        win::MB_OK | win::MB_ICONERROR);
    }
}

// An empty entry id marks the item as new: Save creates it, and the title reads Untitled.
ItemWindow::ItemWindow(Host& host, QWidget* explorer, std::string folder, const std::string& kind)
    : QMainWindow(explorer, Qt::Window), host_(host), folder_(std::move(folder)), kind_(kind) {
    Build();
    Load();
}

void ItemWindow::Build() {
    // Deleted on close, so a closed window is never reused.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ItemWindow"));
    setWindowIcon(ItemIcon(*MessageClassOfKind(kind_)));
    auto* tools = addToolBar(QStringLiteral("Standard"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools
        ->addAction(QStringLiteral("&Save and Close"), this,
                    [this] {
                        // Closes only when the save went through; a failed save leaves the window
                        // open with its edits.
                        if (Save()) close();
                    })
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    tools->addAction(QStringLiteral("Save"), this, [this] { (void)Save(); })
        ->setShortcut(QKeySequence::Save);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Close"), this, [this] { close(); });

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->addLayout(form);
    // Kept aside so the single Text field can be placed under the form and take the spare height.
    QPlainTextEdit* body = nullptr;
    QString bodyLabel;
    for (const auto& def : FieldsOf(kind_)) {
        QWidget* editor = nullptr;
        switch (def.editor) {
            case Editor::Line:
                editor = new QLineEdit;
                break;
            case Editor::Text:
                body = new QPlainTextEdit;
                bodyLabel = QString::fromLatin1(def.label);
                editor = body;
                break;
            case Editor::Time: {
                auto* time = new QDateTimeEdit;
                // UTC and the same format that Load parses and Values writes, so times come back
                // unchanged.
                time->setTimeSpec(Qt::UTC);
                time->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
                time->setCalendarPopup(true);
                // The minimum doubles as "no time": at NoTime the editor shows None.
                time->setMinimumDateTime(NoTime());
                time->setSpecialValueText(QStringLiteral("None"));
                editor = time;
                break;
            }
            case Editor::Choice:
            case Editor::Recurrence: {
                auto* box = new QComboBox;
                if (def.editor == Editor::Recurrence) {
                    // Editable so patterns the list lacks can be typed; for this box the text, not
                    // the item data, is the value.
                    box->setEditable(true);
                    for (const char* pattern : {"none", "daily", "weekly", "monthly", "yearly"})
                        box->addItem(QString::fromLatin1(pattern), QString::fromLatin1(pattern));
                } else {
                    for (const auto& choice : def.choices)
                        box->addItem(QString::fromLatin1(choice.label),
                                     QString::fromLatin1(choice.value));
                }
                editor = box;
                break;
            }
            case Editor::Check:
                editor = new QCheckBox(QString::fromLatin1(def.label));
                break;
            case Editor::Private:
                editor = new QCheckBox(QStringLiteral("Private"));
                editor->setToolTip(
                    QStringLiteral("Others who can see this folder do not see the details"));
                break;
        }
        // Each editor can be found by its field name.
        editor->setObjectName(QString::fromLatin1(def.name));
        editors_.emplace_back(def.name, editor);
        if (def.editor == Editor::Text) continue;  // below the form, taking the rest of the height
        // Check boxes carry their own text, so their rows get no label.
        if (def.editor == Editor::Check || def.editor == Editor::Private)
            form->addRow(QString(), editor);
        else
            form->addRow(QString::fromLatin1(def.label), editor);
    }
    if (body) {
        if (!bodyLabel.isEmpty()) {
            bodyLabel.chop(1);  // "Notes:" above a box reads as a heading: "Notes"
            auto* heading = new QLabel(bodyLabel);
            heading->setBuddy(body);
            layout->addWidget(heading);
        }
        body->setMinimumHeight(120);
        layout->addWidget(body, 1);
    }
    // Mail always gets the list, even when it has no attachments; other kinds get it only when the
    // read item has some, so new non-mail items have none.
    if (kind_ == "mail" || !attachmentInfo_.empty()) {
        auto* group = new QGroupBox(QStringLiteral("Attachments"));
        auto* row = new QHBoxLayout(group);
        attachments_ = new QListWidget;
        attachments_->setObjectName(QStringLiteral("Attachments"));
        attachments_->setMaximumHeight(90);
        row->addWidget(attachments_, 1);
        auto* buttons = new QVBoxLayout;
        auto* open = new QPushButton(QStringLiteral("&Open"));
        auto* saveAs = new QPushButton(QStringLiteral("Save &As..."));
        buttons->addWidget(open);
        buttons->addWidget(saveAs);
        buttons->addStretch();
        row->addLayout(buttons);
        connect(open, &QPushButton::clicked, this, [this] { OpenAttachment(false); });
        connect(saveAs, &QPushButton::clicked, this, [this] { OpenAttachment(true); });
        // Activating a list item opens it, as the Open button does.
        connect(attachments_, &QListWidget::itemActivated, this, [this] { OpenAttachment(false); });
        layout->addWidget(group);
    }
    setCentralWidget(central);
    // Notes get a smaller window.
    resize(kind_ == "note" ? 360 : 560, kind_ == "note" ? 340 : 520);
    // The window procedure asks about unsaved changes on WM_CLOSE, so the window and its handle
    // stay together when the user cancels.
    win::gui::Attach(this, "OutlookInspector",
                     [this](win::HWND window, win::UINT message, win::WPARAM wParam,
                            win::LPARAM lParam) -> win::LRESULT {
                         if (message == win::WM_CLOSE) {
                             // Returning 0 consumes WM_CLOSE, so DefWindowProc never closes the
                             // window.
                             if (!MayClose()) return 0;
                             // Recorded so closeEvent does not ask a second time.
                             closeApproved_ = true;
                         }
                         return win::DefWindowProc(window, message, wParam, lParam);
                     });
}

void ItemWindow::Load() {
    // Fields the item lacks load as empty strings; the editor's type, found by qobject_cast,
    // decides how the value is shown.
    for (auto& [name, editor] : editors_) {
        auto found = original_.find(name);
        const std::string value = found == original_.end() ? std::string() : found->second;
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(QString::fromStdString(value));
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
            text->setPlainText(QString::fromStdString(value));
        } else if (auto* time = qobject_cast<QDateTimeEdit*>(editor)) {
            // A missing or unparsable time shows as None.
            QDateTime at = QDateTime::fromString(QString::fromStdString(value),
                                                 QStringLiteral("yyyy-MM-dd HH:mm"));
            at.setTimeSpec(Qt::UTC);
            time->setDateTime(at.isValid() ? at : NoTime());
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // Combo boxes match by item data, which is the stored value.
            int index = box->findData(QString::fromStdString(value));
            if (box->isEditable()) {
                // For recurrence, an empty value selects none, and a pattern the list lacks, such
                // as "every 2 weeks", goes into the edit text with no item selected.
                if (value.empty()) index = box->findData(QStringLiteral("none"));
                if (index < 0) box->setEditText(QString::fromStdString(value));
            }
            if (index < 0 && !box->isEditable()) {
                // A value the list lacks stays as it is, shown as a number.
                box->addItem(QString::fromStdString(value), QString::fromStdString(value));
                index = box->count() - 1;
            }
            // An item without the field shows what the client assumes for it.
            if (value.empty() && !box->isEditable())
                index = std::max(0, box->findData(name == "importance" ? QStringLiteral("normal")
                                                  : name == "busy"     ? QStringLiteral("busy")
                                                                   : box->itemData(0).toString()));
            if (index >= 0) box->setCurrentIndex(index);
        } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
            // Private is checked only for sensitivity "private", and a Check box only for the
            // exact text "true".
            check->setChecked(name == "sensitivity" ? value == "private" : value == "true");
        }
    }
    if (attachments_) {
        attachments_->clear();
        for (const auto& info : attachmentInfo_) {
            auto* item = new QListWidgetItem(QStringLiteral("%1 (%2 bytes)")
                                                 .arg(QString::fromStdString(info.name))
                                                 .arg(info.size),
                                             attachments_);
            // The attachment number and raw name ride on the list item for OpenAttachment.
            item->setData(Qt::UserRole, static_cast<qulonglong>(info.number));
            item->setData(Qt::UserRole + 1, QString::fromStdString(info.name));
        }
    }
    // Taken after every editor is set, so defaults shown for missing fields count as unchanged.
    loaded_ = Values();
    UpdateTitle();
}

// The subject comes from original_, so the title follows the last load or save, not unsaved
// typing.
void ItemWindow::UpdateTitle() {
    auto subject = original_.find("subject");
    const QString name = entryId_.empty() ? QStringLiteral("Untitled")
                         : subject == original_.end() || subject->second.empty()
                             ? QStringLiteral("(no subject)")
                             : QString::fromStdString(subject->second);
    setWindowTitle(name + QStringLiteral(" - ") + KindLabel(kind_));
}

// Linear search; null for a field this kind does not have.
QWidget* ItemWindow::Editor(const std::string& name) const {
    for (const auto& [field, editor] : editors_) {
        if (field == name) return editor;
    }
    return nullptr;
}

// Every editor yields an entry, empty when blank.
ItemFields ItemWindow::Values() const {
    ItemFields values;
    for (const auto& [name, editor] : editors_) {
        std::string value;
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            value = line->text().toStdString();
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
            value = text->toPlainText().toStdString();
        } else if (auto* time = qobject_cast<QDateTimeEdit*>(editor)) {
            // NoTime means no time and gives an empty string.
            if (time->dateTime() != NoTime())
                value = time->dateTime()
                            .toUTC()
                            .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                            .toStdString();
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            value = box->isEditable() ? box->currentText().toStdString()
                                      : box->currentData().toString().toStdString();
            // Choosing none gives an empty value; Changes sends an emptied recurrence as none
            // again.
            if (box->isEditable() && value == "none") value.clear();
        } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
            // Unchecking keeps any other stored sensitivity. Example: a stored "confidential"
            // stays unless checked, when it becomes "private"; a stored "private" that is
            // unchecked becomes "normal"; a missing field counts as "normal".
            if (name == "sensitivity") {
                auto was = original_.find(name);
                const std::string before = was == original_.end() ? "normal" : was->second;
                value = check->isChecked() ? "private" : (before == "private" ? "normal" : before);
            } else {
                value = check->isChecked() ? "true" : "false";
            }
        }
        values[name] = value;
    }
    return values;
}

ItemFields ItemWindow::Changes() const {
    ItemFields changes;
    const bool fresh = entryId_.empty();
    for (const auto& [name, value] : Values()) {
        // A new item keeps what is filled in; an existing one what the user changed since it was
        // shown (so fields the item lacks, shown with their defaults, are not written).
        if (fresh ? !value.empty() : loaded_.at(name) != value) changes[name] = value;
    }
    // Times cannot be emptied through the host's fields: leave them out.
    for (const char* name : {"start", "end", "due"}) {
        if (auto it = changes.find(name); it != changes.end() && it->second.empty())
            changes.erase(it);
    }
    // After the time filtering, an emptied recurrence is sent as none.
    if (auto it = changes.find("recurrence"); it != changes.end() && it->second.empty())
        it->second = "none";
    return changes;
}

// A new item takes the made entry id only when creation succeeds, so a later Save changes that
// item rather than creating another.
bool ItemWindow::Save() {
    const ItemFields changes = Changes();
    HostStatus status = HostStatus::Ok();
    if (entryId_.empty()) {
        mapi::Binary made;
        status = host_.CreateItem(folder_, kind_, changes, &made);
        if (status.ok()) entryId_ = made;
    } else {
        status = host_.ChangeItem(entryId_, changes);
    }
    if (!status.ok()) {
        win::MessageBox(win::gui::HandleOf(this), "The item could not be saved.\n\n" + status.error,
                        "Outlook", win::MB_OK | win::MB_ICONERROR);
        return false;
    }
    // Re-reads only when something was written, so loaded_ and the title follow the stored item;
    // saved_ runs even when nothing was written.
    if (!changes.empty()) {
        (void)host_.ReadItem(entryId_, original_, attachmentInfo_);
        Load();
    }
    if (saved_) saved_();
    return true;
}

void ItemWindow::OpenAttachment(bool saveAs) {
    if (!attachments_ || !attachments_->currentItem()) return;
    const auto number =
        static_cast<ULONG>(attachments_->currentItem()->data(Qt::UserRole).toULongLong());
    QString name = attachments_->currentItem()->data(Qt::UserRole + 1).toString();
    // The stored name is outside input: only its last part, never a path, becomes a file name.
    name = QFileInfo(name).fileName();
    // Empty names and ".." fall back to "attachment"; QFileInfo gives ".." as the file name of
    // "dir/..".
    if (name.isEmpty() || name == QStringLiteral("..")) name = QStringLiteral("attachment");
    std::filesystem::path file;
    if (saveAs) {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save Attachment"), name);
        if (chosen.isEmpty()) return;
        file = chosen.toStdString();
    } else {
        auto temp = win::DesktopDir("temp");
        // With no temp folder from DesktopDir, Open does nothing.
        if (temp.empty()) return;
        file = temp / name.toStdString();
    }
    auto status = host_.SaveAttachment(entryId_, number, file);
    if (!status.ok()) {
        win::MessageBox(win::gui::HandleOf(this), status.error, "Outlook",
                        win::MB_OK | win::MB_ICONERROR);
        return;
    }
    // Only Open hands the file to OpenDocument; Save As stops after writing it.
    if (!saveAs) OpenDocument(file);
}

bool ItemWindow::MayClose() {
    // A disabled window (one whose read failed) and an unchanged one close without asking.
    if (!isEnabled() || Changes().empty()) return true;
    const int answer = win::MessageBox(win::gui::HandleOf(this), "Do you want to save changes?",
                                       "Outlook", win::MB_YESNOCANCEL | win::MB_ICONWARNING);
    if (answer == win::IDCANCEL) return false;
    // Yes closes only if the save succeeds; No drops the edits.
    return answer == win::IDNO || Save();
}

void ItemWindow::closeEvent(QCloseEvent* event) {
    // With a handle the window procedure has asked already (WM_CLOSE).
    const bool approved = std::exchange(closeApproved_, false);
    if (!approved && !MayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace outlook::gui
