// A file handed to the program when it starts (as a file manager does):
// a backup set opens as Open Backup Set opens it, a project builds the list
// New Backup builds; a file that cannot be read says what the menu command
// says, and the window stays.
#include "support/list_window.h"

#include "core/project/BackupSet.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using OpenOnStart = ListWindow;

TEST_F(OpenOnStart, AProjectBuildsTheListAsNewBackupDoes)
{
    writeProject();
    seam.answer(ui::mbOK);   // the missing unit's warning
    form->OpenOnStart(drive.host("proj/Project1.dpr"));
    EXPECT_THAT(tokens(seam.log()), ElementsAre("beep", missingText() + " [OK]"));
    EXPECT_THAT(entries(), ElementsAreArray(projectEntries()));
    EXPECT_EQ(text(form->labProject), "C:\\proj\\Project1.dpr");
    EXPECT_EQ(caption(), "Pelbury");
    EXPECT_TRUE(ModifiedFlag);
    EXPECT_TRUE(listCommandsEnabled());
    EXPECT_TRUE(seam.questions(ui::Asked::Open).empty()) << "no dialog for a file already chosen";
}

TEST_F(OpenOnStart, ASetOpensAsOpenBackupSetOpensIt)
{
    SortedStringList list;
    list.add("C:\\PROJ\\UNIT1.PAS");
    list.add("C:\\PROJ\\UNIT2.PAS");
    ASSERT_EQ(WriteBackupSet("C:\\WEEK.DBB", "Week", "C:\\PROJ\\PROJECT1.DPR", "01/02/2026 10:00:00", list), dos::Ok);
    form->OpenOnStart("C:\\week.dbb");
    EXPECT_TRUE(seam.log().empty());
    EXPECT_THAT(entries(), ElementsAre("C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT2.PAS"));
    EXPECT_EQ(caption(), "Pelbury - Week");
    EXPECT_EQ(text(form->labModified), "01/02/2026 10:00:00");
    EXPECT_FALSE(ModifiedFlag);
}

TEST_F(OpenOnStart, AFileThatCannotBeReadSaysSoAndTheWindowStays)
{
    seam.answer(ui::mbOK);
    form->OpenOnStart("C:\\GONE.DBB");
    ASSERT_EQ(seam.questions(ui::Asked::Message).size(), 1u);
    EXPECT_EQ(seam.questions(ui::Asked::Message)[0].text, LoadStr(1012) + " C:\\GONE.DBB");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(entries().empty());

    seam.clearLog();
    seam.answer(ui::mbOK);
    form->OpenOnStart("C:\\GONE.DPR");
    ASSERT_EQ(seam.questions(ui::Asked::Message).size(), 1u);
    EXPECT_NE(seam.questions(ui::Asked::Message)[0].text.find("C:\\GONE.DPR"), std::string::npos);
    EXPECT_TRUE(form->isVisible());
}
