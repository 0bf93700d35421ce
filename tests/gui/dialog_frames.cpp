// What the window manager is told about each window: the title bar buttons
// its old form had (a close box where there was a system menu, never minimise
// or maximise), the progress window's designed outer size, and prompts wide
// enough for their captions.
#include "window/Frmappen.h"
#include "window/Frmexcl.h"
#include "window/Frmmain.h"
#include "window/Frmpstat.h"
#include "window/Frmback.h"
#include "window/Frmstatu.h"
#include "window/Frmzip.h"
#include "platform/widgets/DosFileDialog.h"
#include "platform/widgets/QtSeam.h"
#include "window/About.h"
#include "window/Frmbrows.h"
#include "window/Frmsetti.h"
#include "support/mapped_drive.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(DialogFrames, OnlyTheTitleBarButtonsOfTheOldForms)
{
    MappedDrive drive;
    TMainForm main;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        bool closeBox;
    };
    const Case cases[] = {
        {"append", [&] { return std::make_unique<TAppendForm>(main); }, true},
        {"exclude", [&] { return std::make_unique<TFormExclude>(main); }, true},
        {"destination", [&] { return std::make_unique<TBackupForm>(BackupSource{[] { return std::vector<std::string>{}; }, [] { return std::string("<none>"); }}, main); }, true},
        {"preferences", [&] { return std::make_unique<TFormSettings>(main, [](bool) {}); }, true},
        {"browser", [] { return std::make_unique<TBrowseDlg>(); }, true},
        {"about", [] { return std::make_unique<TAboutBox>(); }, true},
        {"file dialog", [] { return std::make_unique<ui::DosFileDialog>(ui::FileDialogSettings{}, ui::DosFileDialog::Open); }, true},
        {"progress", [&] { return std::make_unique<TFormStatus>(main, &main); }, false},
        {"zip notice", [&] { return std::make_unique<TFormZipping>(&main); }, false},
        {"print status", [&] { return std::make_unique<TfrmPStatus>(&main); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> w = c.make();
        const Qt::WindowFlags f = w->windowFlags();
        EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(f & Qt::WindowTitleHint);
        EXPECT_FALSE(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(bool(f & Qt::WindowCloseButtonHint), c.closeBox);
        EXPECT_EQ(bool(f & Qt::WindowSystemMenuHint), c.closeBox);
        // A window without buttons must say so, or the defaults would give it some.
        EXPECT_EQ(bool(f & Qt::CustomizeWindowHint), !c.closeBox);
    }
}

TEST(DialogFrames, TheProgressWindowIsLaidOutInsideItsOuterSize)
{
    MappedDrive drive;
    TMainForm main;
    TFormStatus status(main, &main);
    // The old platform's dialog frame of 4 and caption of 20 pixels around it.
    EXPECT_EQ(status.size(), QSize(383 - 2 * 4, 246 - 20 - 2 * 4));
    // The designed margins: 6 right of the bevel, 10 below Cancel.
    EXPECT_EQ(status.width() - status.Bevel1->geometry().right() - 1, 6);
    EXPECT_EQ(status.height() - status.cmdCancel->geometry().bottom() - 1, 10);
}

TEST(DialogFrames, APromptIsWideEnoughForItsCaption)
{
    for (const char* caption : {"Enter Backup Set Name", "Create Directory"}) {
        QInputDialog prompt;
        prompt.setWindowTitle(caption);
        prompt.setLabelText("Please enter the backup set name.");
        ui::fitCaption(prompt);
        prompt.show();
        QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        title.setBold(true);
        // Beside the caption: the window icon and three buttons of a title bar.
        EXPECT_GE(prompt.width(), QFontMetrics(title).horizontalAdvance(caption) + 3 * 20 + 16) << caption;
    }
}
