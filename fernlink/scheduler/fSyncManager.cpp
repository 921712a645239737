/*
 * A Qt window that lists synchronisation requests, together with a tray icon whose menu and
 * double-click bring the window back. Each row may carry a TSyncThread pointer stored as item
 * data. RowThread reads it back for the delegate, which paints the progress and status cells, and
 * for SelectedThreads, whose result btnCancelClick passes to the manager while holding its lock. A
 * 10 ms timer repaints the list when repaint_ is set and makes the tray icon cycle only while rows
 * exist. Minimising, Escape and the Hide button all hide the window to the tray with an outline
 * animation towards AnimationPoint.
 */
#include "fernlink/scheduler/fSyncManager.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRubberBand>
#include <QScreen>
#include <QStyledItemDelegate>
#include <exception>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/scheduler/uSyncThread.h"
#include "fernlink/ui/fAbout.h"
#include "platform/win/message_beep.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace fernlink {

namespace {

constexpr win::UINT WM_SYSCOMMAND = 0x0112;
constexpr win::WPARAM SC_MINIMIZE = 0xF020;
// Item data role in column 0 that holds a row's thread pointer as an integer.
constexpr int kThreadRole = Qt::UserRole + 1;

// Draws the progress and status cells of rows that carry a request, off-screen first and then
// copied to the list, as lvListCustomDrawSubItem does; other cells are drawn as usual.
class TRowDelegate : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TwndSyncManager& window)
        : QStyledItemDelegate(window.lvList), window_(window) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Column 0 is always drawn normally, and so is any cell of a row without a thread.
        TSyncThread* thread = index.column() > 0 ? window_.RowThread(index.row()) : nullptr;
        if (!thread) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        try {
            const QPalette& palette = window_.lvList->palette();
            // Column 1 is the progress bar; every other column past 0 gets the status text.
            const QPixmap cell =
                index.column() == 1
                    ? DrawProgressCell(option.rect.size(), thread->Fraction, palette)
                    : DrawStatusCell(option.rect.size(), QString::fromStdString(thread->StatusText),
                                     window_.lvList->font(), palette);
            painter->drawPixmap(option.rect.topLeft(), cell);
        } catch (...) {
            win::MessageBeep(0xFFFFFFFF);
        }
    }

private:
    TwndSyncManager& window_;
};

// The string_view is converted with its explicit length, because it need not end in a null
// character; an unknown identifier gives an empty QString.
QString Res(int id) {
    return QString::fromUtf8(LoadResString(id).data(), static_cast<int>(LoadResString(id).size()));
}

}  // namespace

QPixmap DrawProgressCell(QSize size, float fraction, const QPalette& palette) {
    QPixmap bitmap(size);
    const QColor window = palette.color(QPalette::Active, QPalette::Base);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    bitmap.fill(window);
    QPainter canvas(&bitmap);
    const int width = size.width();
    const int height = size.height();
    // The bar's width is truncated: with width 100 and fraction 0.42, x is 42, so columns 0 to 41
    // get the highlight, on rows 2 to height-3 once the inclusive corners are adjusted. A fraction
    // of 0 gives an empty bar.
    const int x = static_cast<int>(static_cast<float>(width) * fraction);
    canvas.fillRect(QRect(QPoint(0, 2), QPoint(x, height - 2)).adjusted(0, 0, -1, -1), highlight);
    canvas.fillRect(QRect(QPoint(x, 2), QPoint(width, height - 2)).adjusted(0, 0, -1, -1), window);
    return bitmap;
}

QPixmap DrawStatusCell(QSize size, const QString& text, const QFont& font,
                       const QPalette& palette) {
    QPixmap bitmap(size);
    bitmap.fill(palette.color(QPalette::Active, QPalette::Base));
    QPainter canvas(&bitmap);
    canvas.setFont(font);
    canvas.setPen(palette.color(QPalette::Active, QPalette::Text));
    // The text box starts at (1,1), which leaves a one-pixel margin at the top and left.
    canvas.drawText(QRect(1, 1, size.width() - 1, size.height() - 1),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return bitmap;
}

// imglTrayIcons1 must not be empty, because its first icon becomes the window icon.
TwndSyncManager::TwndSyncManager(TSyncManager& manager)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      Bevel1(new QFrame(this)),
      lvList(new QTreeWidget(this)),
      btnCancel(new QPushButton(this)),
      bntHide(new QPushButton(this)),
      imglTrayIcons1(NormalTrayIcons()),
      imglTrayIcons2(ErrorTrayIcons()),
      mnuTrayIcon(this),
      manager_(manager) {
    setObjectName("wndSyncManager");
    // Hiding or closing this window never ends the application, even when it is the last window
    // open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(480, 277);
    setWindowIcon(imglTrayIcons1.front());

    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(8, 8, 465, 233);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);

    lvList->setObjectName("lvList");
    lvList->setGeometry(16, 16, 449, 185);
    lvList->setColumnCount(3);
    lvList->setRootIsDecorated(false);
    lvList->setItemsExpandable(false);
    lvList->setUniformRowHeights(true);
    lvList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvList->header()->setSectionsClickable(false);
    lvList->header()->setSectionsMovable(false);
    lvList->header()->setStretchLastSection(true);
    lvList->header()->setMaximumSectionSize(1000);
    lvList->setColumnWidth(0, 100);
    lvList->setColumnWidth(1, 100);
    // The delegate keeps a reference to this window, so it must not outlive it; it is parented to
    // lvList, which this window owns.
    lvList->setItemDelegate(new TRowDelegate(*this));
    // The selection stays visible when the list loses the focus.
    QPalette palette = lvList->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    lvList->setPalette(palette);
    // Key presses on the list go through eventFilter to lvListKeyDown before the list sees them.
    lvList->installEventFilter(this);
    // Both the current-item change and the selection change refresh the Cancel button.
    QObject::connect(lvList, &QTreeWidget::currentItemChanged, [this] { UpdateButtons(); });
    QObject::connect(lvList, &QTreeWidget::itemSelectionChanged, [this] { UpdateButtons(); });

    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(16, 208, 75, 25);
    btnCancel->setEnabled(false);
    btnCancel->setAutoDefault(false);
    QObject::connect(btnCancel, &QPushButton::clicked, [this] { btnCancelClick(); });

    bntHide->setObjectName("bntHide");
    bntHide->setGeometry(399, 248, 75, 25);
    bntHide->setDefault(true);
    QObject::connect(bntHide, &QPushButton::clicked, [this] { bntHideClick(); });

    Timer.setInterval(10);
    QObject::connect(&Timer, &QTimer::timeout, [this] { TimerTimer(); });

    mnuShowSyncMan = mnuTrayIcon.addAction(QString());
    mnuShowSyncMan->setObjectName("mnuShowSyncMan");
    mnuTrayIcon.setDefaultAction(mnuShowSyncMan);
    N1 = mnuTrayIcon.addSeparator();
    N1->setObjectName("N1");
    mnuAbout = mnuTrayIcon.addAction(QString());
    mnuAbout->setObjectName("mnuAbout");
    QObject::connect(mnuShowSyncMan, &QAction::triggered, [this] { mnuShowSyncManClick(); });
    QObject::connect(mnuAbout, &QAction::triggered, [this] { mnuAboutClick(); });

    // The window is centred on the usable area of the primary screen; with no screen it keeps its
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    // The window's handle: the wake-up messages of cross-thread calls arrive here, and the
    // system commands of the window system stand-in are handled as the form's own.
    handle_ = win::CreateWindow(
        {"TwndSyncManager",
         "",
         nullptr,
         {},
         0,
         [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
             // A handled minimise command returns 0; every other message goes on to default
             // processing.
             if (message == WM_SYSCOMMAND && WMSysCommand(wParam)) return win::LRESULT{0};
             return win::DefWindowProc(hwnd, message, wParam, lParam);
         }});
    // FormCreate must run before the timer starts, because TimerTimer dereferences trayIcon_.
    FormCreate();
    Timer.start();
}

TwndSyncManager::~TwndSyncManager() {
    // Stopping the timer first keeps TimerTimer from running against a trayIcon_ that has already
    // been reset.
    Timer.stop();
    // Destroying the band also deletes any animation it still owns.
    animationBand_.reset();
    trayIcon_.reset();  // FormDestroy
    if (handle_) win::DestroyWindow(handle_);
}

void TwndSyncManager::FormCreate() {
    trayIcon_ = std::make_unique<TTrayIcon>();
    trayIcon_->OnDblClick = [this] { ShowFromTray(); };
    // Mouse moves over the tray icon record the point towards which the hide animation shrinks.
    trayIcon_->OnMouseMove = [this](QPoint at) { AnimationPoint = at; };
    trayIcon_->SetIconList(&imglTrayIcons1);
    trayIcon_->SetCycleIcons(false);
    trayIcon_->SetCycleInterval(300);
    trayIcon_->SetVisible(true);
    trayIcon_->SetIconIndex(1);
    trayIcon_->SetIconIndex(0);
    trayIcon_->SetPopupMenu(&mnuTrayIcon);
    trayIcon_->SetShowHint(true);
    trayIcon_->SetHint(Res(IDS_SYNC_MANAGER));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        AnimationPoint = QPoint(screen->geometry().width(), screen->geometry().height());
}

void TwndSyncManager::InsertRow(int position, const QString& caption, TSyncThread* thread) {
    auto* item = new QTreeWidgetItem;  // owned by the list from the insertion on
    item->setText(0, caption);
    item->setText(1, QString());
    item->setText(2, QString());
    // A null thread makes a plain row. A stored pointer is dereferenced whenever the row is
    // painted, so the row has to be removed before its thread is freed.
    if (thread)
        item->setData(0, kThreadRole, QVariant::fromValue(reinterpret_cast<quintptr>(thread)));
    lvList->insertTopLevelItem(position, item);
}

void TwndSyncManager::DeleteRow(int position) {
    // takeTopLevelItem gives nullptr for a position out of range; the unique_ptr deletes whatever
    // item was taken.
    std::unique_ptr<QTreeWidgetItem> item(lvList->takeTopLevelItem(position));
    UpdateButtons();
}

TSyncThread* TwndSyncManager::RowThread(int row) const {
    const QTreeWidgetItem* item = lvList->topLevelItem(row);
    if (!item) return nullptr;
    // A row with no stored pointer yields a zero integer, and so nullptr.
    return reinterpret_cast<TSyncThread*>(item->data(0, kThreadRole).value<quintptr>());
}

QString TwndSyncManager::RowCaption(int row) const {
    const QTreeWidgetItem* item = lvList->topLevelItem(row);
    return item ? item->text(0) : QString();
}

// Threads come back in row order; selected rows without a thread are skipped.
std::vector<TSyncThread*> TwndSyncManager::SelectedThreads() const {
    std::vector<TSyncThread*> threads;
    for (int row = 0; row < lvList->topLevelItemCount(); ++row) {
        if (lvList->topLevelItem(row)->isSelected())
            if (TSyncThread* thread = RowThread(row)) threads.push_back(thread);
    }
    return threads;
}

void TwndSyncManager::SetErrorLook(bool error) {
    trayIcon_->SetIconList(error ? &imglTrayIcons2 : &imglTrayIcons1);
}

void TwndSyncManager::TimerTimer() {
    // repaint_ is cleared only while the window is visible, so a request made while hidden is
    // carried out once it is shown.
    if (repaint_ && isVisible()) {
        lvList->viewport()->update();
        repaint_ = false;
    }
    if (lvList->topLevelItemCount() > 0) {
        trayIcon_->SetCycleIcons(true);
    } else {
        trayIcon_->SetCycleIcons(false);
        // With the list empty, cycling stops and the icon is reset to the first image.
        if (trayIcon_->IconIndex() != 0) trayIcon_->SetIconIndex(0);
    }
}

void TwndSyncManager::UpdateButtons() {
    const QModelIndex current = lvList->currentIndex();
    // Cancel is enabled whenever there is a current item, even if that item is not selected.
    btnCancel->setEnabled(current.isValid() && current.row() >= 0);
}

void TwndSyncManager::btnCancelClick() {
    try {
        // The manager's lock is held while the requests are cancelled; any exception is logged and
        // swallowed.
        std::lock_guard lock(manager_.Lock());
        manager_.CancelRequests(SelectedThreads());
    } catch (...) {
        LogMessage("Exception in TwndSyncManager.btnCancelClick");
    }
}

void TwndSyncManager::bntHideClick() {
    hide();
}

void TwndSyncManager::mnuShowSyncManClick() {
    show();
    raise();
}

void TwndSyncManager::mnuAboutClick() {
    TAboutDlg about(this);
    about.exec();
}

void TwndSyncManager::ShowFromTray() {
    // An already visible window is only left as it is, with no animation.
    if (isVisible()) return;
    AnimationPoint = QCursor::pos();
    DrawCaptionAnimation(QRect(AnimationPoint, QSize(0, 0)), frameGeometry());
    show();
    raise();
    activateWindow();
}

bool TwndSyncManager::WMSysCommand(win::WPARAM command) {
    // The system uses the low four bits of the command, so they are masked off: 0xF022 still
    // counts as a minimise.
    if ((command & 0xFFF0) != SC_MINIMIZE) return false;
    hide();
    return true;
}

void TwndSyncManager::keyPressEvent(QKeyEvent* event) {
    // Hide is the cancel button: Escape hides the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        bntHide->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TwndSyncManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvList && event->type() == QEvent::KeyPress)
        return lvListKeyDown(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool TwndSyncManager::lvListKeyDown(QKeyEvent* event) {
    // Plain A and other keys pass through to the list.
    if (event->key() != Qt::Key_A) return false;
    // Only Ctrl+A selects all; the list's own select-all shortcut is taken over here so that
    // Ctrl with other modifiers selects nothing.
    if (event->modifiers() == Qt::ControlModifier) {
        // The lock is held while selecting, which triggers itemSelectionChanged and so
        // UpdateButtons.
        std::lock_guard lock(manager_.Lock());
        lvList->selectAll();
    }
    // Any Ctrl combination with A is consumed, so Ctrl+Shift+A reaches the list neither as
    // select-all nor as typing.
    return (event->modifiers() & Qt::ControlModifier) != 0;
}

void TwndSyncManager::changeEvent(QEvent* event) {
    // Minimising sends the window to the tray instead.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // The minimised state is cleared before hiding, so the window comes back in its normal
        // state.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        WMSysCommand(SC_MINIMIZE);
        return;
    }
    QWidget::changeEvent(event);
}

void TwndSyncManager::hideEvent(QHideEvent* event) {
    // FormHide: the caption shrinks towards the tray.
    if (!event->spontaneous())
        DrawCaptionAnimation(frameGeometry(), QRect(AnimationPoint, QSize()));
    QWidget::hideEvent(event);
}

void TwndSyncManager::DrawCaptionAnimation(const QRect& from, const QRect& to) {
    AnimatedFrom = from;
    AnimatedTo = to;
    // An outline that travels between the two rectangles and disappears at the end.
    if (!animationBand_) animationBand_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
    QRubberBand* band = animationBand_.get();
    auto* animation = new QPropertyAnimation(band, "geometry", band);  // owned by the band
    animation->setDuration(200);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QObject::connect(animation, &QPropertyAnimation::finished, band, &QWidget::hide);
    band->setGeometry(from);
    band->show();
    // DeleteWhenStopped frees the animation when it ends, while the finished connection hides the
    // band.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace fernlink
