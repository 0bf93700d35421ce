// The drive box of every dialog that has one, opened on a drive that is not
// the first of the table: the first drive the user chooses moves the
// directory list there, whichever drive it is.
#include "window/Frmappen.h"
#include "window/Frmmain.h"
#include "window/Frmback.h"
#include "platform/widgets/DosFileDialog.h"
#include "platform/widgets/FileCtrl.h"
#include "window/Frmbrows.h"
#include "support/backup_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct DriveBoxDialog {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<TDriveComboBox*(QWidget&)> drives;
    std::function<TDirectoryListBox*(QWidget&)> directories;
};

template <typename Form>
Form& as(QWidget& w)
{
    return dynamic_cast<Form&>(w);
}

} // namespace

TEST(DialogDriveBoxes, TheFirstChangeToEachDriveMovesTheDirectoryList)
{
    BackupTree tree("E=" + TempTree::temporaryDirectory());
    tree.mkdir("d/Backups");
    TMainForm main;
    const BackupSource nothing{[] { return std::vector<std::string>{}; }, [] { return std::string("<none>"); }};
    const DriveBoxDialog dialogs[] = {
        {"file dialog", [] { return std::make_unique<ui::DosFileDialog>(ui::FileDialogSettings{}, ui::DosFileDialog::Open); },
         [](QWidget& w) { return as<ui::DosFileDialog>(w).driveCombo; },
         [](QWidget& w) { return as<ui::DosFileDialog>(w).dirList; }},
        {"append", [&] { return std::make_unique<TAppendForm>(main); },
         [](QWidget& w) { return as<TAppendForm>(w).Drive1; }, [](QWidget& w) { return as<TAppendForm>(w).Dir1; }},
        {"destination", [&] { return std::make_unique<TBackupForm>(nothing, main); },
         [](QWidget& w) { return as<TBackupForm>(w).Drive1; }, [](QWidget& w) { return as<TBackupForm>(w).Dir1; }},
        {"browser", [] { return std::make_unique<TBrowseDlg>(); },
         [](QWidget& w) { return as<TBrowseDlg>(w).Drive1; }, [](QWidget& w) { return as<TBrowseDlg>(w).Dir1; }},
    };
    for (const DriveBoxDialog& d : dialogs) {
        for (const char letter : {'C', 'E', 'Z'}) {
            SCOPED_TRACE(std::string(d.name) + ", first choice " + letter);
            ASSERT_EQ(dos::changeDirectory("D:\\Backups"), dos::Ok);
            const std::unique_ptr<QWidget> dialog = d.make();
            TDriveComboBox* drives = d.drives(*dialog);
            TDirectoryListBox* directories = d.directories(*dialog);
            ASSERT_EQ(drives->drive(), 'D');
            ASSERT_EQ(directories->directory(), "D:\\Backups");
            drives->setCurrentIndex(drives->findData(int(letter)));   // as the user picks it
            EXPECT_EQ(drives->drive(), letter);
            EXPECT_EQ(directories->drive(), letter);
        }
    }
}
