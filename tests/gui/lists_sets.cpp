// Saving and opening backup sets in the main window, the save-first question
// in its three variants, and the close handler.
#include "platform/testing/faults.h"
#include "support/list_window.h"

#include "core/project/BackupSet.h"

#include <QDateTime>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Sets = ListWindow;

namespace {

// Splits on CRLF. The CRLF that ends the last line adds no empty element, while an empty line
// elsewhere is kept as an empty string, which the test of an empty set name relies on.
std::vector<std::string> lines(const std::string& bytes)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        out.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

} // namespace

// ---- Save Backup Set ----------------------------------------------------------------

TEST_F(Sets, SaveNamesTheSetWritesItAndKeepsTheDialogsLastFile)
{
    buildProject();
    // Kept for comparison: saving must leave this label alone, although the file receives a new
    // date.
    const std::string built = text(form->labModified);
    drive.mkdir("sets");
    // Answers are queued in the order the command asks for them: first the name, then the file.
    seam.input("Weekly").save("C:\\SETS\\WEEK.DBB");
    // The clock is read on both sides of the command because the written date may fall in either
    // second. The saved line has to match one of the two readings.
    const QDateTime before = QDateTime::currentDateTime();
    form->mnuSave->trigger();
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_THAT(tokens(seam.log()), ElementsAre("name", "save dialog"));
    const auto& name = seam.log()[0];
    EXPECT_EQ(name.caption, "Enter Backup Set Name");
    EXPECT_EQ(name.prompt, "Please enter the backup set name.");
    EXPECT_EQ(name.value, "Pelbury");
    const auto& dialog = seam.log()[1].file;
    EXPECT_EQ(dialog.title, "Save Backup Set As...");
    EXPECT_EQ(dialog.filter, "Backup Sets (*.dbb)|*.dbb|All Files (*.*)|*.*");
    // This name is proposed only while no set has been saved; the second save below is offered the
    // path of the first.
    EXPECT_EQ(dialog.fileName, "untitled.dbb");
    EXPECT_EQ(dialog.defaultExt, "dbb");
    EXPECT_EQ(dialog.initialDir, "C:\\PROJ");
    EXPECT_EQ(dialog.options, unsigned(ui::ofHideReadOnly | ui::ofPathMustExist));

    const auto saved = lines(drive.read("sets/WEEK.DBB"));
    // A set file has three header lines, for name, project and date, followed by one line per list
    // entry. The indexes 0 to 2 and the offset of 3 below rest on this layout.
    ASSERT_EQ(saved.size(), 3 + projectEntries().size());
    EXPECT_EQ(saved[0], "Weekly");
    EXPECT_EQ(saved[1], kProject);
    EXPECT_TRUE(saved[2] == DateTimeToStr(before) || saved[2] == DateTimeToStr(after)) << saved[2];
    EXPECT_THAT(std::vector(saved.begin() + 3, saved.end()), ElementsAreArray(projectEntries()));
    EXPECT_EQ(caption(), "Pelbury - Weekly");
    EXPECT_FALSE(ModifiedFlag);
    // The window still shows the date it had when the list was built, not the date just written to
    // the file.
    EXPECT_EQ(text(form->labModified), built);
    EXPECT_THAT(status->texts, ElementsAre(" Saving File List Data.", " Ready"));

    // The next save proposes the last file; it exists, so Yes/No is asked.
    const std::string first = drive.read("sets/WEEK.DBB");
    // The log is emptied so that its indexes count from this command: 0 is the name, 1 the save
    // dialog, 3 the overwrite question.
    seam.clearLog();
    seam.input("Weekly 2").save("C:\\SETS\\WEEK.DBB").answer(ui::mbNo);
    form->mnuSaveClick();
    EXPECT_EQ(seam.log()[1].file.fileName, "C:\\SETS\\WEEK.DBB");
    EXPECT_THAT(tokens(seam.log()), ElementsAre("name", "save dialog", "beep", "overwrite [Yes|No]"));
    EXPECT_EQ(seam.log()[3].text, "The file C:\\SETS\\WEEK.DBB already exists, Overwrite?");
    EXPECT_EQ(seam.log()[3].kind, ui::MsgKind::Warning);
    // Refusing the overwrite leaves the bytes exactly as they were.
    EXPECT_EQ(drive.read("sets/WEEK.DBB"), first);
    EXPECT_EQ(caption(), "Pelbury - Weekly");   // the typed name is kept, the caption is not changed
    EXPECT_EQ(BackupSetName.str(), "Weekly 2");

    // The path is given in lower case this time. It must reach the same file, so the directory
    // still holds one entry afterwards.
    seam.input("Weekly 2").save("c:\\sets\\week.dbb").answer(ui::mbYes);
    form->mnuSaveClick();
    EXPECT_EQ(lines(drive.read("sets/WEEK.DBB"))[0], "Weekly 2");
    EXPECT_EQ(caption(), "Pelbury - Weekly 2");
    EXPECT_EQ(drive.entries("sets"), 1u);
}

TEST_F(Sets, SaveRefusesAnEmptyListAndCancelsCleanly)
{
    // The list is empty here. The refusal comes before the name is asked for, so the log holds
    // just the error.
    form->EnableListCommands(true);
    seam.answer(ui::mbOK);
    form->mnuSaveClick();
    EXPECT_THAT(tokens(seam.log()), ElementsAre("empty list [OK]"));
    EXPECT_EQ(seam.log()[0].kind, ui::MsgKind::Error);

    fakeList({"C:\\PROJ\\A.PAS"});
    seam.clearLog();
    // Two saves are broken off at different points, the first at the name and the second at the
    // file dialog. The log is not cleared between them, so "name" appears twice in it.
    seam.cancelInput();
    form->mnuSaveClick();
    seam.input("Typed").cancelFileDialog();
    form->mnuSaveClick();
    EXPECT_THAT(tokens(seam.log()), ElementsAre("name", "name", "save dialog"));
    EXPECT_TRUE(ModifiedFlag);
    // A typed name is taken over as soon as it is confirmed, even though the file dialog was then
    // cancelled. The caption follows only a completed save.
    EXPECT_EQ(BackupSetName.str(), "Typed");
    EXPECT_EQ(caption(), "Pelbury");
    EXPECT_EQ(drive.entries(""), 0u);
}

TEST_F(Sets, SetNamesAreCutTo128AndMayBeEmpty)
{
    fakeList({"C:\\PROJ\\A.PAS"});
    // 200 characters go in and the first 128 reach the file.
    seam.input(std::string(200, 'n')).save("C:\\LONG.DBB");
    form->mnuSaveClick();
    EXPECT_EQ(lines(drive.read("LONG.DBB"))[0], std::string(128, 'n'));
    // An empty name is accepted by the Save command. The file starts with an empty line and the
    // caption ends after its separator.
    seam.input("").save("C:\\EMPTY.DBB");
    form->mnuSaveClick();
    EXPECT_EQ(lines(drive.read("EMPTY.DBB"))[0], "");
    EXPECT_EQ(caption(), "Pelbury - ");
}

TEST_F(Sets, TheSaveDialogStartsInTheProjectsDirectory)
{
    fakeList({"C:\\PROJ\\A.PAS"});
    struct Case {
        const char* project;
        const char* initialDir;
    };
    // The directory is the project path without its file name. The closing backslash is dropped
    // except at a root: "C:\P.DPR" gives "C:\", but "C:\PROJ\SUB\P.DPR" gives "C:\PROJ\SUB". A
    // path relative to a drive leaves "C:", and the text for no project gives an empty directory.
    const Case cases[] = {
        {"C:\\P.DPR", "C:\\"},
        {"C:P.DPR", "C:"},
        {"<none>", ""},
        {"C:\\PROJ\\SUB\\P.DPR", "C:\\PROJ\\SUB"},
    };
    for (const auto& c : cases) {
        form->labProject->setText(c.project);
        seam.clearLog();
        // Cancelling the dialog is enough, since its settings are logged when it is asked for.
        seam.input("S").cancelFileDialog();
        form->mnuSaveClick();
        EXPECT_EQ(seam.questions(ui::Asked::Save).at(0).file.initialDir, c.initialDir) << c.project;
    }
    // The save-first question leaves the directory the last Save command gave.
    form->labProject->setText("C:\\OTHER\\X.DPR");
    // The list is still modified because none of the saves above was completed, so Open asks
    // first. Its save dialog starts in C:\PROJ\SUB from the last case, not in C:\OTHER.
    seam.clearLog();
    seam.answer(ui::mbYes).input("S").cancelFileDialog();
    form->mnuOpenClick();
    EXPECT_EQ(seam.questions(ui::Asked::Save).at(0).file.initialDir, "C:\\PROJ\\SUB");
}

TEST_F(Sets, AFailedSaveLeavesThePreviousSetAndTheWindowAsTheyWere)
{
    buildProject();
    // A recognisable earlier set. Its exact bytes are compared after the failed save.
    const std::string old = "Old\r\nC:\\P.DPR\r\nthen\r\nC:\\P\\UNIT1.PAS\r\n";
    drive.write("sets/a.dbb", old);
    // Yes answers the overwrite question and OK closes the error box that follows the failed
    // write.
    seam.input("New").save("C:\\SETS\\A.DBB").answer(ui::mbYes).answer(ui::mbOK);
    // The fault is set just before the command and cleared right after it, so that the checks
    // below run without it.
    dos::injectWriteFault(1, dos::DiskFull);
    form->mnuSaveClick();
    dos::clearFaults();

    EXPECT_THAT(tokens(seam.log()),
                ElementsAre("name", "save dialog", "beep", "overwrite [Yes|No]", "beep",
                            "Cannot write to file C:\\SETS\\A.DBB, make sure you have spelled the filename correctly."
                            " [OK]"));
    EXPECT_EQ(seam.log().back().kind, ui::MsgKind::Error);
    // The normal cursor must be back by the time the error box is shown.
    EXPECT_EQ(seam.moments.back().cursor, ui::Cursor::Default);
    EXPECT_EQ(drive.read("sets/a.dbb"), old);
    // Counting the entries shows that the failed save left no extra file beside the old one.
    EXPECT_EQ(drive.entries("sets"), 1u);
    EXPECT_EQ(caption(), "Pelbury");
    EXPECT_TRUE(ModifiedFlag);
    // The progress text is not put back to " Ready" after a failure, unlike after a completed
    // save.
    EXPECT_EQ(text(form->labProgress), " Saving File List Data.");

    // A name that cannot be created fails the same way and creates nothing.
    seam.input("New").save("C:\\NOWHERE\\B.DBB").answer(ui::mbOK);
    form->mnuSaveClick();
    EXPECT_EQ(seam.log().back().text, LoadStr(1014) + "C:\\NOWHERE\\B.DBB" + LoadStr(1015));
    // The missing directory is not created on the way to the failed write.
    EXPECT_FALSE(drive.exists("NOWHERE"));
}

// ---- Open Backup Set ----------------------------------------------------------------

TEST_F(Sets, ASavedSetOpensAgainAsItWasSaved)
{
    buildProject();
    seam.input("Weekly").save("C:\\WEEK.DBB");
    form->mnuSaveClick();
    const std::string date = lines(drive.read("WEEK.DBB"))[2];

    // A fresh window opens it.
    status.reset();
    // The new window is constructed before the assignment destroys the old one. From here on, what
    // it shows has to come from the file and not from the window that saved it.
    form = std::make_unique<TMainForm>();
    showForm();
    // Given with a closing backslash, which the dialog's start directory below no longer has.
    ProgramSettings.DefPath = "C:\\SETS\\";
    seam.clearLog();
    seam.open("C:\\WEEK.DBB");
    form->btnOpen->click();

    const auto dialog = seam.questions(ui::Asked::Open).at(0).file;
    EXPECT_EQ(dialog.title, "Open Backup Set");
    EXPECT_EQ(dialog.filter, "Backup Sets (*.dbb)|*.dbb|All Files (*.*)|*.*");
    EXPECT_EQ(dialog.fileName, "*.dbb");
    EXPECT_EQ(dialog.initialDir, "C:\\SETS");
    EXPECT_THAT(entries(), ElementsAreArray(projectEntries()));
    EXPECT_THAT(selectedRows(), ElementsAre(0));
    EXPECT_EQ(caption(), "Pelbury - Weekly");
    EXPECT_EQ(text(form->labProject), kProject);
    // Opening shows the date stored in the file, whereas saving leaves the label unchanged.
    EXPECT_EQ(text(form->labModified), date);
    EXPECT_EQ(text(form->labTotFiles), "6 Files in Project");
    EXPECT_TRUE(listCommandsEnabled());
    EXPECT_FALSE(ModifiedFlag);
    EXPECT_THAT(status->texts, ElementsAre(" Getting File List Data...", " Ready"));
}

// As a hand-written set is, or one from a checkout that changed its line ends.
TEST_F(Sets, ASetWithLineFeedsAloneOpensAsOneWithCrLf)
{
    drive.write("lf.dbb", "Weekly\nC:\\P.DPR\n3/9/24 10:15:00\nC:\\P\\UNIT2.PAS\nC:\\P\\UNIT1.PAS\n");
    seam.open("C:\\LF.DBB");
    form->btnOpen->click();
    EXPECT_THAT(entries(), ElementsAre("C:\\P\\UNIT1.PAS", "C:\\P\\UNIT2.PAS"));
    EXPECT_EQ(caption(), "Pelbury - Weekly");
    EXPECT_EQ(text(form->labProject), "C:\\P.DPR");
    EXPECT_EQ(text(form->labModified), "3/9/24 10:15:00");
}

TEST_F(Sets, TheOpenDialogStartsInTheDefaultDirectory)
{
    // The same rule as for a project directory: a closing backslash is dropped except at the root.
    // A path without one, or an empty one, passes unchanged.
    for (auto [defPath, initialDir] : {std::pair{"C:\\SETS\\", "C:\\SETS"}, {"C:\\", "C:\\"}, {"", ""},
                                       {"C:\\SETS", "C:\\SETS"}}) {
        ProgramSettings.DefPath = defPath;
        seam.clearLog();
        seam.cancelFileDialog();
        form->mnuOpenClick();
        EXPECT_EQ(seam.questions(ui::Asked::Open).at(0).file.initialDir, initialDir) << defPath;
    }
    // Cancelled dialogs end the command before any progress text is set.
    EXPECT_THAT(status->texts, IsEmpty());
}

// A read that fails halfway leaves a mixed state, and the test pins it down: the name, the project
// and part of the list come from the broken file, while the caption, labels and totals still
// describe the earlier set.
TEST_F(Sets, ASetThatCannotBeReadIsReportedAndTheWindowKeepsItsState)
{
    buildProject();
    // Saving first clears the modified flag, so Open goes to its dialog without a question, and it
    // gives the caption a name to keep.
    seam.input("Before").save("C:\\BEFORE.DBB");
    form->mnuSaveClick();
    std::string bytes = "Broken\r\nC:\\OTHER.DPR\r\nyesterday\r\n";
    // 3000 entries make a file of about 68,000 bytes, long enough that some of it has been taken
    // in before the second read fails.
    for (int i = 0; i < 3000; ++i) bytes += "C:\\OTHER\\UNIT" + std::to_string(i) + ".PAS\r\n";
    drive.write("broken.dbb", bytes);
    const std::string totals = text(form->labTotFiles);

    seam.clearLog();
    seam.open("C:\\BROKEN.DBB").answer(ui::mbOK);
    dos::injectReadFault(2, dos::ReadFault);
    form->mnuOpenClick();
    dos::clearFaults();

    EXPECT_THAT(tokens(seam.log()),
                ElementsAre("open Open Backup Set", "beep", "There was an error reading the file C:\\BROKEN.DBB [OK]"));
    EXPECT_EQ(seam.log().back().kind, ui::MsgKind::Error);
    EXPECT_EQ(BackupSetName.str(), "Broken");
    EXPECT_EQ(ProjectFileName.str(), "C:\\OTHER.DPR");
    // The number of entries depends on how far reading got, so only their presence is checked.
    EXPECT_GT(form->lstFiles->count(), 0u);
    // Searching backwards from position 0 can match only at the start, which makes this a test of
    // the prefix.
    EXPECT_EQ(form->lstFiles->item(0).rfind("C:\\OTHER\\", 0), 0u);
    EXPECT_EQ(caption(), "Pelbury - Before");
    EXPECT_EQ(text(form->labProject), kProject);
    EXPECT_EQ(text(form->labTotFiles), totals);
    EXPECT_FALSE(ModifiedFlag);
    EXPECT_EQ(text(form->labProgress), " Getting File List Data...");

    // A file that does not exist gives the same message as one that breaks off during reading.
    seam.open("C:\\MISSING.DBB").answer(ui::mbOK);
    form->mnuOpenClick();
    EXPECT_EQ(seam.log().back().text, "There was an error reading the file C:\\MISSING.DBB");
}

// ---- the save-first question and the close handler ----------------------------------------

namespace {

constexpr const char* kNew = "C:\\SETS\\NEW.DBB";
constexpr const char* kOld = "C:\\SETS\\OLD.DBB";
// Shorter than any real set, so that a replaced file is told from an untouched one by comparing
// bytes.
const std::string kOldBytes = "old set\r\n";

// One row of the table below: the state before the command, the answers to queue, and what must
// have been asked and left behind.
struct SaveFirstCase {
    const char* name;
    SaveFirst variant;
    bool modified;
    bool emptyList;
    std::function<void(ui::ScriptedSeam&)> script;
    std::vector<std::string> asked;
    const char* savedTo;   // the file that now holds the list, if any
    bool goesOn;           // New and Open: the operation went on to its own dialog
    // The test passes caHide in, so caHide in a Close row means that the handler did not change
    // it.
    TCloseAction action;   // Close: what the handler left
};

using S = ui::ScriptedSeam;
// The questions common to the rows that get as far as the save dialog; rows add to it with the
// operator below.
const std::vector<std::string> kAskNameSave = {"ask [Yes|No|Cancel]", "name", "save dialog"};

// Only the first argument may be null. A row that saves nothing has a null path, which then equals
// neither file.
bool same(const char* a, const char* b)
{
    return a && std::string_view(a) == b;
}

// Lets a row join lists of expected questions. The first operand is taken by value, so the shared
// lists are not altered.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(Sets, SaveFirstQuestionEachVariantEachAnswer)
{
    // The dialog that belongs to each operation. Finding it last in the log shows that the
    // operation went on after the question.
    const std::string openProject = "open Open Project .DPR file", openSet = "open Open Backup Set";
    const std::vector<std::string> ask = {"ask [Yes|No|Cancel]"};
    const std::vector<std::string> askName = {"ask [Yes|No|Cancel]", "name"};
    // The overwrite question differs: New offers Yes, No and Cancel, while Open and Close offer OK
    // and Cancel. Only New can therefore decline the overwrite and still go on.
    const std::vector<std::string> ync = {"beep", "overwrite [Yes|No|Cancel]"};
    const std::vector<std::string> okCancel = {"beep", "overwrite [OK|Cancel]"};
    // Queues Yes and a name, then returns the seam so that a row can chain the file answers.
    auto named = [](S& s) -> S& { return s.answer(ui::mbYes).input("Saved"); };
    // The variants part ways in several places. New saves an empty list, while Open and Close
    // report it. After saving, New goes on to its own dialog, but Open stops and must be chosen
    // again. Cancelling the name ends New and Open; Close keeps the present name and goes on to
    // the save dialog, and an empty name stops it. Closing with an empty list leaves the action
    // untouched, so the window closes without a file.
    const SaveFirstCase cases[] = {
        // New Backup
        {"New: No", SaveFirst::New, true, false, [](S& s) { s.answer(ui::mbNo).cancelFileDialog(); },
         ask + std::vector{openProject}, nullptr, true, caHide},
        {"New: Cancel", SaveFirst::New, true, false, [](S& s) { s.answer(ui::mbCancel); }, ask, nullptr, false, caHide},
        {"New: name cancelled", SaveFirst::New, true, false, [](S& s) { s.answer(ui::mbYes).cancelInput(); }, askName,
         nullptr, false, caHide},
        {"New: save dialog cancelled", SaveFirst::New, true, false, [&](S& s) { named(s).cancelFileDialog(); },
         kAskNameSave, nullptr, false, caHide},
        {"New: new file", SaveFirst::New, true, false, [&](S& s) { named(s).save(kNew).cancelFileDialog(); },
         kAskNameSave + std::vector{openProject}, kNew, true, caHide},
        {"New: overwrite Yes", SaveFirst::New, true, false,
         [&](S& s) { named(s).save(kOld).answer(ui::mbYes).cancelFileDialog(); },
         kAskNameSave + ync + std::vector{openProject}, kOld, true, caHide},
        {"New: overwrite No", SaveFirst::New, true, false,
         [&](S& s) { named(s).save(kOld).answer(ui::mbNo).cancelFileDialog(); },
         kAskNameSave + ync + std::vector{openProject}, nullptr, true, caHide},
        {"New: overwrite Cancel", SaveFirst::New, true, false,
         [&](S& s) { named(s).save(kOld).answer(ui::mbCancel); }, kAskNameSave + ync, nullptr, false, caHide},
        {"New: an empty list is saved", SaveFirst::New, true, true,
         [&](S& s) { named(s).save(kNew).cancelFileDialog(); }, kAskNameSave + std::vector{openProject}, kNew, true,
         caHide},
        {"New: not modified", SaveFirst::New, false, false, [](S& s) { s.cancelFileDialog(); }, {openProject},
         nullptr, true, caHide},
        // Open Backup Set
        {"Open: No", SaveFirst::Open, true, false, [](S& s) { s.answer(ui::mbNo).cancelFileDialog(); },
         ask + std::vector{openSet}, nullptr, true, caHide},
        {"Open: Cancel", SaveFirst::Open, true, false, [](S& s) { s.answer(ui::mbCancel); }, ask, nullptr, false,
         caHide},
        {"Open: name cancelled", SaveFirst::Open, true, false, [](S& s) { s.answer(ui::mbYes).cancelInput(); },
         askName, nullptr, false, caHide},
        {"Open: save dialog cancelled", SaveFirst::Open, true, false, [&](S& s) { named(s).cancelFileDialog(); },
         kAskNameSave, nullptr, false, caHide},
        {"Open: new file, saved but nothing opened", SaveFirst::Open, true, false,
         [&](S& s) { named(s).save(kNew); }, kAskNameSave, kNew, false, caHide},
        {"Open: overwrite OK", SaveFirst::Open, true, false, [&](S& s) { named(s).save(kOld).answer(ui::mbOK); },
         kAskNameSave + okCancel, kOld, false, caHide},
        {"Open: overwrite Cancel", SaveFirst::Open, true, false,
         [&](S& s) { named(s).save(kOld).answer(ui::mbCancel); }, kAskNameSave + okCancel, nullptr, false, caHide},
        {"Open: empty list", SaveFirst::Open, true, true, [](S& s) { s.answer(ui::mbYes).answer(ui::mbOK); },
         ask + std::vector<std::string>{"empty list [OK]"}, nullptr, false, caHide},
        {"Open: not modified", SaveFirst::Open, false, false, [](S& s) { s.cancelFileDialog(); }, {openSet}, nullptr,
         true, caHide},
        // Closing the window
        {"Close: not modified", SaveFirst::Close, false, false, [](S&) {}, {}, nullptr, true, caHide},
        {"Close: No", SaveFirst::Close, true, false, [](S& s) { s.answer(ui::mbNo); }, ask, nullptr, true, caFree},
        {"Close: Cancel", SaveFirst::Close, true, false, [](S& s) { s.answer(ui::mbCancel); }, ask, nullptr, false,
         caNone},
        {"Close: name cancelled keeps the name", SaveFirst::Close, true, false,
         [](S& s) { s.answer(ui::mbYes).cancelInput().save(kNew); }, kAskNameSave, kNew, true, caFree},
        {"Close: empty name", SaveFirst::Close, true, false, [](S& s) { s.answer(ui::mbYes).input(""); }, askName,
         nullptr, false, caNone},
        {"Close: save dialog cancelled", SaveFirst::Close, true, false, [&](S& s) { named(s).cancelFileDialog(); },
         kAskNameSave, nullptr, false, caNone},
        {"Close: new file", SaveFirst::Close, true, false, [&](S& s) { named(s).save(kNew); }, kAskNameSave, kNew,
         true, caFree},
        {"Close: overwrite OK", SaveFirst::Close, true, false, [&](S& s) { named(s).save(kOld).answer(ui::mbOK); },
         kAskNameSave + okCancel, kOld, true, caFree},
        {"Close: overwrite Cancel", SaveFirst::Close, true, false,
         [&](S& s) { named(s).save(kOld).answer(ui::mbCancel); }, kAskNameSave + okCancel, nullptr, false, caNone},
        {"Close: empty list closes unsaved", SaveFirst::Close, true, true,
         [](S& s) { s.answer(ui::mbYes).answer(ui::mbOK); }, ask + std::vector<std::string>{"empty list [OK]"},
         nullptr, true, caHide},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is rebuilt for each row, because an earlier row may have replaced OLD.DBB
        // or created NEW.DBB.
        std::filesystem::remove_all(drive.host("sets"));
        drive.write("sets/OLD.DBB", kOldBytes);
        form->lstFiles->clear();
        fakeList(c.emptyList ? std::vector<std::string>{} : std::vector<std::string>{"C:\\PROJ\\UNIT1.PAS"});
        // Set after the list is filled, so that the row's value is the one the handler sees.
        ModifiedFlag = c.modified;
        seam.clearLog();
        // Cleared because a help request is how the test detects a close that ends the program.
        helpRequests.clear();
        // This only queues answers; the questions are asked when the handler below runs.
        c.script(seam);

        TCloseAction action = caHide;
        switch (c.variant) {
        case SaveFirst::New: form->mnuNewClick(); break;
        case SaveFirst::Open: form->mnuOpenClick(); break;
        // The handler is called directly, which lets the test read the action it hands back
        // through the reference.
        case SaveFirst::Close: form->FormClose(form.get(), action); break;
        }

        EXPECT_EQ(tokens(seam.log()), c.asked);
        // Nothing may remain in the queue. Together with the log this catches a question too few
        // as well as one too many.
        EXPECT_EQ(seam.pending(), 0u);
        if (c.variant != SaveFirst::Close) {
            const std::string expectedOpen = c.variant == SaveFirst::New ? openProject : openSet;
            // The log may be empty, as in the unmodified cases of other variants, so that is
            // tested before its last entry is read.
            EXPECT_EQ(!seam.log().empty() && token(seam.log().back()) == expectedOpen, c.goesOn);
        }
        EXPECT_EQ(action, c.action);
        const bool quit = !helpRequests.requests().empty();
        // The help request goes out exactly when the action becomes caFree. An unmodified close,
        // or one with an empty list, leaves caHide and sends none.
        EXPECT_EQ(quit, c.action == caFree);
        if (quit) {
            EXPECT_EQ(helpRequests.requests().back(), (HelpRequestRecorder::Request{2, 0, "PELBURY.HLP"}));
        }

        EXPECT_EQ(drive.exists("sets/NEW.DBB"), same(c.savedTo, kNew));
        const bool oldReplaced = drive.read("sets/OLD.DBB") != kOldBytes;
        EXPECT_EQ(oldReplaced, same(c.savedTo, kOld));
        if (c.savedTo) {
            const auto saved = lines(drive.read(same(c.savedTo, kNew) ? "sets/NEW.DBB" : "sets/OLD.DBB"));
            // Three header lines, plus one entry unless the list was empty.
            EXPECT_EQ(saved.size(), c.emptyList ? 3u : 4u);
            EXPECT_FALSE(ModifiedFlag);
        }
    }
}

TEST_F(Sets, TheCloseVariantCutsTheNameTo50AndItsCancelKeepsTheName)
{
    fakeList({"C:\\PROJ\\A.PAS"});
    drive.mkdir("sets");
    // Longer than the close variant allows. The prompt still shows all 100 characters, but the
    // file receives 50.
    BackupSetName = std::string(100, 'c');
    // Cancelling the name does not stop this variant, so a file answer has to follow it.
    seam.answer(ui::mbYes).cancelInput().save("C:\\SETS\\A.DBB");
    TCloseAction action = caHide;
    form->FormClose(form.get(), action);
    EXPECT_EQ(seam.questions(ui::Asked::Input).at(0).value, std::string(100, 'c'));
    EXPECT_EQ(lines(drive.read("sets/A.DBB"))[0], std::string(50, 'c'));

    // The save above cleared the flag; without setting it again the handler would ask nothing.
    ModifiedFlag = true;
    seam.answer(ui::mbYes).input(std::string(60, 'x')).save("C:\\SETS\\B.DBB");
    form->FormClose(form.get(), action);
    EXPECT_EQ(BackupSetName.str(), std::string(50, 'x'));

    ModifiedFlag = true;
    // The same question through New has the wider limit: 140 characters become 128. The last
    // answer cancels the project dialog that New then opens.
    seam.answer(ui::mbYes).input(std::string(140, 'y')).save("C:\\SETS\\C.DBB").cancelFileDialog();
    form->mnuNewClick();
    EXPECT_EQ(BackupSetName.str(), std::string(128, 'y'));
}

TEST_F(Sets, ClosingTheWindowRunsTheCloseHandler)
{
    fakeList({"C:\\PROJ\\A.PAS"});
    seam.answer(ui::mbCancel);
    // QWidget::close returns false when the close is refused, which is how the handler's Cancel
    // shows here.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    seam.answer(ui::mbNo);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_THAT(tokens(seam.log()), ElementsAre("ask [Yes|No|Cancel]", "ask [Yes|No|Cancel]"));

    // Unmodified: closes without a question.
    form->show();
    ModifiedFlag = false;
    seam.clearLog();
    EXPECT_TRUE(form->close());
    EXPECT_THAT(seam.log(), IsEmpty());
}

// Saving through the question ends the first Open without its dialog. The flag is now clear, so
// choosing Open again asks nothing and reads back the set just written.
TEST_F(Sets, OpenAfterSavingFirstGoesStraightToTheDialog)
{
    fakeList({"C:\\PROJ\\A.PAS"});
    seam.answer(ui::mbYes).input("First").save("C:\\FIRST.DBB");
    form->mnuOpenClick();
    EXPECT_FALSE(ModifiedFlag);
    EXPECT_EQ(caption(), "Pelbury - First");
    seam.clearLog();
    seam.open("C:\\FIRST.DBB");
    form->mnuOpenClick();
    EXPECT_THAT(tokens(seam.log()), ElementsAre("open Open Backup Set"));
    EXPECT_THAT(entries(), ElementsAre("C:\\PROJ\\A.PAS"));
}
