// Every file dialog of the program, the real one, takes a DOS path typed into
// its name field: New Backup, Save and Open Backup Set, and the IDE browser of
// the preferences.
#include "support/list_window.h"

#include "window/Frmsetti.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

using TypedInDialogs = ListWindow;

TEST_F(TypedInDialogs, EachFileDialogTakesATypedDosPath)
{
    writeProject();
    drive.write("tools/Lazarus", "#!/bin/sh\n");
    std::filesystem::permissions(drive.host("tools/Lazarus"), std::filesystem::perms::owner_all);

    // Relative to where the dialog starts, in another letter case.
    seam.typeIntoFileDialog({"proj\\PROJECT1.DPR"}).answer(ui::mbOK);
    form->mnuNewClick();
    EXPECT_EQ(text(form->labProject), "C:\\proj\\Project1.dpr");
    EXPECT_EQ(entries().size(), projectEntries().size());

    // A directory typed first opens it; the default extension is added.
    drive.mkdir("Sets");
    seam.input("Weekly").typeIntoFileDialog({"C:\\SETS", "week"});
    form->mnuSaveClick();
    EXPECT_EQ(drive.names("Sets"), std::vector<std::string>{"week.dbb"});
    EXPECT_EQ(form->windowTitle(), "Pelbury - Weekly");

    form->lstFiles->clear();
    seam.typeIntoFileDialog({"c:\\sets\\WEEK.DBB"});
    form->mnuOpenClick();
    EXPECT_EQ(entries().size(), projectEntries().size());

    TFormSettings settings(*form, [](bool) {});
    seam.typeIntoFileDialog({"\\TOOLS\\lazarus"});
    settings.Button1Click();
    EXPECT_EQ(text(settings.txtVBDirectory), "C:\\TOOLS\\LAZARUS");

    EXPECT_THAT(tokens(seam.log()),
                ElementsAre("open Open Project .DPR file", "beep", missingText() + " [OK]", "name", "save dialog",
                            "open Open Backup Set", "open Browse for VB..."));
}
