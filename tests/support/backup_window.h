// The main window with a backup list on a small tree mapped as drives, for
// the tests of the destination dialog: the dialog is opened through Start
// Backup and operated by a script that gets the live form, and every turn of
// the message pump during a run can be watched (and used to press Cancel).
#pragma once

#include <QWindow>

#include "window/Frmmain.h"
#include "window/Globals.h"
#include "window/Frmback.h"
#include "window/Frmstatu.h"
#include "window/Percent.h"
#include "platform/profile/profile.h"
#include "platform/testing/ScriptedSeam.h"
#include "platform/ui/application.h"
#include "platform/widgets/FileCtrl.h"
#include "core/settings/SettingsStore.h"
#include "support/backup_tree.h"
#include "support/help_requests.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the run showed at one turn of the pump.
struct PumpTurn {
    int meter;
    std::string source, destination, progress;
    bool commandsEnabled;
    ui::Cursor cursor;
    bool onScreen;   // the progress window was mapped (and so painted) by then
};

// Mapped by the window system: what a user can see.
inline bool onScreen(const QWidget* w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

class BackupWindow : public ::testing::Test {
protected:
    explicit BackupWindow(const std::string& extraDrives = "") : tree(extraDrives)
    {
        std::filesystem::remove_all(profile::configDirectory());
        ProgramSettings = TProgramSettings();
        ProgramSettings.ZipCompression = "-ei";
        main = std::make_unique<TMainForm>();
        main->show();
        ui::setPumpHook([this] { pumped(); });
    }
    ~BackupWindow() override
    {
        ui::setPumpHook({});
        main.reset();
        ProgramSettings = TProgramSettings();
        ui::setCursor(ui::Cursor::Default);
    }

    // A list of these entries, as a build of the project C:\PROJ\MYAPP.DPR leaves it.
    void list(const std::vector<std::string>& entries)
    {
        for (const auto& e : entries) main->lstFiles->add(e);
        main->labProject->setText("C:\\PROJ\\MYAPP.DPR");
        main->EnableListCommands(true);
    }

    // Queues the dialog's script; answers for the questions of the run follow.
    ui::ScriptedSeam& dialog(std::function<void(TBackupForm&)> operate)
    {
        return seam.form([this, operate](QDialog& d) {
            auto& form = dynamic_cast<TBackupForm&>(d);
            operate(form);
            stillOpen = form.isVisible();
            return int(QDialog::Rejected);
        });
    }
    // Start Backup from the toolbar, as a user starts it.
    void start() { main->btnStart->click(); }

    void pumped()
    {
        if (!FormStatus || !BackupForm) return;
        turns.push_back({FormStatus->Meter->PercentShaded(), FormStatus->labSource->text().toStdString(),
                         FormStatus->labDestination->text().toStdString(), main->labProgress->text().toStdString(),
                         BackupForm->cmdBackup->isEnabled(), ui::cursor(), onScreen(FormStatus)});
        if (onTurn) onTurn(int(turns.size()));
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& q : seam.questions(ui::Asked::Message)) out.push_back(q.text);
        return out;
    }

    BackupTree tree;
    HelpRequestRecorder helpRequests;
    ui::ScriptedSeam seam;
    std::unique_ptr<TMainForm> main;
    std::vector<PumpTurn> turns;
    std::function<void(int turn)> onTurn;
    bool stillOpen = false;   // the dialog was open when its script ended
};
