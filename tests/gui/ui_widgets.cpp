// The drive, directory, file and filter controls on a temp tree mapped as
// drives.
#include "platform/dos/dos.h"
#include "platform/widgets/FileCtrl.h"
#include "support/backup_tree.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The first part of a path in the tree is the drive, so "c/Proj" is C:\Proj and "d/Backups" is
// D:\Backups.
class FileControls : public ::testing::Test, protected BackupTree {
protected:
    void SetUp() override
    {
        for (const char* d : {"c/Proj/Sub1", "c/Proj/sub2", "c/Proj/.git", "d/Backups"}) mkdir(d);
        // The names mix upper and lower case, lack an extension or start with a dot, so that
        // sorting, masks and the hiding of dot files each have something to get wrong.
        for (const char* f : {"c/Proj/UNIT1.PAS", "c/Proj/b.dfm", "c/Proj/Project1.dpr", "c/Proj/README", "c/Proj/.hidden.pas",
                              "c/Proj/a.pas"})
            write(f, "x");
        // The controls start on the current directory, so this has to come before a test creates
        // one.
        dos::changeDirectory("C:\\Proj");
    }
    // Takes the common base class, so it reads the rows of both the directory list and the file
    // list, in the order shown.
    static std::vector<std::string> texts(const QListWidget& l)
    {
        std::vector<std::string> out;
        for (int i = 0; i < l.count(); ++i) out.push_back(l.item(i)->text().toStdString());
        return out;
    }
};

} // namespace

TEST_F(FileControls, DriveComboListsTheMappedDrives)
{
    TDriveComboBox drives;
    ASSERT_EQ(drives.count(), 3);
    EXPECT_EQ(drives.itemText(0), "c: [c]");
    EXPECT_EQ(drives.itemText(1), "d: [d]");
    EXPECT_EQ(drives.itemText(2), "z: [/]");
    EXPECT_EQ(drives.drive(), 'C');   // the current drive

    QSignalSpy changed(&drives, &TDriveComboBox::changed);
    drives.setDrive('d');
    EXPECT_EQ(drives.drive(), 'D');
    drives.setDrive('D');   // already there
    drives.setDrive('Q');   // not in the table
    EXPECT_EQ(drives.drive(), 'D');
    QTest::keyClick(&drives, Qt::Key_Up);   // the user picks C
    EXPECT_EQ(drives.drive(), 'C');
    EXPECT_EQ(changed.count(), 2);

    // Re-reading keeps the drive; a drive that left the table gives way to
    // the first one, and that is a change.
    drives.setDrive('D');
    drives.reload();
    EXPECT_EQ(changed.count(), 3);
    ::setenv("PELBURY_DRIVES", ("C=" + host("c")).c_str(), 1);
    dos::reloadDrives();
    drives.reload();
    EXPECT_EQ(drives.count(), 2);
    EXPECT_EQ(drives.drive(), 'C');
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(FileControls, DirectoryListShowsThePathThenTheSubdirectories)
{
    TDirectoryListBox dirs;
    EXPECT_EQ(dirs.directory(), "C:\\Proj");   // starts on the current directory
    // The rows are the path from the root down, then the subdirectories of its last part. Row
    // numbers therefore shift with depth, which matters for openItem() and itemPath() below.
    EXPECT_EQ(texts(dirs), (std::vector<std::string>{"c:\\", "Proj", "Sub1", "sub2"}));   // no hidden ones
    EXPECT_EQ(dirs.level(0), 0);
    EXPECT_EQ(dirs.level(1), 1);
    EXPECT_EQ(dirs.level(2), 2);
    // The current row is the directory shown, Proj, and not its first subdirectory.
    EXPECT_EQ(dirs.currentRow(), 1);
    EXPECT_EQ(dirs.itemPath(0), "C:\\");
    EXPECT_EQ(dirs.itemPath(3), "C:\\Proj\\sub2");

    QSignalSpy changed(&dirs, &TDirectoryListBox::changed);
    dirs.openItem(2);
    EXPECT_EQ(dirs.directory(), "C:\\Proj\\Sub1");
    EXPECT_EQ(dos::currentDirectory(), "C:\\Proj\\Sub1");   // the program's current directory follows
    EXPECT_EQ(texts(dirs), (std::vector<std::string>{"c:\\", "Proj", "Sub1"}));
    dirs.openItem(0);
    // Opening a row of the path moves up again, just as opening a subdirectory moves down.
    EXPECT_EQ(dirs.directory(), "C:\\");
    EXPECT_EQ(texts(dirs), (std::vector<std::string>{"c:\\", "Proj"}));

    // Names are found without regard to case and shown as stored.
    dirs.setDirectory("c:\\PROJ\\SUB2");
    EXPECT_EQ(dirs.directory(), "C:\\Proj\\sub2");
    dirs.setDirectory("C:\\Proj\\sub2");   // no move, no change
    // The three moves are to Sub1, to the root and to sub2. Setting sub2 again adds none.
    EXPECT_EQ(changed.count(), 3);

    try {
        // The exception must leave the list where it was, which is checked after the handler, and
        // must name the path so that the user can tell what is missing.
        dirs.setDirectory("C:\\Proj\\Missing");
        ADD_FAILURE() << "no error for a missing directory";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("C:\\Proj\\Missing"), std::string::npos) << e.what();
    }
    EXPECT_EQ(dirs.directory(), "C:\\Proj\\sub2");

    // A new subdirectory shows after a reload.
    fs::create_directory(host("c/Proj/sub2/New"));
    dirs.reload();
    EXPECT_EQ(texts(dirs).back(), "New");
    EXPECT_EQ(dirs.directory(), "C:\\Proj\\sub2");
}

TEST_F(FileControls, DirectoryListMovesToADrivesCurrentDirectory)
{
    // Each drive remembers a current directory of its own. Visiting D first and then returning to
    // C leaves D:\Backups for setDrive('d') to find.
    dos::changeDirectory("D:\\Backups");
    dos::changeDirectory("C:\\Proj");
    TDirectoryListBox dirs;
    QSignalSpy changed(&dirs, &TDirectoryListBox::changed);
    dirs.setDrive('c');   // the drive already shown: nothing
    EXPECT_EQ(changed.count(), 0);
    dirs.setDrive('d');
    EXPECT_EQ(dirs.drive(), 'D');
    EXPECT_EQ(dirs.directory(), "D:\\Backups");
    EXPECT_EQ(changed.count(), 1);

    // A drive whose current directory has gone starts at its root.
    dirs.setDirectory("C:\\Proj\\Sub1");
    // The list leaves C while Sub1 still exists, so C remembers Sub1; only then is the directory
    // removed behind the list's back.
    dirs.setDrive('D');
    fs::remove_all(host("c/Proj/Sub1"));
    dirs.setDrive('C');
    EXPECT_EQ(dirs.directory(), "C:\\");
}

TEST_F(FileControls, FileListShowsMatchingFilesInNameOrder)
{
    TFileListBox files;
    EXPECT_EQ(files.directory(), "C:\\Proj");
    // The order ignores case: sorted by character code, "Project1.dpr" would come before "a.pas".
    // README is listed because "*.*" also takes names without a dot.
    EXPECT_EQ(texts(files), (std::vector<std::string>{"a.pas", "b.dfm", "Project1.dpr", "README", "UNIT1.PAS"}));
    files.setMask("*.pas");
    EXPECT_EQ(texts(files), (std::vector<std::string>{"a.pas", "UNIT1.PAS"}));
    files.setMask("*.PAS;*.dfm");
    // Files from both masks are merged into one order by name, so b.dfm stands between the two
    // .PAS files.
    EXPECT_EQ(texts(files), (std::vector<std::string>{"a.pas", "b.dfm", "UNIT1.PAS"}));
    EXPECT_EQ(files.filePath(2), "C:\\Proj\\UNIT1.PAS");
    files.setMask("");
    EXPECT_EQ(files.mask(), "*.*");
    files.setDirectory("D:\\Backups");
    EXPECT_EQ(files.count(), 0);

    files.setDirectory("C:\\Proj");
    files.setMultiSelect(true);
    files.item(0)->setSelected(true);
    // With single selection this second choice would replace the first, and the count below would
    // be 1.
    files.item(3)->setSelected(true);
    EXPECT_EQ(files.selectedItems().size(), 2);
}

TEST_F(FileControls, LinkedLabelFileListAndFilter)
{
    TDirectoryListBox dirs;
    TFileListBox files;
    TFilterComboBox filter;
    QLabel label;
    label.resize(400, 13);
    // Linking fills the label at once: the directory doesn't move before the label is checked
    // further down.
    dirs.setDirLabel(&label);
    dirs.setFileList(&files);
    filter.setFileList(&files);
    EXPECT_EQ(filter.count(), 1);   // "All files (*.*)"
    filter.setFilter("All files (*.*)|*.*|.FRM Files|*.frm|Units|*.pas;*.dfm");
    ASSERT_EQ(filter.count(), 3);
    EXPECT_EQ(filter.itemText(1), ".FRM Files");
    // A new filter starts on its first choice and passes that mask on to the linked file list.
    EXPECT_EQ(filter.currentIndex(), 0);
    EXPECT_EQ(files.mask(), "*.*");
    EXPECT_EQ(label.text(), "C:\\Proj");

    QSignalSpy changed(&filter, &TFilterComboBox::changed);
    // Position 2 has two masks. They travel as one string, and the file list does the splitting.
    filter.setCurrentIndex(2);
    EXPECT_EQ(filter.mask(), "*.pas;*.dfm");
    EXPECT_EQ(files.mask(), "*.pas;*.dfm");
    EXPECT_EQ(changed.count(), 1);

    // A single move of the directory list must carry the label and the file list with it, so
    // neither is updated by hand.
    dirs.openItem(2);   // Sub1
    EXPECT_EQ(label.text(), "C:\\Proj\\Sub1");
    EXPECT_EQ(files.directory(), "C:\\Proj\\Sub1");
    EXPECT_EQ(files.count(), 0);
}

TEST(DirectoryLabel, LongPathsLoseTheirLeadingDirectories)
{
    // Text widths depend on the font installed, so the limits below are measured with the same
    // metrics and not written as fixed numbers.
    const QFontMetrics fm(QFont("Liberation Sans", 8));
    const std::string path = "C:\\DELPHI\\PROJECTS\\BACKUP\\SOURCES";
    EXPECT_EQ(TDirectoryListBox::minimizeName(path, fm, 2000), QString::fromStdString(path));
    const int upToBackup = fm.horizontalAdvance("C:\\...\\BACKUP\\SOURCES");
    EXPECT_EQ(TDirectoryListBox::minimizeName(path, fm, upToBackup), "C:\\...\\BACKUP\\SOURCES");
    // The shortened path fits exactly at its own width. One pixel less and BACKUP goes as well,
    // since whole directories are dropped and never parts of a name.
    EXPECT_EQ(TDirectoryListBox::minimizeName(path, fm, upToBackup - 1), "C:\\...\\SOURCES");
    EXPECT_EQ(TDirectoryListBox::minimizeName(path, fm, 5), "C:\\...\\SOURCES");   // never less than the last
}
