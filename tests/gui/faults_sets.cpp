// Saving and opening a backup set with a full disk or an I/O error at every
// read and write the command makes: the previous file stays byte for byte,
// no partial file is left, the user gets the program's message for it, and
// the window goes on working.
#include "core/project/BackupSet.h"
#include "support/fault_sweep.h"
#include "support/list_window.h"

#include <gmock/gmock.h>

#include <iostream>

namespace {

class SetFaults : public ListWindow {
protected:
    SetFaults()
    {
        buildProject();
        // Enough entries that the set spans several of the layer's buffers.
        for (int i = 0; i < 12000; ++i) form->lstFiles->add("C:\\PROJ\\SUB\\UNIT" + std::to_string(i) + ".PAS");
        old = "Old\r\nC:\\P.DPR\r\nthen\r\nC:\\P\\UNIT1.PAS\r\n";
        drive.write("sets/a.dbb", old);
    }
    std::string old;
};

} // namespace

TEST_F(SetFaults, ASaveThatFailsAnywhereKeepsThePreviousSetAndTheWindow)
{
    const std::string failure = LoadStr(1014) + "C:\\SETS\\A.DBB" + LoadStr(1015);
    int tried = 0;
    for (const auto& [at, error] : kFaultKinds) {
        SCOPED_TRACE(faultName(at, error));
        const int positions = sweepFaults(
            at, error,
            [&](const auto& arm) {
                ui::ScriptedSeam s;
                arm();
                s.input("New").save("C:\\SETS\\A.DBB").answer(ui::mbYes).answer(ui::mbOK);
                form->mnuSaveClick();
                const bool failed = s.pending() == 0;
                if (failed) {
                    EXPECT_EQ(s.log().back().text, failure);
                }
                return failed;
            },
            [&](int) {
                EXPECT_EQ(drive.read("sets/a.dbb"), old);
                EXPECT_EQ(drive.entries("sets"), 1u) << "a temporary file was left";
                EXPECT_EQ(caption(), "Pelbury");
                EXPECT_TRUE(ModifiedFlag);
                EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
            });
        std::cout << "[ positions ] saving a set, " << faultName(at, error) << ": " << positions << "\n";
        if (at == FaultAt::Write) {
            EXPECT_GE(positions, 1);
        }
        tried += positions;
        // The attempt past the last position saved the set: the window works.
        EXPECT_EQ(caption(), "Pelbury - New");
        EXPECT_FALSE(ModifiedFlag);
        EXPECT_EQ(ReadBackupSet("C:\\SETS\\A.DBB").entries.size(), form->lstFiles->count());
        drive.write("sets/a.dbb", old);
        BackupSetName = "Pelbury";
        form->SetCaption(false);
        ModifiedFlag = true;
    }
    EXPECT_GE(tried, 2);
}

TEST_F(SetFaults, AnOpenThatFailsAnywhereLeavesTheFileAndKeepsTheWindowsState)
{
    seam.input("Saved").save("C:\\SETS\\BIG.DBB");
    form->mnuSaveClick();
    const std::string saved = drive.read("sets/big.dbb");
    const std::string caption0 = caption(), totals = text(form->labTotFiles), project = text(form->labProject);

    const int positions = sweepFaults(
        FaultAt::Read, dos::ReadFault,
        [&](const auto& arm) {
            ui::ScriptedSeam s;
            arm();
            s.open("C:\\SETS\\BIG.DBB").answer(ui::mbOK);
            form->mnuOpenClick();
            const bool failed = s.pending() == 0;
            if (failed) {
                EXPECT_EQ(s.log().back().text, LoadStr(1012) + " C:\\SETS\\BIG.DBB");
            }
            return failed;
        },
        [&](int) {
            EXPECT_EQ(drive.read("sets/big.dbb"), saved);
            EXPECT_EQ(caption(), caption0);
            EXPECT_EQ(text(form->labTotFiles), totals);
            EXPECT_EQ(text(form->labProject), project);
            EXPECT_FALSE(ModifiedFlag);
            EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
        });
    std::cout << "[ positions ] opening a set, read fault: " << positions << "\n";
    EXPECT_GE(positions, 3);
    // The attempt past the last position opened the whole set.
    EXPECT_EQ(ReadBackupSet("C:\\SETS\\BIG.DBB").entries.size(), form->lstFiles->count());
    EXPECT_EQ(text(form->labProgress), " Ready");
}
