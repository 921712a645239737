/*
 * Checks the layout and behaviour of several small dialogs under Qt, plus the dialog-unit
 * arithmetic they are laid out with. Each dialog test first registers a WhenModal callback and
 * then opens the dialog. The callback inspects geometry and texts while the dialog is modal and
 * closes it by button, key or mouse; the test then checks the return value and side effects.
 * Positions in dialog units are converted with MulDiv, so the expected pixels follow the dialog's
 * font. The URL opener and the sheet's window messages are replaced by recorders.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>

#include "fernlink/ui/fAbout.h"
#include "fernlink/ui/fPlaceholder.h"
#include "fernlink/ui/fPropPage.h"
#include "fernlink/ui/uDialogUnits.h"
#include "fernlink/ui/uPromptForText.h"
#include "platform/win/window.h"
#include "tests/fernlink/ui/qt_test_support.h"

namespace fernlink {
namespace {

using test::SaveScreenshot;
using test::WhenModal;

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    // Worked cases: 180*6/4 = 270 exactly, and 63*13/8 = 102.375 gives 102. The halves 1/2 and
    // -1/2 round away from zero to 1 and -1, while 3/4 gives 1 and 1/4 gives 0. 2147483647*2
    // overflows 32 bits, yet 4294967294/4 = 1073741823.5 gives 1073741824, so the product must be
    // held wider than int. A zero divisor gives -1.
    for (const Case& c : {Case{180, 6, 4, 270}, Case{63, 13, 8, 102}, Case{1, 1, 2, 1},
                          Case{-1, 1, 2, -1}, Case{3, 1, 4, 1}, Case{1, 1, 4, 0},
                          Case{2147483647, 2, 4, 1073741824}, Case{5, 5, 0, -1}}) {
        SCOPED_TRACE(std::to_string(c.a) + "*" + std::to_string(c.b) + "/" + std::to_string(c.c));
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

// Presses a key on the focused control of the dialog (or the dialog itself).
void Press(QWidget* dialog, int key) {
    // Keys go to the focused control, the same path a user's keypress takes, and to the dialog
    // only when nothing has focus.
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(PromptForText, LayoutMaskAndAnswers) {
    enum class Close { OkButton, CancelButton, Enter, Escape };
    struct Case {
        const char* name;
        bool mask;
        Close close;
        bool accepted;
    };
    const Case cases[] = {
        {"masked, Ok", true, Close::OkButton, true},
        {"plain, Cancel", false, Close::CancelButton, false},
        {"Enter presses Ok", true, Close::Enter, true},
        {"Escape cancels", false, Close::Escape, false},
    };
    // The owner is shown, so the prompt can be window-modal to it as the callback checks.
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Sync manager"));
    owner.resize(300, 200);
    owner.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as "old" in each case. A rejected prompt must leave it untouched, and an accepted
        // one replaces it with the edit's text.
        std::string text = "old";
        WhenModal([&](QWidget* dialog) {
            EXPECT_EQ(dialog->parentWidget(), &owner);
            EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
            EXPECT_EQ(dialog->windowTitle(), "Password required");

            const TDialogUnits u = DialogUnitsOf(dialog->font());
            // The dialog is 180 by 63 dialog units. Widths count in quarters of u.Width and
            // heights in eighths of u.Height, so with a Width of 6 the dialog would be MulDiv(180,
            // 6, 4) = 270 pixels wide.
            EXPECT_EQ(dialog->size(), QSize(MulDiv(180, u.Width, 4), MulDiv(63, u.Height, 8)));
            auto* label = dialog->findChild<QLabel*>();
            auto* edit = dialog->findChild<QLineEdit*>();
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OkButton"));
            auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("CancelButton"));
            ASSERT_TRUE(label && edit && ok && cancel);
            EXPECT_EQ(label->text(), "Enter the password for ann");
            EXPECT_EQ(label->pos(), QPoint(MulDiv(8, u.Width, 4), MulDiv(8, u.Height, 8)));
            EXPECT_EQ(edit->y(), MulDiv(19, u.Height, 8));
            EXPECT_EQ(edit->width(), MulDiv(164, u.Width, 4));
            EXPECT_EQ(edit->maxLength(), 255);
            // The old text comes preselected, so typing replaces it.
            EXPECT_EQ(edit->selectedText(), "old");
            EXPECT_EQ(edit->echoMode(), c.mask ? QLineEdit::Password : QLineEdit::Normal);
            EXPECT_EQ(ok->text(), "Ok");
            EXPECT_TRUE(ok->isDefault());
            EXPECT_EQ(cancel->text(), "Cancel");
            // Both buttons are 50 by 14 units and share one row at 41 units down, at x 38 and 92.
            const QSize button(MulDiv(50, u.Width, 4), MulDiv(14, u.Height, 8));
            EXPECT_EQ(ok->geometry(),
                      QRect(QPoint(MulDiv(38, u.Width, 4), MulDiv(41, u.Height, 8)), button));
            EXPECT_EQ(cancel->geometry(),
                      QRect(QPoint(MulDiv(92, u.Width, 4), MulDiv(41, u.Height, 8)), button));

            edit->setText(QStringLiteral("s3cret word"));
            if (c.mask) {
                // What the screen shows: one "*" per character, never the password.
                SaveScreenshot(dialog, "PromptForText");
                // 11 asterisks for the 11 characters of "s3cret word".
                EXPECT_EQ(edit->displayText(), QString(11, QLatin1Char('*')));
            } else {
                EXPECT_EQ(edit->displayText(), "s3cret word");
            }
            switch (c.close) {
                case Close::OkButton:
                    ok->click();
                    break;
                case Close::CancelButton:
                    cancel->click();
                    break;
                case Close::Enter:
                    // Enter must act as Ok, the default button, and Escape must cancel, as the
                    // cases' expected answers show.
                    Press(dialog, Qt::Key_Return);
                    break;
                case Close::Escape:
                    Press(dialog, Qt::Key_Escape);
                    break;
            }
        });
        const bool accepted =
            PromptForText(&owner, "Password required", "Enter the password for ann", c.mask, text);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(text, c.accepted ? "s3cret word" : "old");
    }
}

// Counts Apply calls, so the test can tell whether OK applied the page and how often.
class CountingPage : public TPropPage {
public:
    int applied = 0;
    void Apply() override { ++applied; }
};

TEST(PlaceholderDialog, PageFitsTheAreaAndOkAppliesOnce) {
    for (TModalResult close : {mrOk, mrCancel}) {
        SCOPED_TRACE(close);
        auto dialog = std::make_unique<TPlaceholderDlg>(nullptr);
        auto page = std::make_unique<CountingPage>();
        // The page's size decides the dialog's size: the placeholder area must match it exactly.
        page->resize(400, 350);
        page->setWindowTitle(QStringLiteral("Mailbox Options"));
        (new QLabel(QStringLiteral("The page's own controls"), page.get()))->move(8, 8);
        WhenModal([&](QWidget* shown) {
            EXPECT_EQ(shown, dialog.get());
            EXPECT_EQ(dialog->pnlPlaceholder->contentsRect().size(), QSize(400, 350));
            EXPECT_EQ(dialog->windowTitle(), "Mailbox Options");
            EXPECT_EQ(page->parentWidget(), dialog->pnlPlaceholder);
            EXPECT_EQ(page->pos(), QPoint(0, 0));
            EXPECT_TRUE(page->isVisible());
            EXPECT_EQ(dialog->OKBtn->text(), "OK");
            EXPECT_EQ(dialog->CancelBtn->text(), "Cancel");
            // The bottom panel keeps its design: 41 high, buttons at the right.
            EXPECT_EQ(dialog->size(), QSize(400, 350 + 41));
            // OK's position is measured from the bottom right: 400 - 169 + 7 = 238 across and 350
            // + 5 + 8 = 363 down, so it follows the page's width and height.
            EXPECT_EQ(dialog->OKBtn->mapTo(dialog.get(), QPoint(0, 0)),
                      QPoint(400 - 169 + 7, 350 + 5 + 8));
            // Cancel's geometry is relative to its parent widget, not to the dialog.
            EXPECT_EQ(dialog->CancelBtn->geometry(), QRect(87, 8, 75, 25));
            if (close == mrOk) SaveScreenshot(dialog.get(), "PlaceholderDlg");
            (close == mrOk ? dialog->OKBtn : dialog->CancelBtn)->click();
        });
        // ShowPageInDialog returns how the dialog closed. OK must apply the page exactly once and
        // Cancel never.
        EXPECT_EQ(ShowPageInDialog(*dialog, *page), close);
        EXPECT_EQ(page->applied, close == mrOk ? 1 : 0);
        EXPECT_EQ(page->parentWidget(), nullptr);  // freeing the dialog first is safe
        dialog.reset();
        page.reset();
    }
}

TEST(PropPage, DesignAndModifiedNotice) {
    // A property sheet window of the stand-in with one page window inside it.
    struct Received {
        win::UINT message;
        win::WPARAM wParam;
        win::LPARAM lParam;
        bool operator==(const Received&) const = default;
    };
    std::vector<Received> received;
    // The sheet window records every message it receives instead of handling it, and returns 0.
    win::HWND sheet = win::CreateWindow(
        {"#32770",
         "Properties",
         nullptr,
         {0, 0, 400, 400},
         0,
         [&](win::HWND, win::UINT m, win::WPARAM wp, win::LPARAM lp) -> win::LRESULT {
             received.push_back({m, wp, lp});
             return 0;
         }});
    win::HWND pageWindow =
        win::CreateWindow({"#32770", "GroupWare", sheet, {0, 0, 301, 304}, 0, {}});
    ASSERT_TRUE(sheet && pageWindow);

    struct Case {
        const char* name;
        win::HWND host;
        bool value;
        bool sends;
    };
    for (const Case& c : {Case{"in a sheet, true", pageWindow, true, true},
                          Case{"in a sheet, false", pageWindow, false, false},
                          Case{"in the placeholder dialog", nullptr, true, false}}) {
        SCOPED_TRACE(c.name);
        received.clear();
        TPropPage page;
        // Modified starts at the opposite value, so each SetModified call is a change.
        page.Modified = !c.value;
        page.PageWindow = c.host;
        page.SetModified(c.value);
        EXPECT_EQ(page.Modified, c.value);
        std::vector<Received> expected;
        // Only setting true on a page hosted in a sheet notifies the sheet, with the page window
        // as wParam. Setting false, or having no page window, sends nothing.
        if (c.sends) expected.push_back({0x0468, reinterpret_cast<win::WPARAM>(pageWindow), 0});
        EXPECT_EQ(received, expected);
    }
    win::DestroyWindow(sheet);

    // A page built fresh has its designed title and 301 by 304 size, is unmodified and belongs to
    // no sheet.
    TPropPage page;
    EXPECT_EQ(page.windowTitle(), "PropPage");
    EXPECT_EQ(page.size(), QSize(301, 304));
    EXPECT_FALSE(page.Modified);
    EXPECT_EQ(page.PageWindow, nullptr);
}

TEST(AboutBox, CaptionVersionPictureAndLink) {
    std::vector<QString> opened;
    // The lambda holds a reference to the local vector, so the opener is reset to nullptr before
    // the test returns.
    TAboutDlg::SetOpenUrl([&](const QString& address, QWidget*) { opened.push_back(address); });
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "OK");
        QWidget owner;
        owner.show();
        TAboutDlg about(&owner);
        WhenModal([&](QWidget* shown) {
            EXPECT_EQ(shown, &about);
            EXPECT_EQ(about.windowTitle(), "About Corvane GroupWare");
            EXPECT_EQ(about.txtVersion->text(), "Version 1.0.7");
            EXPECT_EQ(about.txtVersion->pos(), QPoint(202, 302));
            EXPECT_TRUE(about.txtVersion->font().bold());
            EXPECT_EQ(about.size(), QSize(467, 327));
            EXPECT_EQ(about.bmpLogo->geometry(), QRect(0, 0, 468, 287));
            EXPECT_FALSE(about.bmpLogo->pixmap().isNull()) << "Splash.bmp beside the program";
            EXPECT_EQ(about.lblURL->pos(), QPoint(24, 300));
            EXPECT_TRUE(about.lblURL->font().underline());
            EXPECT_EQ(about.lblURL->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_EQ(about.OKBtn->geometry(), QRect(366, 296, 75, 25));
            EXPECT_EQ(about.OKBtn->text(), "OK");

            // A release on either the link label or the logo opens the link, so two addresses are
            // recorded per case.
            for (QLabel* clicked : {about.lblURL, about.bmpLogo}) {
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(clicked, &release);
            }
            if (!escape) SaveScreenshot(&about, "AboutDlg");
            // Escape closes the box with the same result as OK, mrOk, as the check after ShowModal
            // expects.
            if (escape) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&about, &press);
            } else {
                about.OKBtn->click();
            }
        });
        // Cleared after the callback is registered but before the dialog shows, so only this
        // case's clicks count.
        opened.clear();
        EXPECT_EQ(about.ShowModal(), mrOk);
        EXPECT_EQ(opened.size(), 2u);
        ASSERT_FALSE(opened.empty());
        // The address passed to the opener is the label's own text.
        EXPECT_EQ(opened[0], about.lblURL->text());
    }
    TAboutDlg::SetOpenUrl(nullptr);
}

}  // namespace
}  // namespace fernlink
