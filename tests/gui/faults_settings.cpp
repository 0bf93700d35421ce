// Writing the settings file from the preferences and exclusion dialogs with
// a full disk or an I/O error at every read and write: each key is written
// whole or not at all, so the file is always the one a complete earlier write
// left, never a partial one; the user sees "Unable to write to PELBURY.INI";
// the dialog closes and the window goes on working.
#include "window/Frmexcl.h"
#include "window/Frmsetti.h"
#include "support/fault_sweep.h"
#include "support/list_window.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <iostream>
#include <set>

namespace {

class SettingsFaults : public ListWindow {
protected:
    SettingsFaults()
    {
        std::filesystem::create_directories(profile::configDirectory());
        given(kOld);
    }
    void given(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string stored() const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t filesInConfigDirectory() const
    {
        const auto it = std::filesystem::directory_iterator(profile::configDirectory());
        return std::size_t(std::distance(begin(it), end(it)));
    }

    // Every key of both dialogs, so each save changes each one it writes.
    static constexpr const char* kOld = "; kept as it is\r\n"
                                        "[Settings]\r\nDefPath=C:\\OLD\r\nIncMak=0\r\nOverwrite=0\r\nZipFiles=0\r\n"
                                        "[Zip Options]\r\nZipMinimized=0\r\nZipCompression=-es\r\n"
                                        "[Delphi]\r\nDelphiPath=C:\\OLD\\DELPHI.EXE\r\nRun=New\r\nMinimized=0\r\n"
                                        "[Masks]\r\nMask1=.old\r\nMask2=\r\nMask3=\r\nMask4=\r\nMask5=\r\n";

    // Preferences... with every control changed; `arm` runs just before OK.
    bool savePreferences(const std::function<void()>& arm)
    {
        ui::ScriptedSeam s;
        s.form([&](QDialog& d) {
            auto& f = dynamic_cast<TFormSettings&>(d);
            f.txtDefDir->setText("C:\\NEW");
            f.chkMakFile->setChecked(true);
            f.chkAlwaysOverwrite->setChecked(true);
            f.chkAlwaysZip->setChecked(true);
            f.chkZipMinimized->setChecked(true);
            f.btnMax->setChecked(true);
            f.txtVBDirectory->setText("C:\\NEW\\DELPHI.EXE");
            f.optCurrentProj->setChecked(true);
            f.chkVBMinimized->setChecked(true);
            s.answer(ui::mbOK);
            arm();
            f.OKBtn->click();
            EXPECT_FALSE(f.isVisible()) << "the dialog closes also after a refused write";
            return int(QDialog::Accepted);
        });
        form->mnuPrgSettings->trigger();
        return settle(s);
    }

    bool saveMasks(const std::function<void()>& arm)
    {
        ui::ScriptedSeam s;
        s.form([&](QDialog& d) {
            auto& f = dynamic_cast<TFormExclude&>(d);
            const char* masks[] = {".new", ".bak", ".tmp", ".~pa", ".dsk"};
            QLineEdit* fields[] = {f.txtMask1, f.txtMask2, f.txtMask3, f.txtMask4, f.txtMask5};
            for (int i = 0; i < 5; ++i) fields[i]->setText(masks[i]);
            s.answer(ui::mbOK);
            arm();
            f.cmdOk->click();
            EXPECT_FALSE(f.isVisible());
            return int(QDialog::Accepted);
        });
        form->mnuExcludeClick();
        return settle(s);
    }

    // Whether the save failed, which it tells by the box it showed.
    bool settle(const ui::ScriptedSeam& s)
    {
        const auto boxes = s.questions(ui::Asked::Message);
        EXPECT_LE(boxes.size(), 1u);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text, "Unable to write to PELBURY.INI");
            EXPECT_EQ(boxes[0].kind, ui::MsgKind::Error);
        }
        EXPECT_EQ(text(form->labProgress), " Ready");
        return !boxes.empty();
    }

    // Sweeps one save: the files a full disk at the first, second, ... write
    // leaves are the file before each key; any other failure leaves one of them.
    void sweep(const char* what, const std::function<bool(const std::function<void()>&)>& save)
    {
        std::vector<std::string> states;   // the file before the n-th key
        for (const auto& [at, error] : kFaultKinds) {
            SCOPED_TRACE(faultName(at, error));
            given(kOld);
            const int positions = sweepFaults(at, error, save, [&](int n) {
                const std::string now = stored();
                if (at == FaultAt::Write && error == dos::DiskFull) {
                    if (n == 1) {
                        EXPECT_EQ(now, kOld);
                    } else {
                        EXPECT_NE(now, states.back()) << "the key before was written";
                    }
                    states.push_back(now);
                } else {
                    EXPECT_NE(std::find(states.begin(), states.end(), now), states.end()) << now;
                }
                EXPECT_EQ(filesInConfigDirectory(), 1u) << "a temporary file was left";
                given(kOld);
            });
            std::cout << "[ positions ] " << what << ", " << faultName(at, error) << ": " << positions << "\n";
            EXPECT_GE(positions, 5);
        }
        // The window still works: the same save without a fault writes every key.
        given(kOld);
        EXPECT_FALSE(save([] {}));
        EXPECT_NE(stored(), states.back());
    }

    const std::string path = profile::configDirectory() + "/PELBURY.INI";
};

} // namespace

TEST_F(SettingsFaults, PreferencesSaveWholeKeysOrNoneAtEveryFault)
{
    sweep("preferences", [this](const std::function<void()>& arm) { return savePreferences(arm); });
    EXPECT_EQ(stored(), "; kept as it is\r\n"
                        "[Settings]\r\nDefPath=C:\\NEW\r\nIncMak=1\r\nOverwrite=1\r\nZipFiles=1\r\nComplete=0\r\nKeepFolders=0\r\nKeepDates=0\r\n"
                        "DatedBackups=0\r\nKeepBackups=0\r\nUpdateOnly=0\r\n"
                        "[Zip Options]\r\nZipMinimized=1\r\nZipCompression=-ex\r\n"
                        "[Delphi]\r\nDelphiPath=C:\\NEW\\DELPHI.EXE\r\nRun=Project\r\nMinimized=1\r\n"
                        "[Masks]\r\nMask1=.old\r\nMask2=\r\nMask3=\r\nMask4=\r\nMask5=\r\n");
}

TEST_F(SettingsFaults, ExclusionMasksSaveWholeKeysOrNoneAtEveryFault)
{
    sweep("exclusion masks", [this](const std::function<void()>& arm) { return saveMasks(arm); });
    EXPECT_EQ(ProgramSettings.Masks[4].str(), ".dsk");
    EXPECT_TRUE(stored().ends_with("[Masks]\r\nMask1=.new\r\nMask2=.bak\r\nMask3=.tmp\r\nMask4=.~pa\r\nMask5=.dsk\r\n"));
}
