// The main window as a user first sees it: captions, commands, hints, totals.
#include "window/Frmmain.h"
#include "window/Globals.h"
#include "platform/dos/dos.h"
#include "platform/help/help.h"
#include "platform/testing/ScriptedSeam.h"
#include "platform/ui/hints.h"
#include "support/settings_files.h"
#include "support/temp_tree.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string text(const QLabel* l) { return l->text().toStdString(); }
std::string text(const QLineEdit* e) { return e->text().toStdString(); }

// googletest builds a new fixture object for each test, so helpRequests starts empty. SetUp runs
// before the test body creates its form, so the form starts without stored settings and its help
// requests are recorded.
class MainWindowStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before a form is built, because the form takes its Include mark from the
        // settings file. A directory that does not exist is no error here: remove_all then simply
        // removes nothing.
        fs::remove_all(testsupport::SettingsFile::directory());
        help::setRequestSink([this](unsigned c, unsigned long d, std::string) { helpRequests.push_back({c, d}); });
    }
    // The installed lambda points into this fixture, so it must be replaced before the fixture is
    // destroyed. Forms local to a test body are already gone by now, so requests made while they
    // were being destroyed would still have reached the vector.
    void TearDown() override { help::setRequestSink({}); }
    std::vector<std::pair<unsigned, unsigned long>> helpRequests;
};

TEST_F(MainWindowStart, ShowsTheEmptyStartingStateAndCreatesNoSettingsFile)
{
    TMainForm form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Pelbury");
    EXPECT_EQ(text(form.labProject), "<none>");
    EXPECT_EQ(text(form.labModified), "<none>");
    EXPECT_EQ(text(form.labProgress), " Ready");
    EXPECT_EQ(text(form.labTotFiles), "0 Files in Project");
    EXPECT_EQ(text(form.labTotBytes), "0 Bytes in Project");
    EXPECT_EQ(form.lstFiles->count(), 0u);
    EXPECT_FALSE(form.mnuInclude->isChecked());
    EXPECT_FALSE(ModifiedFlag);
    EXPECT_EQ(ApplicationHelpFile, "PELBURY.HLP");
    EXPECT_EQ(form.centralWidget()->size(), QSize(469, 332));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window must not be resizable";
    EXPECT_FALSE(fs::exists(testsupport::SettingsFile().path()));
}

TEST_F(MainWindowStart, IncludeMarkFollowsTheSettingsFile)
{
    // The mark follows a numeric reading where non-zero means checked: "0x10" is 16 and counts as
    // set, though a reader that stopped at the x would get 0, while "yes" is no number and leaves
    // the mark off. The file has to be written before the form is built, hence a new form for each
    // value.
    for (auto [stored, checked] : {std::pair{"1", true}, {"0", false}, {"yes", false}, {"0x10", true}}) {
        testsupport::SettingsFile().given(std::string("[Settings]\r\nIncMak=") + stored + "\r\n");
        TMainForm form;
        EXPECT_EQ(form.mnuInclude->isChecked(), checked) << stored;
    }
}

struct ItemCase {
    const char* name;
    const char* caption;
    // Compared with QKeySequence::toString() in its default portable format, so the text is the
    // same on each platform; an empty string means that the action has no shortcut.
    const char* shortcut;
    const char* hint;
    // True for commands expected to be disabled while the file list is empty, which is the state
    // of a newly built form.
    bool needsList;
};

// The main menu and the popup menu have separate actions with their own state. mnuAppend and
// mnuPopupAppend share caption and hint, yet with an empty list the first is enabled by itself and
// the second is not.
const ItemCase kItems[] = {
    {"mnuNew", "&New Backup...", "", "Create a new backup", false},
    {"mnuOpen", "&Open Backup Set...", "Ctrl+O", "Open a backup set", false},
    {"mnuSave", "&Save Backup Set...", "Ctrl+S", "Save current backup as a set", true},
    {"mnuStartBackup", "Start &Backup...", "Ctrl+B", "Start Backup", true},
    {"mnuPrint", "&Print", "", "Print the current backup list", true},
    {"mnuExit", "E&xit", "Ctrl+X", "Exit Pelbury", false},
    {"mnuRevert", "&Revert to .DPR file", "Ctrl+R", "Re-read project .DPR file", true},
    {"mnuAppend", "&Append to List...", "", "Add files to end of list", false},
    {"mnuDelete", "&Delete from List", "", "Delete selected files from list", true},
    {"mnuInclude", "&Include .DPR File", "", "Include project .DPR file in backup", false},
    {"mnuRunVB", "Run &Delphi", "", "Run Delphi", false},
    {"mnuPrgSettings", "&Preferences...", "Ctrl+P", "Change Pelbury defaults", false},
    {"mnuExclude", "&Exclude List...", "Ctrl+E", "Edit exclude list", false},
    {"Contents1", "&Contents", "F1", "Call Pelbury help contents", false},
    {"SearchforHelpOn1", "&Search for Help On...", "", "Search for help topic", false},
    {"HowtoUseHelp1", "&How to Use Help", "", "How to use help", false},
    {"About1", "&About...", "", "Show about box", false},
    {"mnuPopupAppend", "&Append to List...", "", "Add files to end of list", true},
    {"mnuPopupDelete", "Delete from List", "", "Delete selected files from list", true},
};

TEST_F(MainWindowStart, MenuItemsHaveTheirCaptionsShortcutsHintsAndState)
{
    TMainForm form;
    for (const ItemCase& c : kItems) {
        auto* a = form.findChild<QAction*>(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text().toStdString(), c.caption) << c.name;
        EXPECT_EQ(a->shortcut().toString().toStdString(), c.shortcut) << c.name;
        EXPECT_EQ(ui::hint(a), c.hint) << c.name;
        EXPECT_EQ(a->isEnabled(), !c.needsList) << c.name;
    }
    // Append sits in the Files submenu, which is itself a list command.
    EXPECT_FALSE(form.mnuFiles->menuAction()->isEnabled());
    EXPECT_EQ(form.mnuFiles->title().toStdString(), "&Files");
    const std::vector<std::pair<QMenu*, std::string>> menus = {
        {form.mnuBackup, "Backup Functions"}, {form.mnuEdit, "Edit Functions"},
        {form.mnuSettings, "Program Settings"}, {form.Help1, "Get Help"}};
    for (auto& [menu, hint] : menus) EXPECT_EQ(ui::hint(menu->menuAction()), hint);
}

TEST_F(MainWindowStart, ToolbarButtonsSitInTheirPlacesWithTooltips)
{
    // The left edge is the only coordinate that varies; the test fixes top 4 and size 25 by 25. A
    // step of 24 makes neighbours share one pixel column: btnNew covers x 4 to 28 and btnOpen
    // starts at 28. A step of 32 separates groups: btnSave ends at 76 and btnStart begins at 84.
    struct Btn { const char* name; int left; const char* hint; bool needsList; };
    const Btn buttons[] = {
        {"btnNew", 4, "Create New Backup", false},        {"btnOpen", 28, "Open Backup Set", false},
        {"btnSave", 52, "Save Backup as Set", true},      {"btnStart", 84, "Start Backup", true},
        {"btnVB", 108, "Run Delphi", false},              {"btnAppend", 140, "Append File(s) to List", true},
        {"btnDelete", 164, "Delete File(s) from List", true}, {"btnPrint", 196, "Print Current Backup", true},
        {"btnHelp", 220, "Get Help", false},
    };
    TMainForm form;
    for (const Btn& b : buttons) {
        auto* w = form.findChild<QToolButton*>(b.name);
        ASSERT_NE(w, nullptr) << b.name;
        EXPECT_EQ(w->geometry(), QRect(b.left, 4, 25, 25)) << b.name;
        EXPECT_EQ(w->toolTip().toStdString(), b.hint) << b.name;
        EXPECT_EQ(ui::hint(w), b.hint) << b.name;
        EXPECT_EQ(w->isEnabled(), !b.needsList) << b.name;
    }
}

TEST_F(MainWindowStart, ShortcutsOfDisabledCommandsDoNothing)
{
    TMainForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    // By default Qt matches shortcuts only in the active window, so without this wait the zero
    // counts below would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (QAction* a : {form.mnuSave, form.mnuStartBackup, form.mnuRevert}) {
        QSignalSpy spy(a, &QAction::triggered);
        QTest::keySequence(&form, a->shortcut());
        EXPECT_EQ(spy.count(), 0) << a->objectName().toStdString();
    }
    EXPECT_TRUE(form.isVisible());
}

TEST_F(MainWindowStart, CtrlXTellsTheHelpViewerToCloseAndClosesTheWindow)
{
    TMainForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keySequence(&form, QKeySequence("Ctrl+X"));
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(helpRequests.size(), 1u);
    EXPECT_EQ(helpRequests[0], (std::pair<unsigned, unsigned long>{help::HelpQuit, 0}));
}

TEST_F(MainWindowStart, HintsFollowMenuHighlightAndMouse)
{
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.mnuBackup->popup(form.mapToGlobal(QPoint(0, 0)));
    // The signal is emitted by hand, so the result does not depend on where the real pointer is.
    // The label shows the hint behind one leading space.
    emit form.mnuBackup->hovered(form.mnuExit);
    EXPECT_EQ(text(form.labProgress), " Exit Pelbury");
    emit form.mnuBackup->hovered(form.mnuNew);
    EXPECT_EQ(text(form.labProgress), " Create a new backup");
    form.mnuBackup->hide();

    // The status bar has no hint of its own or above it; the list inherits "Ready".
    QEvent enterStatus(QEvent::Enter);
    QApplication::sendEvent(form.labTotFiles, &enterStatus);
    EXPECT_EQ(text(form.labProgress), " ");
    QEvent enterList(QEvent::Enter);
    // Mouse events over a scroll area go to its viewport, so the event is sent there and not to
    // the list widget. sendEvent delivers it before returning, which is why the label can be read
    // at once.
    QApplication::sendEvent(form.lstFiles->viewport(), &enterList);
    EXPECT_EQ(text(form.labProgress), " Ready");
    EXPECT_EQ(ui::effectiveHint(form.labProject), "Ready");
    EXPECT_EQ(ui::effectiveHint(form.Toolbar), "");
}

TEST_F(MainWindowStart, TotalsCountEveryEntryAndAddTheSizesOfThoseFound)
{
    const TempTree tree("pelbury-totals", TempTree::driveC);
    const fs::path root = tree.root();
    const std::pair<const char*, std::size_t> files[] = {{"a.pas", 1000}, {"b.pas", 2000}, {"c.pas", 234567}};
    for (auto [name, size] : files) std::ofstream(root / name) << std::string(size, 'x');

    TMainForm form;
    // The entries are in upper case while the files on disk are in lower case, so the lookup has
    // to ignore case. C:\GONE.PAS has no file: it raises the count to 4 but adds nothing to 1000 +
    // 2000 + 234567 = 237567.
    for (const char* e : {"C:\\A.PAS", "C:\\B.PAS", "C:\\C.PAS", "C:\\GONE.PAS"}) form.lstFiles->add(e);
    form.ShowTotals(true);
    EXPECT_EQ(text(form.labTotFiles), "4 Files in Project");
    EXPECT_EQ(text(form.labTotBytes), "237,567 Bytes in Project");
    // Passing false shows zero although the list still holds its four entries.
    form.ShowTotals(false);
    EXPECT_EQ(text(form.labTotFiles), "0 Files in Project");
}

TEST_F(MainWindowStart, TotalsStayWholeInTheirPanelsUpToThirteenDigits)
{
    const TempTree tree("pelbury-totals", TempTree::driveC);
    const fs::path root = tree.root();
    struct Case {
        std::uintmax_t bytes;   // one sparse file of that size
        const char* shown;
        bool narrowed;
    };
    const Case cases[] = {
        {234567, "234,567 Bytes in Project", false},
        {1936012800, "1,936,012,800 Bytes in Project", true},
        {9999999999999, "9,999,999,999,999 Bytes in Project", true},
    };
    TMainForm form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        std::ofstream(root / "big.dat").close();
        // Extending the file writes no data, so nearly ten terabytes can be claimed without
        // filling the disk, provided the file system supports sparse files. The largest case also
        // needs a byte total wider than 32 bits.
        fs::resize_file(root / "big.dat", c.bytes);
        form.lstFiles->clear();
        form.lstFiles->add("C:\\BIG.DAT");
        form.ShowTotals(true);
        EXPECT_EQ(text(form.labTotBytes), c.shown);
        // The metrics use each panel's current font, including its stretch, so they have to be
        // taken after ShowTotals has fitted the text.
        for (const QLabel* panel : {form.labTotBytes, form.labTotFiles})
            EXPECT_LE(QFontMetrics(panel->font()).horizontalAdvance(panel->text()), panel->contentsRect().width());
        EXPECT_EQ(form.labTotBytes->font().stretch() < 100, c.narrowed);
        EXPECT_EQ(form.labTotFiles->font().stretch(), 100) << "a short text keeps its width";
    }
}

TEST_F(MainWindowStart, TheClassicLookIsSilverThroughout)
{
    // The palette and the default look are shared by the whole process. They are set before the
    // form is built, and the inner block destroys the form before the old values come back.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(TForm3D::ClassicPalette());
    TForm3D::setDefaultClassicLook(true);
    {
        TMainForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QImage window = form.grab().toImage();
        const QImage client = form.centralWidget()->grab().toImage();
        const QColor silver(192, 192, 192);
        // The frame, the toolbar beside its buttons, the list's panel, the
        // read-only fields and the status bar between its panels.
        EXPECT_EQ(window.pixelColor(QPoint(2, window.height() / 2)), silver) << "frame";
        for (const QPoint at : {QPoint(400, 16), QPoint(8, 150), QPoint(200, 60), QPoint(186, 316)})
            EXPECT_EQ(client.pixelColor(at), silver) << at.x() << "," << at.y();
        EXPECT_EQ(client.pixelColor(QPoint(200, 150)), QColor(255, 255, 255)) << "the list itself is white";
    }
    TForm3D::setDefaultClassicLook(false);
    QApplication::setPalette(before);
}

TEST_F(MainWindowStart, ListKeepsCaseFoldedOrderWhateverTheOrderOfAdding)
{
    TMainForm form;
    for (const char* e : {"C:\\b.pas", "C:\\A_X.PAS", "C:\\a\\z.pas", "C:\\AB.PAS", "C:\\ab.pas"})
        form.lstFiles->add(e);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < form.lstFiles->count(); ++i) shown.push_back(form.lstFiles->item(i));
    // '\' and '_' sort before letters; equal texts but for case in byte order.
    EXPECT_EQ(shown, (std::vector<std::string>{"C:\\a\\z.pas", "C:\\A_X.PAS", "C:\\AB.PAS", "C:\\ab.pas", "C:\\b.pas"}));
}

} // namespace
