#include "GuiFixture.h"
#include "widgets/ToolBarBuilder.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using oruk::gui::ToolBarBuilder;

TEST(ToolBarBuilder, ButtonsKeepTheirTextsNamesOrderAndSlots) {
    oruk::test::App();
    QWidget window;
    std::vector<std::string> pressed;
    ToolBarBuilder toolbar(&window, Qt::ToolButtonTextUnderIcon, 32);
    QToolButton* save = toolbar.Add(
        {"save", "    儲  存    ", "儲存已修改數據", "SaveButton", [&] { pressed.push_back("save"); }});
    toolbar.AddSeparator();
    QToolButton* leave =
        toolbar.Add({"exit", "離  開", "", "LeaveButton", [&] { pressed.push_back("leave"); }});

    QToolBar* bar = toolbar.Bar();
    EXPECT_EQ(bar->parentWidget(), &window);
    EXPECT_EQ(bar->objectName(), QStringLiteral("ToolBar1"));
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));
    EXPECT_FALSE(bar->isMovable());
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], save->defaultAction());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], leave->defaultAction());

    const struct {
        QToolButton* button;
        QString name, text, tooltip;
    } cases[] = {
        // Padding blanks stay in the shown text and the accessible name.
        {save, QStringLiteral("SaveButton"), QStringLiteral("    儲  存    "),
         QStringLiteral("儲存已修改數據")},
        // Without a hint the caption is the tooltip.
        {leave, QStringLiteral("LeaveButton"), QStringLiteral("離  開"), QStringLiteral("離  開")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(c.button->objectName(), c.name);
        EXPECT_EQ(c.button->text(), c.text);
        EXPECT_EQ(c.button->accessibleName(), c.text);
        EXPECT_EQ(c.button->toolTip(), c.tooltip);
        EXPECT_EQ(c.button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(c.button->iconSize(), QSize(32, 32));
        EXPECT_FALSE(c.button->icon().isNull());
    }

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(pressed, (std::vector<std::string>{"save"}));
    QTest::mouseClick(leave, Qt::LeftButton);
    EXPECT_EQ(pressed, (std::vector<std::string>{"save", "leave"}));
}

// A tool bar the window made itself (the main window gives it a title) takes the same look; its
// buttons' slots still run, and a menu button drops its menu at once.
TEST(ToolBarBuilder, DressesAToolBarTheWindowMadeAndAddsMenuButtons) {
    oruk::test::App();
    QWidget window;
    auto* own = new QToolBar(QStringLiteral("ToolBar1"), &window);
    ToolBarBuilder toolbar(own, Qt::ToolButtonTextBesideIcon, 24);
    int runs = 0;
    QToolButton* start =
        toolbar.Add({"calibrate-start", "開始校準", "開始儀器校準功能", "StartButton", [&] { ++runs; }});
    QMenu menu;
    QToolButton* sound = toolbar.AddMenu({"sound", "音  效", "校準音效設定", "SoundButton"}, &menu);

    EXPECT_EQ(toolbar.Bar(), own);
    EXPECT_EQ(own->windowTitle(), QStringLiteral("ToolBar1"));
    EXPECT_EQ(own->objectName(), QStringLiteral("ToolBar1"));
    EXPECT_EQ(own->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(sound->iconSize(), QSize(24, 24));
    EXPECT_EQ(sound->objectName(), QStringLiteral("SoundButton"));
    EXPECT_EQ(sound->accessibleName(), QStringLiteral("音  效"));
    EXPECT_EQ(sound->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(sound->defaultAction()->menu(), &menu);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

// A tool bar's buttons are stops of the Tab chain and Space presses them; a menu button drops
// its menu on Space as on a click.
TEST(ToolBarBuilder, TabReachesTheButtonsAndSpacePressesThem) {
    oruk::test::App();
    QWidget window;
    std::vector<std::string> pressed;
    ToolBarBuilder toolbar(&window, Qt::ToolButtonTextUnderIcon, 32);
    QToolButton* save = toolbar.Add({"save", "儲  存", "", "SaveButton", [&] { pressed.push_back("save"); }});
    QMenu menu;
    menu.addAction(QStringLiteral("低電位"));
    QToolButton* voltage = toolbar.AddMenu({"test", "測量電位", "", "VoltageButton"}, &menu);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(toolbar.Bar());
    layout->addWidget(new QLineEdit(&window));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    std::vector<QWidget*> stops;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        stops.push_back(QApplication::focusWidget());
    }
    EXPECT_NE(std::find(stops.begin(), stops.end(), save), stops.end());
    EXPECT_NE(std::find(stops.begin(), stops.end(), voltage), stops.end());

    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Space);
    EXPECT_EQ(pressed, (std::vector<std::string>{"save"}));
    bool dropped = false;
    QTimer::singleShot(0, &menu, [&] {
        dropped = menu.isVisible();
        menu.close();
    });
    voltage->setFocus(Qt::TabFocusReason);
    QTest::keyClick(voltage, Qt::Key_Space);
    EXPECT_TRUE(dropped);
}
