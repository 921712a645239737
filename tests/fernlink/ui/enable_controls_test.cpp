#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "fernlink/ui/fPropPage.h"
#include "fernlink/ui/uEnableControls.h"

namespace fernlink {
namespace {

// A page shaped like the new-mailbox dialog: an edit and a check box on the page, and a group
// with a radio button and a list.
struct Page {
    TPropPage page;
    QLineEdit* edit = new QLineEdit(&page);  // children belong to the page
    QCheckBox* check = new QCheckBox(&page);
    QGroupBox* group = new QGroupBox(&page);
    QRadioButton* radio = new QRadioButton(group);
    QListWidget* list = new QListWidget(group);
    QComboBox* combo = new QComboBox(group);

    // Enabled as set on the control itself, whatever its parents are.
    static bool On(QWidget* w) { return !w->testAttribute(Qt::WA_Disabled); }
};

QColor Background(QWidget* w) {
    return w->palette().color(QPalette::Base);
}

TEST(EnableControls, ChildrenFollowExceptionsKeepTheirState) {
    const QPalette standard = QApplication::palette();
    Page p;
    EnableControls(&p.page, false, {&p.page});
    EXPECT_TRUE(Page::On(&p.page));
    for (QWidget* w :
         std::initializer_list<QWidget*>{p.edit, p.check, p.group, p.radio, p.list, p.combo})
        EXPECT_FALSE(Page::On(w)) << w->metaObject()->className();
    EXPECT_EQ(Background(p.edit), standard.color(QPalette::Button));
    EXPECT_EQ(Background(p.list), standard.color(QPalette::Button));
    EXPECT_EQ(Background(p.combo), standard.color(QPalette::Button));

    EnableControls(&p.page, true);
    for (QWidget* w : std::initializer_list<QWidget*>{&p.page, p.edit, p.group, p.radio, p.list})
        EXPECT_TRUE(Page::On(w)) << w->metaObject()->className();
    EXPECT_EQ(Background(p.edit), standard.color(QPalette::Base));
    EXPECT_EQ(Background(p.list), standard.color(QPalette::Base));

    // The group frame and its radio button stay usable; the rest of the group is disabled.
    EnableControls(p.group, false, {p.group, p.radio});
    EXPECT_TRUE(Page::On(p.group));
    EXPECT_TRUE(Page::On(p.radio));
    EXPECT_TRUE(p.radio->isEnabled());
    EXPECT_FALSE(Page::On(p.list));
    EXPECT_TRUE(Page::On(p.edit));
}

}  // namespace
}  // namespace fernlink
