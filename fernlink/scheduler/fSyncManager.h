#pragma once

#include <QFrame>
#include <QMenu>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <memory>

#include "fernlink/scheduler/uTrayIcon.h"
#include "platform/win/window_types.h"

class QAction;
class QRubberBand;

namespace fernlink {

class TSyncManager;
class TSyncThread;

// The sync manager window: one row per queued request (folder, progress bar, status line), Cancel
// and Hide. It stays hidden most of the time; its tray icon stands for it. It owns the dialogs the
// sync thread asks for, and its handle receives the wake-up messages of cross-thread calls.
// Components keep their designer names.
class TwndSyncManager : public QWidget {
public:
    explicit TwndSyncManager(TSyncManager& manager);
    ~TwndSyncManager() override;

    QFrame* Bevel1;
    QTreeWidget* lvList;
    QPushButton* btnCancel;
    QPushButton* bntHide;
    QTimer Timer;
    TImageList imglTrayIcons1;
    TImageList imglTrayIcons2;
    QMenu mnuTrayIcon;
    QAction* mnuShowSyncMan;
    QAction* N1;
    QAction* mnuAbout;

    TTrayIcon& TrayIcon() { return *trayIcon_; }
    // The window's handle in the window system stand-in (owner of the sync thread's boxes).
    win::HWND Handle() const { return handle_; }

    // Rows, by the manager: a row for `thread` with the folder's name at `position`, or an empty
    // row without a thread when the name is not known.
    void InsertRow(int position, const QString& caption, TSyncThread* thread);
    void DeleteRow(int position);
    TSyncThread* RowThread(int row) const;
    QString RowCaption(int row) const;
    std::vector<TSyncThread*> SelectedThreads() const;

    // Error look: the tray icon shows the second image set while set.
    void SetErrorLook(bool error);
    void MarkRepaint() { repaint_ = true; }
    bool RepaintPending() const { return repaint_; }

    // Event handlers.
    void TimerTimer();
    void UpdateButtons();
    void btnCancelClick();
    void bntHideClick();
    void mnuShowSyncManClick();
    void mnuAboutClick();
    // Double click on the tray icon: back from the tray with the caption animation.
    void ShowFromTray();
    // The system command handler; true when the command was handled (answered with 0).
    bool WMSysCommand(win::WPARAM command);

    // The last caption animation drawn (from, to), for whoever watches the window.
    QRect AnimatedFrom;
    QRect AnimatedTo;
    QPoint AnimationPoint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void DrawCaptionAnimation(const QRect& from, const QRect& to);
    // True when the key was Ctrl+A (all rows selected).
    bool lvListKeyDown(QKeyEvent* event);

    TSyncManager& manager_;
    std::unique_ptr<TTrayIcon> trayIcon_;
    std::unique_ptr<QRubberBand> animationBand_;
    win::HWND handle_ = nullptr;
    bool repaint_ = false;
};

// The custom-drawn cells of a request row, as the window paints them: the progress cell (window
// colour, the filled part in the highlight colour with a 2-pixel margin top and bottom) and the
// status cell (the text at (1, 1) on the window colour).
QPixmap DrawProgressCell(QSize size, float fraction, const QPalette& palette);
QPixmap DrawStatusCell(QSize size, const QString& text, const QFont& font, const QPalette& palette);

}  // namespace fernlink
