// Hints: the current hint follows the mouse over controls (inherited from the
// enclosing control) and the highlighted menu item.
#include "platform/ui/hints.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window like the main one: a toolbar with a button, a panel holding a
// list, a status bar; the panel and the button have hints.
class HintWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        toolbar = new QWidget;
        toolbar->setFixedHeight(40);
        button = new QToolButton(toolbar);
        button->setGeometry(4, 4, 25, 25);
        panel = new QWidget;
        list = new QListWidget(panel);
        list->setGeometry(10, 10, 100, 60);
        status = new QLabel("status");
        layout->addWidget(toolbar);
        layout->addWidget(panel, 1);
        layout->addWidget(status);
        window.setCentralWidget(central);
        ui::setHint(button, "Start Backup", true);
        ui::setHint(panel, "Ready");
        ui::setHintHandler([this](const std::string& h) { seen.push_back(h); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        seen.clear();
    }
    void TearDown() override { ui::setHintHandler({}); }

    void moveTo(QWidget* w) { QTest::mouseMove(w, w->rect().center()); }

    QMainWindow window;
    QWidget* toolbar = nullptr;
    QToolButton* button = nullptr;
    QWidget* panel = nullptr;
    QListWidget* list = nullptr;
    QLabel* status = nullptr;
    std::vector<std::string> seen;
};

} // namespace

TEST_F(HintWindow, TheControlUnderTheMouseOrItsNearestEnclosingHint)
{
    moveTo(list);   // no hint of its own: the panel's
    EXPECT_EQ(ui::currentHint(), "Ready");
    moveTo(button);
    EXPECT_EQ(ui::currentHint(), "Start Backup");
    moveTo(toolbar);   // an empty part of the toolbar
    EXPECT_EQ(ui::currentHint(), "");
    moveTo(panel);
    EXPECT_EQ(ui::currentHint(), "Ready");
    moveTo(status);
    EXPECT_EQ(ui::currentHint(), "");
    // The handler hears each change once.
    EXPECT_EQ(seen, (std::vector<std::string>{"Ready", "Start Backup", "", "Ready", ""}));
}

TEST_F(HintWindow, ToolTipsOnlyWhereTheControlSaysSo)
{
    EXPECT_EQ(button->toolTip(), "Start Backup");
    EXPECT_TRUE(panel->toolTip().isEmpty());
    EXPECT_EQ(ui::hint(panel), "Ready");
    EXPECT_EQ(ui::hint(list), "");   // own hint only
    EXPECT_EQ(ui::effectiveHint(list), "Ready");
}

TEST_F(HintWindow, ADisabledControlPopsUpNoToolTip)
{
    // What the application asks when the mouse rests on a control.
    auto restOn = [](QWidget* w) {
        QToolTip::hideText();
        QHelpEvent rest(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QApplication::sendEvent(w, &rest);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(restOn(button), "Start Backup");
    button->setEnabled(false);
    EXPECT_EQ(restOn(button), "");
    // The enclosing control answers instead, as if the disabled one were not there.
    ui::setHint(toolbar, "Toolbar", true);
    EXPECT_EQ(restOn(button), "Toolbar");
    // The status line still names the disabled control.
    moveTo(button);
    EXPECT_EQ(ui::currentHint(), "Start Backup");
    button->setEnabled(true);
    ui::setHint(toolbar, "");
    EXPECT_EQ(restOn(button), "Start Backup");
    QToolTip::hideText();
}

TEST_F(HintWindow, HighlightedMenuItemsShowTheirHints)
{
    QMenu* backup = window.menuBar()->addMenu("&Backup");
    ui::setHint(backup->menuAction(), "Backup Functions");
    QAction* open = backup->addAction("&Open Backup Set...");
    ui::setHint(open, "Open a backup set");
    QAction* bare = backup->addAction("No hint");
    QAction* exit = backup->addAction("E&xit");
    ui::setHint(exit, "Exit Pelbury");
    QAction* print = backup->addAction("&Print");
    ui::setHint(print, "Print the current backup list");
    print->setEnabled(false);
    moveTo(list);
    seen.clear();

    // Highlighted by the program (keyboard, accelerators) ...
    backup->menuAction()->hover();
    EXPECT_EQ(ui::currentHint(), "Backup Functions");
    open->hover();
    EXPECT_EQ(ui::currentHint(), "Open a backup set");

    // ... and by the mouse in the open menu.
    backup->popup(window.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(backup));
    QTest::mouseMove(backup, backup->actionGeometry(exit).center());
    EXPECT_EQ(ui::currentHint(), "Exit Pelbury");
    QTest::mouseMove(backup, backup->actionGeometry(bare).center());
    EXPECT_EQ(ui::currentHint(), "");   // an item without a hint shows none
    QTest::mouseMove(backup, backup->actionGeometry(print).center());
    EXPECT_EQ(ui::currentHint(), "Print the current backup list");   // disabled items too
    QTest::keyClick(backup, Qt::Key_Up);   // highlighted from the keyboard
    EXPECT_EQ(ui::currentHint(), "Exit Pelbury");
    QTest::keyClick(backup, Qt::Key_Down);
    EXPECT_EQ(ui::currentHint(), "Print the current backup list");

    // A closed menu gives way to the control under the mouse.
    QTest::mouseMove(backup, backup->actionGeometry(exit).center());
    backup->hide();
    QWidget* beneath = QApplication::widgetAt(QCursor::pos());
    ASSERT_NE(beneath, nullptr);
    EXPECT_TRUE(window.isAncestorOf(beneath));
    EXPECT_EQ(ui::currentHint(), ui::effectiveHint(beneath));
    moveTo(status);
    EXPECT_EQ(ui::currentHint(), "");
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 8),
              (std::vector<std::string>{"Backup Functions", "Open a backup set", "Exit Pelbury", "", "Print the current backup list",
                                        "Exit Pelbury", "Print the current backup list", "Exit Pelbury"}));
}

TEST_F(HintWindow, ADialogDoesNotShowItsOwnersHints)
{
    ui::setHint(window.centralWidget(), "Main window");
    QDialog dlg(&window);
    dlg.resize(100, 100);
    auto* edit = new QLabel("field", &dlg);
    edit->setGeometry(10, 10, 60, 20);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    moveTo(list);
    EXPECT_EQ(ui::currentHint(), "Ready");
    moveTo(edit);
    EXPECT_EQ(ui::currentHint(), "");
}

TEST_F(HintWindow, AnEnterSentByTheProgramNamesItsControl)
{
    moveTo(status);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(list->viewport(), &enter);
    EXPECT_EQ(ui::currentHint(), "Ready");
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(ui::currentHint(), "Start Backup");
}
