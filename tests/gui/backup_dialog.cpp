// The destination dialog and the copy run, driven through Start Backup on a
// small tree mapped as drives C and D.
#include "platform/testing/faults.h"
#include "support/backup_window.h"

#include "core/backup/Layout.h"
#include "support/settings_files.h"

#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "platform/dos/faulthook.h"
#include "resources/strings.h"

#include <QGroupBox>

#include <fstream>
#include <mutex>

namespace fs = std::filesystem;

namespace {

std::string text(const QLabel* l) { return l->text().toStdString(); }

const std::string kAborted = "Backup has been aborted.";

// Sources that grow by a byte whenever the layer reads any file: each is
// longer by the end of its copy than when it was opened.
class GrowOnRead : public dos::FaultHook {
public:
    explicit GrowOnRead(std::vector<std::string> hosts) : hosts_(std::move(hosts)) { dos::setFaultHook(this); }
    ~GrowOnRead() { dos::setFaultHook(nullptr); }
    int read() override
    {
        const std::lock_guard g(lock_);
        for (const std::string& host : hosts_) std::ofstream(host, std::ios::app) << 'x';
        return dos::Ok;
    }
    int write() override { return dos::Ok; }
    bool armed() const override { return true; }

private:
    std::mutex lock_;
    std::vector<std::string> hosts_;
};

} // namespace

// The tests here script first and run afterwards: `dialog` takes what is to be done with the open
// dialog, the answers queue for the message boxes in the order they will appear, and `start` sets
// it all going. `stillOpen` then tells whether the dialog was still up after the scripted clicks,
// and `turns` holds a snapshot for each file the run turned to, skipped ones aside.
class BackupDialog : public BackupWindow {};

TEST_F(BackupDialog, OpensOnTheCurrentDirectoryWithTheStoredOptionsAndNeverStoresThem)
{
    // The dialog below flips both boxes and then cancels, so reading the file again would show the
    // opposite values if anything had been stored.
    testsupport::SettingsFile().given("[Settings]\r\nOverwrite=1\r\nZipFiles=0\r\n");
    tree.mkdir("c/proj");
    dos::changeDirectory("C:\\PROJ");
    list({"C:\\PROJ\\A.PAS"});
    main->SetProgress(" Ready");
    dialog([&](TBackupForm& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "Select Backup Destination");
        EXPECT_EQ(f.size(), QSize(418, 299));
        EXPECT_EQ(text(main->labProgress), " Start Backup Process");
        EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
        EXPECT_TRUE(f.chkOverwrite->isChecked());
        EXPECT_FALSE(f.chkZip->isChecked());
        EXPECT_EQ(f.Drive1->drive(), 'C');
        EXPECT_EQ(f.Dir1->directory(), "C:\\proj");   // as the host spells it
        EXPECT_EQ(text(f.labDirectory), "C:\\proj");
        EXPECT_EQ(f.cmdBackup->text().toStdString(), "&Start Backup");
        EXPECT_TRUE(f.cmdBackup->isDefault());
        EXPECT_EQ(f.GroupBox1->title().toStdString(), "&Backup Options");

        // The drive picker moves the directory list.
        f.Drive1->setDrive('D');
        EXPECT_EQ(f.Dir1->directory(), "D:\\");
        f.BitBtn3->click();
        // A second Start Backup while the dialog is open opens nothing.
        main->mnuStartBackupClick();
        f.chkZip->setChecked(true);
        f.chkOverwrite->setChecked(false);
        f.cmdCancel->click();
    });
    start();
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(seam.questions(ui::Asked::Form).size(), 1u);
    EXPECT_EQ(helpRequests.requests(), (std::vector<HelpRequestRecorder::Request>{{1, 20, "PELBURY.HLP"}}));
    EXPECT_EQ(text(main->labProgress), " Ready");
    EXPECT_EQ(BackupForm, nullptr);
    EXPECT_EQ(ReadDestinationOptions().Overwrite, true);
    EXPECT_EQ(ReadDestinationOptions().ZipFiles, false);
    EXPECT_TRUE(tree.names("d").empty());
}

TEST_F(BackupDialog, CopyRunAsksBeforeOverwritingAndShowsEveryFileItCopies)
{
    tree.write("c/lib/A.PAS", "lib");
    tree.write("c/proj/A.PAS", "proj");
    tree.write("c/proj/b.dfm", "form");
    tree.write("c/proj/C.RES", "res");
    tree.write("d/save/B.DFM", "old");
    list({"C:\\PROJ\\A.PAS", "C:\\LIB\\A.PAS", "C:\\PROJ\\b.dfm", "C:\\PROJ\\C.RES"});
    dialog([&](TBackupForm& f) {
        f.Dir1->setDirectory("D:\\save");
        f.chkOverwrite->setChecked(false);
        f.cmdBackup->click();
    })
        .answer(ui::mbOK)     // two files named A.PAS: the later is kept, the other not copied
        .answer(ui::mbNo);    // B.DFM
    start();

    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(tree.read("d/save/A.PAS"), "proj");
    EXPECT_EQ(tree.read("d/save/B.DFM"), "old");
    EXPECT_EQ(tree.read("d/save/C.RES"), "res");
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              backup::ClashWarning({{"A.PAS", {"C:\\LIB\\A.PAS", "C:\\PROJ\\A.PAS"}}}),
                              "The file B.DFM already exists on the target disk, Would you like to overwrite it?'"}));
    EXPECT_EQ(seam.questions(ui::Asked::Message)[0].kind, ui::MsgKind::Warning);
    EXPECT_EQ(seam.questions(ui::Asked::Message)[0].buttons, ui::mbOK | ui::mbCancel);
    EXPECT_EQ(seam.questions(ui::Asked::Message)[1].kind, ui::MsgKind::Confirmation);
    EXPECT_EQ(seam.questions(ui::Asked::Message)[1].buttons, ui::mbYes | ui::mbNo);
    EXPECT_EQ(seam.beeps(), 1) << "only the warning beeps";

    // The skipped file raises nothing: C.RES shows the second step.
    ASSERT_EQ(turns.size(), 2u);
    const std::vector<std::pair<int, std::string>> expected = {{33, "C:\\PROJ\\A.PAS"}, {66, "C:\\PROJ\\C.RES"}};
    for (std::size_t i = 0; i < turns.size(); ++i) {
        EXPECT_EQ(turns[i].meter, expected[i].first) << i;
        EXPECT_EQ(turns[i].source, expected[i].second) << i;
        EXPECT_EQ(turns[i].destination, "D:\\SAVE\\" + dos::fileNamePart(expected[i].second)) << i;
        EXPECT_EQ(turns[i].progress, " Backing Up...") << i;
        EXPECT_EQ(turns[i].cursor, ui::Cursor::HourGlass) << i;
        EXPECT_FALSE(turns[i].commandsEnabled) << i;
    }
    EXPECT_EQ(FormStatus, nullptr);
    EXPECT_EQ(text(main->labProgress), " Ready");
    EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
}

// The sources that changed while they were copied are named below one
// warning once the run is done; the steady one is not among them.
TEST_F(BackupDialog, SourcesThatChangedWhileCopiedAreNamedBelowOneWarning)
{
    tree.write("c/proj/A.PAS", "steady");
    tree.write("c/proj/B.RES", "grows");
    tree.write("c/proj/C.RES", "grows too");
    list({"C:\\PROJ\\B.RES", "C:\\PROJ\\A.PAS", "C:\\PROJ\\C.RES"});
    dialog([&](TBackupForm& f) {
        f.Dir1->setDirectory("D:\\");
        f.chkOverwrite->setChecked(true);
        f.cmdBackup->click();
    }).answer(ui::mbOK);
    {
        const GrowOnRead grow({tree.host("c/proj/B.RES"), tree.host("c/proj/C.RES")});
        start();
    }
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(backup::kChangedWarning)
                                                   + "\n\nC:\\PROJ\\B.RES\nC:\\PROJ\\C.RES"});
    ASSERT_EQ(seam.questions(ui::Asked::Message).size(), 1u);
    EXPECT_EQ(seam.questions(ui::Asked::Message)[0].kind, ui::MsgKind::Warning);
    EXPECT_EQ(tree.read("d/A.PAS"), "steady");
    EXPECT_EQ(tree.read("d/B.RES").substr(0, 5), "grows");
}

TEST_F(BackupDialog, OverwriteFilesReplacesSilentlyAndOnlyTheLaterOfTwoNamesIsCopied)
{
    tree.write("c/lib/UNIT1.PAS", "lib");
    tree.write("c/proj/UNIT1.PAS", "proj");
    tree.write("d/UNIT1.PAS", "old");
    list({"C:\\LIB\\UNIT1.PAS", "C:\\PROJ\\UNIT1.PAS"});
    dialog([&](TBackupForm& f) {
        f.Dir1->setDirectory("D:\\");
        f.chkOverwrite->setChecked(true);
        f.cmdBackup->click();
    }).answer(ui::mbOK);   // the two names were announced
    start();
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(messages(), std::vector<std::string>{backup::ClashWarning(backup::NameClashes(
                              {"C:\\LIB\\UNIT1.PAS", "C:\\PROJ\\UNIT1.PAS"}))});
    EXPECT_EQ(tree.read("d/UNIT1.PAS"), "proj");
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].meter, 100);
    // The first file's copy begins with the window on the screen, names and meter painted.
    EXPECT_TRUE(turns[0].onScreen);
}

TEST_F(BackupDialog, CancelDuringAFileStopsBeforeTheNextAndRefusesASecondRunMeanwhile)
{
    for (int i = 1; i <= 4; ++i) tree.write("c/p/F" + std::to_string(i) + ".PAS", "x");
    list({"C:\\P\\F1.PAS", "C:\\P\\F2.PAS", "C:\\P\\F3.PAS", "C:\\P\\F4.PAS"});
    // Runs inside each turn, counted from 1. The handlers are called directly, past the disabled
    // commands, so the run's own guards have to stop them.
    onTurn = [&](int turn) {
        // Nothing the user can reach starts a run inside this one or closes the dialog.
        BackupForm->cmdBackupClick();
        BackupForm->reject();
        main->mnuStartBackupClick();
        EXPECT_TRUE(BackupForm->isVisible());
        // A click made while file 2 was copied is handled at the next turn.
        if (turn == 3) FormStatus->cmdCancel->click();
    };
    dialog([&](TBackupForm& f) {
        f.Dir1->setDirectory("D:\\");
        f.chkOverwrite->setChecked(true);
        f.cmdBackup->click();
    }).answer(ui::mbOK);
    start();

    EXPECT_FALSE(stillOpen);
    // The turn for F3 comes once its name and the meter are set but before its copy, so cancelling
    // there leaves F1 and F2 complete, the meter at 75 and no F3 on the disk.
    EXPECT_EQ(tree.names("d"), (std::vector<std::string>{"F1.PAS", "F2.PAS"}));
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[2].source, "C:\\P\\F3.PAS");
    EXPECT_EQ(turns[2].meter, 75);
    EXPECT_TRUE(AbortRequested);
    EXPECT_EQ(messages(), std::vector<std::string>{kAborted});
    EXPECT_EQ(seam.questions(ui::Asked::Message)[0].kind, ui::MsgKind::Information);
    EXPECT_EQ(seam.beeps(), 1);
    EXPECT_EQ(seam.questions(ui::Asked::Form).size(), 1u);
    EXPECT_EQ(FormStatus, nullptr);
    EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
}

TEST_F(BackupDialog, AnEmptyListCopiesNothingAndCloses)
{
    list({});
    dialog([&](TBackupForm& f) {
        f.Dir1->setDirectory("D:\\");
        f.cmdBackup->click();
    });
    main->mnuStartBackup->trigger();
    EXPECT_EQ(seam.questions(ui::Asked::Form).size(), 1u);
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(seam.questions(ui::Asked::Message).empty());
    EXPECT_TRUE(turns.empty());
    EXPECT_TRUE(tree.names("d").empty());
    EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
}

TEST_F(BackupDialog, FailedCopiesKeepTheDialogOpenAndNeverTruncateTheSource)
{
    // Each row is one way for a copy to fail. Where the target is the source's own folder, opening
    // it for writing would empty the source, so the copy must be refused even with overwriting on;
    // with overwriting off the question comes first, and Yes still ends in the refusal.
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        const char* dir;
        bool overwrite;
        std::vector<std::string> expected;   // messages, the answered question first
        int writeFault = 0;                  // the n-th write fails with a full disk
    } cases[] = {
        {"source gone", {"C:\\PROJ\\A.PAS", "C:\\PROJ\\GONE.PAS"}, "D:\\", true,
         {"Cannot open file C:\\PROJ\\GONE.PAS"}},
        {"source directory", {"C:\\PROJ\\UNIT1.PAS"}, "C:\\PROJ", false,
         {LoadStr(1016) + "UNIT1.PAS" + LoadStr(1022), LoadStr(1021)}},
        {"source directory, overwriting", {"C:\\PROJ\\UNIT1.PAS"}, "C:\\PROJ", true, {LoadStr(1021)}},
        {"name above the directory", {"C:\\PROJ\\.."}, "D:\\", true, {LoadStr(1021)}},
        {"disk full", {"C:\\PROJ\\UNIT1.PAS"}, "D:\\", true, {"Cannot write file D:\\UNIT1.PAS, the disk is full"}, 1},
    };
    tree.write("c/proj/A.PAS", "a");
    tree.write("c/proj/UNIT1.PAS", std::string(30000, 'u'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by all rows, so the list and the log are emptied to keep an earlier
        // row's files and messages out of this one.
        main->lstFiles->clear();
        list(c.entries);
        seam.clearLog();
        dialog([&](TBackupForm& f) {
            f.Dir1->setDirectory(c.dir);
            f.chkOverwrite->setChecked(c.overwrite);
            f.cmdBackup->click();
            EXPECT_EQ(FormStatus, nullptr);
            EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
            EXPECT_TRUE(f.cmdBackup->isEnabled());
            // Until the dialog closes, the status line still speaks of the backup.
            EXPECT_EQ(main->labProgress->text().toStdString(), " Backing Up...");
        });
        // The answers have to stand in the order of the boxes: Yes for the overwrite question,
        // needed only where overwriting is off, then OK for the error.
        if (!c.overwrite) seam.answer(ui::mbYes);
        seam.answer(ui::mbOK);
        // Armed only for the run. Rows that name no fault pass 0; the last passes 1, so its first
        // write fails. Clearing it afterwards keeps it from hitting later writes.
        dos::injectWriteFault(c.writeFault, dos::DiskFull);
        start();
        dos::clearFaults();
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(main->labProgress->text().toStdString(), " Ready");
        EXPECT_EQ(messages(), c.expected);
        EXPECT_EQ(tree.read("c/proj/UNIT1.PAS"), std::string(30000, 'u'));
        // No answer left over means that each scripted box did appear.
        EXPECT_EQ(seam.pending(), 0u);
    }
    // A.PAS comes from the first row, copied before GONE.PAS failed. No UNIT1.PAS is there, so the
    // write that met the full disk left no partial target behind.
    EXPECT_EQ(tree.names("d"), (std::vector<std::string>{"A.PAS"}));
    EXPECT_EQ(tree.names("c"), (std::vector<std::string>{"proj"}));
}

TEST_F(BackupDialog, ADriveThatCannotBeMeasuredWarnsWithMinusOneAndTheCopyThenFails)
{
    tree.write("c/proj/A.PAS", "a");
    tree.mkdir("d/save");
    list({"C:\\PROJ\\A.PAS"});
    for (ui::Button answer : {ui::mbCancel, ui::mbOK}) {
        seam.clearLog();
        dialog([&](TBackupForm& f) {
            f.Dir1->setDirectory("D:\\SAVE");
            // Renaming the host folder behind drive D makes its free space unreadable between the
            // choice of D:\SAVE and the click. It is renamed back before the handler ends, because
            // the second round and the check of d/save need it.
            fs::rename(tree.host("d"), tree.host("d-gone"));
            f.cmdBackup->click();
            fs::rename(tree.host("d-gone"), tree.host("d"));
            EXPECT_EQ(f.Free, -1);
        }).answer(answer);
        // After OK the run goes on and its copy fails, which needs a second OK for the error box;
        // Cancel leads to no further box.
        if (answer == ui::mbOK) seam.answer(ui::mbOK);
        start();
        const std::string warning = "There is only -1" + LoadStr(1020);
        EXPECT_EQ(seam.questions(ui::Asked::Message)[0].text, warning);
        EXPECT_EQ(seam.questions(ui::Asked::Message)[0].kind, ui::MsgKind::Warning);
        EXPECT_EQ(seam.questions(ui::Asked::Message)[0].buttons, ui::mbOK | ui::mbCancel);
        // Entry 0 is the dialog itself, so the beep comes before the warning.
        EXPECT_EQ(seam.log()[1].what, ui::Asked::Beep);
        if (answer == ui::mbCancel) {
            EXPECT_FALSE(stillOpen);   // Cancel at the warning closes the dialog
            EXPECT_EQ(messages().size(), 1u);
        } else {
            EXPECT_TRUE(stillOpen);    // the copy into the vanished directory failed
            EXPECT_EQ(messages(), (std::vector<std::string>{warning, LoadStr(1021)}));
        }
        EXPECT_TRUE(tree.names("d/save").empty());
    }
}

// Drive P is /proc: zero bytes free, always.
class BackupFreeSpace : public BackupWindow {
protected:
    BackupFreeSpace() : BackupWindow("P=/proc") {}
};

TEST_F(BackupFreeSpace, FreeSpaceEqualToTheTotalIsEnoughAndOneByteLessWarns)
{
    tree.write("c/empty.pas", "");
    tree.write("c/one.pas", "1");
    const backup::Room none = backup::RoomFor({"C:\\EMPTY.PAS"}, 'p');
    EXPECT_TRUE(none.enough());
    EXPECT_EQ(none.free, 0);
    EXPECT_FALSE(backup::RoomFor({"C:\\EMPTY.PAS", "C:\\ONE.PAS"}, 'P').enough());
    list({"C:\\EMPTY.PAS", "C:\\ONE.PAS"});
    dialog([&](TBackupForm& f) {
        // Through Start Backup: the warning, and Cancel closes the dialog.
        f.Drive1->setDrive('P');
        f.cmdBackup->click();
    }).answer(ui::mbCancel);
    start();
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(messages(), std::vector<std::string>{LoadStr(1010) + "0" + LoadStr(1020)});
    EXPECT_TRUE(turns.empty());
}

TEST_F(BackupDialog, CreateDirectoryMakesOneLevelAndStaysWhereItWas)
{
    tree.mkdir("d/SAVE/OLD");
    list({});
    // The five clicks take the five scripted inputs below in turn. Cancelling and leaving the
    // proposed text make nothing and raise nothing; NEW lands in D:\SAVE; the existing folder and
    // the missing parent each raise an error box, hence two OK answers.
    dialog([&](TBackupForm& f) {
        f.Dir1->setDirectory("D:\\SAVE");
        f.cmdCreateDir->click();   // cancelled
        f.cmdCreateDir->click();   // text left as proposed
        f.cmdCreateDir->click();   // a relative name, below the current directory
        f.cmdCreateDir->click();   // one that exists
        f.cmdCreateDir->click();   // parent missing
        EXPECT_EQ(f.Dir1->directory(), "D:\\SAVE");
        std::vector<std::string> items;
        for (int i = 0; i < f.Dir1->count(); ++i) items.push_back(f.Dir1->itemPath(i));
        // NEW shows up in the list although the selection has not moved, so the list is reread
        // after a folder is made.
        EXPECT_NE(std::find(items.begin(), items.end(), "D:\\SAVE\\NEW"), items.end());
        EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
    })
        .cancelInput()
        .input("D:\\SAVE")
        .input("NEW")
        .input("D:\\SAVE\\OLD")
        .answer(ui::mbOK)
        .input("D:\\NONE\\SUB")
        .answer(ui::mbOK);
    start();
    const auto inputs = seam.questions(ui::Asked::Input);
    ASSERT_EQ(inputs.size(), 5u);
    for (const auto& q : inputs) {
        EXPECT_EQ(q.caption, "Create Directory");
        EXPECT_EQ(q.prompt, "Please enter new directory name");
        // The proposal is the same each time, so neither a failure nor a success moved the
        // dialog's folder.
        EXPECT_EQ(q.value, "D:\\SAVE");
    }
    EXPECT_EQ(messages(), (std::vector<std::string>{LoadStr(1019), LoadStr(1019)}));
    EXPECT_EQ(seam.questions(ui::Asked::Message)[0].kind, ui::MsgKind::Error);
    EXPECT_EQ(seam.beeps(), 2);
    EXPECT_EQ(tree.names("d/SAVE"), (std::vector<std::string>{"NEW", "OLD"}));
    // Only the last level may be created: D:\NONE\SUB fails rather than making D:\NONE on the way.
    EXPECT_FALSE(tree.exists("d/NONE"));
}
