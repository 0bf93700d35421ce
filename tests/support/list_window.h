// The main window on a fixture project, for the tests of building, saving,
// opening and editing the backup list: drive C mapped to a fresh temp tree,
// a clean settings directory, a scripted modal seam that also notes the
// window's state whenever a message box comes up, a log of the status texts
// as they are painted, and the help requests.
#pragma once

#include "platform/testing/faults.h"
#include "window/Frmmain.h"
#include "window/Globals.h"
#include "platform/testing/ScriptedSeam.h"
#include "platform/ui/application.h"
#include "platform/profile/profile.h"
#include "resources/strings.h"
#include "core/settings/SettingsStore.h"
#include "support/help_requests.h"
#include "support/mapped_drive.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline std::string text(const QLabel* l)
{
    return l->text().toStdString();
}
inline std::string text(const QLineEdit* e)
{
    return e->text().toStdString();
}

// The window's state at the moment a message box comes up.
struct Moment {
    std::string text;
    std::string progress;
    ui::Cursor cursor;
    bool listVisible;
};

class RecordingSeam : public ui::ScriptedSeam {
public:
    explicit RecordingSeam(const TMainForm*& form) : form_(form) {}
    ui::Button messageBox(ui::MsgKind kind, const std::string& text, ui::Buttons buttons) override
    {
        if (form_)
            moments.push_back({text, form_->labProgress->text().toStdString(), ui::cursor(), form_->lstFiles->isVisible()});
        return ScriptedSeam::messageBox(kind, text, buttons);
    }
    std::vector<Moment> moments;

private:
    const TMainForm*& form_;
};

// The texts of labProgress as they are painted, each change once.
class StatusLog : public QObject {
public:
    explicit StatusLog(QLabel* label) : label_(label) { label->installEventFilter(this); }
    ~StatusLog() override { label_->removeEventFilter(this); }
    std::vector<std::string> texts;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            const std::string t = label_->text().toStdString();
            if (texts.empty() || texts.back() != t) texts.push_back(t);
        }
        return false;
    }

private:
    QLabel* label_;
};

// One question in a few words: "ask [Yes|No|Cancel]", "name", "save dialog",
// "beep", "overwrite [OK|Cancel]", "empty list [OK]", "open Open Backup Set".
inline std::string token(const ui::Question& q)
{
    auto buttons = [](ui::Buttons b) {
        std::string s;
        for (auto [bit, name] : {std::pair{ui::mbYes, "Yes"}, {ui::mbNo, "No"}, {ui::mbOK, "OK"}, {ui::mbCancel, "Cancel"}})
            if (b & bit) s += (s.empty() ? "" : "|") + std::string(name);
        return " [" + s + "]";
    };
    switch (q.what) {
    case ui::Asked::Message:
        if (q.text == LoadStr(1008)) return "ask" + buttons(q.buttons);
        if (q.text == LoadStr(1025)) return "empty list" + buttons(q.buttons);
        if (q.text.rfind(LoadStr(1016), 0) == 0 && q.text.ends_with(LoadStr(1017))) return "overwrite" + buttons(q.buttons);
        return q.text + buttons(q.buttons);
    case ui::Asked::Input: return "name";
    case ui::Asked::Save: return "save dialog";
    case ui::Asked::Open: return "open " + q.file.title;
    case ui::Asked::Beep: return "beep";
    case ui::Asked::Form: return "form " + q.formClass;
    case ui::Asked::Print: return "print dialog";
    }
    return "?";
}

inline std::vector<std::string> tokens(const std::vector<ui::Question>& log)
{
    std::vector<std::string> out;
    for (const auto& q : log) out.push_back(token(q));
    return out;
}

class ListWindow : public ::testing::Test {
protected:
    ListWindow()
    {
        std::filesystem::remove_all(profile::configDirectory());
        ModifiedFlag = false;
        BackupSetName = "";
        ProjectFileName = "";
        dos::clearFaults();
        form = std::make_unique<TMainForm>();
        showForm();
    }
    // Shown and exposed, so that each status text is painted as it is written.
    void showForm()
    {
        formSeen = form.get();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        status = std::make_unique<StatusLog>(form->labProgress);
    }
    ~ListWindow() override
    {
        dos::clearFaults();
        status.reset();
        formSeen = nullptr;
        form.reset();
        ProgramSettings = TProgramSettings();
    }

    // C:\PROJ\PROJECT1.DPR (host proj/Project1.dpr) naming two units, one
    // with a form, and a unit that does not exist; two resource files and
    // an options file beside it.
    void writeProject()
    {
        drive.write("proj/Project1.dpr", "program Project1;\r\n"
                                         "uses\r\n"
                                         "  Forms,\r\n"
                                         "  Unit1 in 'UNIT1.PAS' {Form1},\r\n"
                                         "  Gone in 'gone.pas',\r\n"
                                         "  Unit2 in 'unit2.pas';\r\n");
        drive.write("proj/unit1.pas", std::string(1000, 'u'));
        drive.write("proj/Unit1.dfm", std::string(2000, 'f'));
        drive.write("proj/unit2.pas", std::string(234567, 'v'));
        drive.write("proj/project1.res", "r");
        drive.write("proj/icons.res", "rr");
        drive.write("proj/project1.opt", "[Compiler]");
    }
    static constexpr const char* kProject = "C:\\PROJ\\Project1.dpr";
    static std::vector<std::string> projectEntries()
    {
        return {"C:\\PROJ\\ICONS.RES",   "C:\\PROJ\\PROJECT1.OPT", "C:\\PROJ\\PROJECT1.RES",
                "C:\\PROJ\\UNIT1.DFM",   "C:\\PROJ\\UNIT1.PAS",    "C:\\PROJ\\UNIT2.PAS"};
    }
    std::string missingText() const { return LoadStr(1092) + "C:\\PROJ\\GONE.PAS" + LoadStr(1093); }

    // Runs New Backup on the fixture project (nothing modified before).
    void buildProject()
    {
        writeProject();
        seam.open(kProject).answer(ui::mbOK);
        form->mnuNewClick();
        seam.clearLog();
        seam.moments.clear();
        status->texts.clear();
    }

    // A modified list of the given entries, as if built from the project.
    void fakeList(const std::vector<std::string>& entries)
    {
        for (const auto& e : entries) form->lstFiles->add(e);
        form->labProject->setText(kProject);
        ProjectFileName = kProject;
        BackupSetName = "Pelbury";
        form->EnableListCommands(true);
        ModifiedFlag = true;
    }

    std::vector<std::string> entries() const { return form->lstFiles->model().list().items(); }
    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (const auto& i : form->lstFiles->selectionModel()->selectedRows()) rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool listCommandsEnabled() const
    {
        return form->mnuSave->isEnabled() && form->btnSave->isEnabled() && form->mnuRevert->isEnabled()
               && form->mnuDelete->isEnabled() && form->btnAppend->isEnabled() && form->mnuPopupAppend->isEnabled();
    }
    std::string caption() const { return form->windowTitle().toStdString(); }

    MappedDrive drive;
    HelpRequestRecorder helpRequests;
    const TMainForm* formSeen = nullptr;
    RecordingSeam seam{formSeen};
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<StatusLog> status;
};
