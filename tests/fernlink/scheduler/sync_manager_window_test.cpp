// The sync manager window and its tray icon on the offscreen platform. The requests here do no
// real work, so no server is needed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <filesystem>

#include "fernlink/scheduler/fSyncManager.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "platform/outlook/host/host.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "tests/fernlink/scheduler/scheduler_support.h"
#include "tests/fernlink/ui/qt_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace fernlink::test {
namespace {

using namespace mapi;
using Names = std::vector<std::string>;

constexpr win::UINT WM_SYSCOMMAND = 0x0112;
constexpr win::WPARAM SC_MINIMIZE = 0xF020;

std::filesystem::path ScreenshotFolder() {
    const auto folder = fl::test::BuiltBinary("x").parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

class SyncManagerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<outlook::Host>(dir_ / "desktop");
        ASSERT_TRUE(host_->OpenProfile("Outlook").ok());
        ASSERT_TRUE(host_->AddStore("Box A").ok());
        previousTray_ = win::SetNotifyIconProvider(tray_);
        engine_.SetRealSync(false);
        engine_.HoldBefore("Calendar", gate_);
        manager_ = std::make_unique<TSyncManager>(host_->Session(), engine_.Engine());
    }

    void TearDown() override {
        gate_.Open();
        manager_.reset();
        win::SetNotifyIconProvider(previousTray_);
        host_.reset();
    }

    void Queue(const std::string& name) {
        com::Ptr<IMsgStore> store;
        com::Ptr<IMAPIFolder> folder;
        ASSERT_TRUE(host_->OpenFolder("Box A/" + name, store, folder).ok());
        manager_->QueueFolderSync(store.get(), folder.get(), false);
    }

    // Calendar running (held at its gate), the others waiting.
    void QueueThree() {
        for (const char* name : {"Calendar", "Contacts", "Tasks"})
            Queue(name);
        ASSERT_TRUE(RunUntil([&] { return engine_.Started().size() == 1; }));
    }

    int SelectedCount() const { return static_cast<int>(window().lvList->selectedItems().size()); }
    TwndSyncManager& window() const { return manager_->Window(); }

    fl::test::TempDir dir_;
    std::unique_ptr<outlook::Host> host_;
    std::shared_ptr<TRecordedTray> tray_ = std::make_shared<TRecordedTray>();
    std::shared_ptr<win::NotifyIconProvider> previousTray_;
    TGate gate_;
    TRecordingEngine engine_;
    std::unique_ptr<TSyncManager> manager_;
};

TEST_F(SyncManagerWindowTest, LayoutCaptionsAndStartState) {
    TwndSyncManager& w = window();
    EXPECT_EQ(w.size(), QSize(480, 277));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle().toStdString(), "Corvane GroupWare Sync Manager");
    struct Row {
        QWidget* control;
        QRect rect;
        const char* text;
    };
    for (const Row& row :
         {Row{w.Bevel1, {8, 8, 465, 233}, ""}, Row{w.lvList, {16, 16, 449, 185}, ""},
          Row{w.btnCancel, {16, 208, 75, 25}, "Cancel"},
          Row{w.bntHide, {399, 248, 75, 25}, "Hide"}}) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        EXPECT_EQ(row.control->geometry(), row.rect);
        if (auto* button = qobject_cast<QPushButton*>(row.control)) {
            EXPECT_EQ(button->text().toStdString(), row.text);
        }
    }
    EXPECT_FALSE(w.btnCancel->isEnabled());
    EXPECT_TRUE(w.bntHide->isDefault());
    QTreeWidgetItem* header = w.lvList->headerItem();
    EXPECT_EQ(header->text(0).toStdString(), "Folder");
    EXPECT_EQ(header->text(1).toStdString(), "Progress");
    EXPECT_EQ(header->text(2).toStdString(), "Status");
    EXPECT_EQ(w.lvList->columnWidth(0), 100);
    EXPECT_EQ(w.lvList->columnWidth(1), 100);
    EXPECT_FALSE(w.lvList->header()->sectionsClickable());
    EXPECT_EQ(w.lvList->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(w.mnuShowSyncMan->text().toStdString(), "Show Sync Manager");
    EXPECT_EQ(w.mnuTrayIcon.defaultAction(), w.mnuShowSyncMan);
    EXPECT_TRUE(w.N1->isSeparator());
    EXPECT_EQ(w.mnuAbout->text().toStdString(), "About Corvane GroupWare");
    EXPECT_EQ(tray_->ToolTip.toStdString(), "Corvane GroupWare Sync Manager");
    EXPECT_TRUE(tray_->Visible);
    EXPECT_EQ(w.TrayIcon().IconIndex(), 0);
    EXPECT_EQ(w.TrayIcon().CycleInterval(), 300);
}

TEST_F(SyncManagerWindowTest, TrayIconCyclesOnlyWhileRequestsAreListed) {
    TwndSyncManager& w = window();
    w.TimerTimer();
    EXPECT_FALSE(w.TrayIcon().CycleIcons());
    QueueThree();
    w.TimerTimer();
    EXPECT_TRUE(w.TrayIcon().CycleIcons());
    w.TrayIcon().CycleNext();
    EXPECT_EQ(w.TrayIcon().IconIndex(), 1);
    EXPECT_EQ(tray_->Icon.cacheKey(), w.imglTrayIcons1[1].cacheKey());
    w.TrayIcon().CycleNext();
    EXPECT_EQ(w.TrayIcon().IconIndex(), 0);
    w.TrayIcon().CycleNext();
    gate_.Open();
    ASSERT_TRUE(RunUntil([&] { return manager_->Queue().empty(); }));
    w.TimerTimer();
    EXPECT_FALSE(w.TrayIcon().CycleIcons());
    EXPECT_EQ(w.TrayIcon().IconIndex(), 0);
    EXPECT_EQ(tray_->Icon.cacheKey(), w.imglTrayIcons1[0].cacheKey());
}

TEST_F(SyncManagerWindowTest, CtrlASelectsAllRowsAndOtherModifiersDoNot) {
    QueueThree();
    struct Row {
        Qt::KeyboardModifiers modifiers;
        int selected;
    };
    for (const Row& row :
         {Row{Qt::ControlModifier | Qt::ShiftModifier, 0},
          Row{Qt::ControlModifier | Qt::AltModifier, 0}, Row{Qt::ControlModifier, 3}}) {
        SCOPED_TRACE(static_cast<int>(row.modifiers));
        window().lvList->clearSelection();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, row.modifiers);
        QApplication::sendEvent(window().lvList, &press);
        EXPECT_EQ(SelectedCount(), row.selected);
    }
}

TEST_F(SyncManagerWindowTest, MinimiseHidesAndADoubleClickOnTheTrayIconBringsItBack) {
    TwndSyncManager& w = window();
    manager_->ShowWindow();
    ASSERT_TRUE(w.isVisible());
    w.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_EQ(w.AnimatedTo.topLeft(), w.AnimationPoint) << "the caption shrinks to the tray";

    const QPoint pointer(1000, 700);
    tray_->Last->OnMouseMove(pointer);
    EXPECT_EQ(w.AnimationPoint, pointer);
    tray_->Last->OnDoubleClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.AnimatedFrom.size(), QSize(0, 0));
    EXPECT_EQ(w.AnimatedTo, w.frameGeometry());

    // The window system's minimise command is answered with 0 and hides the window too; other
    // commands take their normal course.
    EXPECT_EQ(win::SendMessage(w.Handle(), WM_SYSCOMMAND, 0xF120 /* SC_RESTORE */, 0), 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(win::SendMessage(w.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
    EXPECT_FALSE(w.isVisible());

    w.mnuShowSyncMan->trigger();
    EXPECT_TRUE(w.isVisible());
    w.bntHide->click();
    EXPECT_FALSE(w.isVisible());

    // Closing only hides: the window and its handle stay for the next request.
    manager_->ShowWindow();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(win::IsWindow(w.Handle()));
}

TEST_F(SyncManagerWindowTest, AboutBoxIsOwnedByTheWindow) {
    QWidget* owner = nullptr;
    WhenModal([&](QWidget* dialog) {
        owner = dialog->parentWidget();
        qobject_cast<QDialog*>(dialog)->accept();
    });
    window().mnuAbout->trigger();
    EXPECT_EQ(owner, &window());
}

TEST_F(SyncManagerWindowTest, ProgressCellAtOneHalfIsHalfHighlightedWithTwoPixelMargins) {
    TGate hold;
    engine_.Before("Calendar", [&](TProgress* progress) {
        progress->SetStatus("Downloading remote messages...", 0.5f);
        hold.Wait();
    });
    QueueThree();
    gate_.Open();
    ASSERT_TRUE(RunUntil([&] { return manager_->Queue().front()->Fraction == 0.5f; }));
    manager_->ShowWindow();
    window().TimerTimer();
    window().lvList->clearSelection();
    window().lvList->setCurrentItem(nullptr);
    QApplication::processEvents();

    const QImage image = window().lvList->viewport()->grab().toImage();
    const QRect cell = window().lvList->visualRect(window().lvList->model()->index(0, 1));
    const QPalette& palette = window().lvList->palette();
    const QRgb highlight = palette.color(QPalette::Active, QPalette::Highlight).rgb();
    const QRgb base = palette.color(QPalette::Active, QPalette::Base).rgb();
    const int half = cell.width() / 2;
    struct Probe {
        int x, y;
        QRgb colour;
    };
    const int top = cell.top(), bottom = cell.bottom();
    for (const Probe& probe :
         {Probe{0, top + 2, highlight}, Probe{half - 1, top + 2, highlight},
          Probe{half - 1, bottom - 2, highlight}, Probe{half, top + 2, base},
          Probe{cell.width() - 1, top + 5, base}, Probe{0, top + 1, base}, Probe{0, top, base},
          Probe{half - 1, bottom - 1, base}, Probe{half - 1, bottom, base}}) {
        SCOPED_TRACE(testing::Message() << "x " << probe.x << " y " << probe.y);
        EXPECT_EQ(image.pixel(cell.left() + probe.x, probe.y), probe.colour);
    }
    fernlink::test::SaveScreenshot(&window(), "sync-manager-running-queued");
    hold.Open();
}

TEST_F(SyncManagerWindowTest, ScreenshotsOfTheRowsAndBothTraySets) {
    // A request that failed, seen while it ends (its status still up), with two waiting behind.
    TGate hold;
    engine_.Before("Calendar", [&](TProgress* progress) {
        progress->SetStatus("Failed to connect to 127.0.0.1", 0.0f);
        hold.Wait();
    });
    QueueThree();
    gate_.Open();
    ASSERT_TRUE(RunUntil(
        [&] { return manager_->Queue().front()->StatusText == "Failed to connect to 127.0.0.1"; }));
    manager_->ShowWindow();
    window().TimerTimer();
    QApplication::processEvents();
    SaveScreenshot(&window(), "sync-manager-failed-queued");
    hold.Open();

    // Both tray sets, at their size and enlarged, side by side.
    const int scale = 8;
    QImage sheet(2 * 16 * scale + 3 * 8, 2 * 16 * scale + 3 * 8, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    const TImageList* sets[] = {&window().imglTrayIcons1, &window().imglTrayIcons2};
    for (int set = 0; set < 2; ++set) {
        for (int frame = 0; frame < 2; ++frame) {
            const QPixmap image = (*sets[set])[static_cast<std::size_t>(frame)].pixmap(16, 16);
            EXPECT_EQ(image.size(), QSize(16, 16));
            painter.drawPixmap(QRect(8 + frame * (16 * scale + 8), 8 + set * (16 * scale + 8),
                                     16 * scale, 16 * scale),
                               image);
            image.save(QString::fromStdString(
                (ScreenshotFolder() / ("tray-icon-" + std::string(set ? "error" : "normal") + "-" +
                                       std::to_string(frame) + ".png"))
                    .string()));
        }
    }
    painter.end();
    EXPECT_TRUE(
        sheet.save(QString::fromStdString((ScreenshotFolder() / "tray-icon-sets.png").string())));
    // The error set is visibly different from the normal one.
    EXPECT_NE(window().imglTrayIcons1[0].pixmap(16, 16).toImage(),
              window().imglTrayIcons2[0].pixmap(16, 16).toImage());
}

}  // namespace
}  // namespace fernlink::test
