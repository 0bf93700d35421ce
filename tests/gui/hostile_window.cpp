// The main window on a set file nobody should have written: 100,000 entries,
// entries that climb with "..", hold NULs or are not UTF-8. The window opens
// it, shows it, and saves it again byte for byte; the list commands go on.
#include "core/project/BackupSet.h"
#include "support/list_window.h"

#include <algorithm>

using namespace std::string_literals;

TEST_F(ListWindow, AHostileSetOpensShowsAndSavesBackByteForByte)
{
    std::vector<std::string> entries = {"C:\\SRC\\..\\..\\..\\ETC\\PASSWD", "../../x", "C:/SRC/A.PAS",
                                        "C:\\SRC\\A.PAS\0..\\X"s, "C:\\SRC\\CAF\xe9.PAS", "\xff\xfe\xc3", ""};
    std::string bytes = "Hostile \xe9\r\nC:\\P\\P.DPR\r\nsometime\r\n";
    for (const auto& e : entries) bytes += e + "\r\n";
    for (int i = 0; i < 100000; ++i) {
        entries.push_back("C:\\SRC\\U" + std::to_string(i % 977) + "\\UNIT" + std::to_string(i) + ".PAS");
        bytes += entries.back() + "\r\n";
    }
    bytes.resize(bytes.size() - 2);   // no line end after the last entry
    drive.write("h.dbb", bytes);
    drive.write("SRC/A.PAS", "12345");

    seam.open("C:\\H.DBB");
    form->mnuOpenClick();
    EXPECT_EQ(form->lstFiles->count(), entries.size());
    // The caption can only show what is UTF-8; the name itself keeps its bytes.
    EXPECT_EQ(BackupSetName.str(), "Hostile \xe9");
    EXPECT_TRUE(caption().starts_with("Pelbury - Hostile "));
    EXPECT_EQ(text(form->labTotFiles), "100007 Files in Project");
    EXPECT_EQ(text(form->labTotBytes), "5 Bytes in Project");   // C:/SRC/A.PAS is the one file there
    EXPECT_TRUE(listCommandsEnabled());
    EXPECT_EQ(text(form->labProgress), " Ready");

    seam.input("Hostile \xe9").save("C:\\BACK.DBB");
    form->mnuSaveClick();
    const BackupSetData back = ReadBackupSet("C:\\BACK.DBB");
    std::vector<std::string> sorted = entries, saved = back.entries;
    std::sort(sorted.begin(), sorted.end());
    std::sort(saved.begin(), saved.end());
    EXPECT_TRUE(saved == sorted) << "the entries did not come back byte for byte";
    EXPECT_EQ(back.setName, "Hostile \xe9");
    EXPECT_FALSE(ModifiedFlag);
}
