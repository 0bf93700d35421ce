// Permission denied on the source, the destination and the settings
// directory, as an ordinary user meets it (the tests run as root, whom mode
// bits do not bind, so each case runs in a child process as "nobody"): the
// user sees the program's message, nothing the user had is changed, and the
// window goes on.
#include "support/backup_window.h"
#include "support/child_run.h"

#include "resources/strings.h"
#include "window/Frmsetti.h"

#include <QRadioButton>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr int kNobody = 65534;

class Permissions : public BackupWindow {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
        ::chmod(tree.root().c_str(), 0755);
        tree.write("c/proj/A.PAS", "unit a");
        tree.write("c/proj/SECRET.PAS", "not for nobody");
        ::chmod(tree.host("c/proj/SECRET.PAS").c_str(), 0600);
        tree.write("c/proj/C.PAS", "unit c");
        list({"C:\\PROJ\\A.PAS", "C:\\PROJ\\C.PAS", "C:\\PROJ\\SECRET.PAS"});
    }

    // Runs `piece` as nobody, after the child has let go of the parent's
    // change notification (which it would otherwise share).
    static ChildOutcome asNobody(const std::function<std::string()>& piece)
    {
        const ChildOutcome out = runInChild(
            [&] {
                dos::reloadDrives();
                return piece();
            },
            kNobody);
        dos::reloadDrives();
        return out;
    }

    // Start Backup into `dir` with "Overwrite Files": empty when the run
    // showed just these boxes and the dialog stayed open and usable.
    std::string startAndReport(const std::string& dir, const std::vector<std::string>& expectedBoxes)
    {
        std::vector<std::string> boxes;
        bool open = false;
        ui::ScriptedSeam s;
        s.form([&](QDialog& d) {
            auto& f = dynamic_cast<TBackupForm&>(d);
            f.Dir1->setDirectory(dir);
            f.chkOverwrite->setChecked(true);
            s.answer(ui::mbOK);
            f.cmdBackup->click();
            open = f.isVisible() && f.cmdBackup->isEnabled();
            return int(QDialog::Rejected);
        });
        start();
        for (const auto& q : s.questions(ui::Asked::Message)) boxes.push_back(q.text);
        if (boxes != expectedBoxes) return "boxes: " + (boxes.empty() ? std::string("none") : boxes.front());
        if (!open) return "the dialog closed";
        return {};
    }
};

} // namespace

TEST_F(Permissions, ASourceTheUserMayNotReadStopsTheRunWithItsMessage)
{
    tree.mkdir("d/save");
    tree.write("d/save/SECRET.PAS", "older copy");
    ::chown(tree.host("d/save").c_str(), kNobody, kNobody);
    ::chown(tree.host("d/save/SECRET.PAS").c_str(), kNobody, kNobody);
    const ChildOutcome out =
        asNobody([&] { return startAndReport("D:\\SAVE", {"Cannot open file C:\\PROJ\\SECRET.PAS"}); });
    EXPECT_EQ(out.failure, "");
    EXPECT_EQ(tree.names("d/save"), (std::vector<std::string>{"A.PAS", "C.PAS", "SECRET.PAS"}));
    EXPECT_EQ(tree.read("d/save/SECRET.PAS"), "older copy");
    EXPECT_EQ(tree.read("d/save/A.PAS"), "unit a");
}

TEST_F(Permissions, ADestinationTheUserMayNotWriteIsRefusedAndKeptAsItWas)
{
    tree.mkdir("d/ro");
    tree.write("d/ro/A.PAS", "older a");
    ::chmod(tree.host("d/ro").c_str(), 0555);
    const ChildOutcome out = asNobody([&] { return startAndReport("D:\\RO", {LoadStr(1021)}); });
    EXPECT_EQ(out.failure, "");
    EXPECT_EQ(tree.names("d/ro"), std::vector<std::string>{"A.PAS"});
    EXPECT_EQ(tree.read("d/ro/A.PAS"), "older a");
}

TEST_F(Permissions, ASettingsDirectoryOrASetDirectoryTheUserMayNotWrite)
{
    const std::string config = profile::configDirectory();
    fs::create_directories(config);
    const std::string ini = "[Settings]\nDefPath=C:\\OLD\n";
    std::ofstream(config + "/PELBURY.INI") << ini;
    ::chmod(fs::path(config).parent_path().c_str(), 0755);
    ::chmod(config.c_str(), 0555);
    tree.mkdir("c/sets");
    tree.write("c/sets/A.DBB", "Old\r\nC:\\P.DPR\r\nthen\r\nC:\\P\\A.PAS\r\n");
    ::chmod(tree.host("c/sets").c_str(), 0555);
    main->labProject->setText("C:\\PROJ\\MYAPP.DPR");
    ::chown(tree.host("c/proj").c_str(), kNobody, kNobody);

    const ChildOutcome out = asNobody([&]() -> std::string {
        ui::ScriptedSeam s;
        s.form([&](QDialog& d) {
            auto& f = dynamic_cast<TFormSettings&>(d);
            f.txtDefDir->setText("C:\\NEW");
            s.answer(ui::mbOK);
            f.OKBtn->click();
            return int(QDialog::Accepted);
        });
        main->mnuPrgSettings->trigger();
        if (s.questions(ui::Asked::Message).size() != 1
            || s.questions(ui::Asked::Message)[0].text != "Unable to write to PELBURY.INI")
            return "no refusal shown for the settings";
        s.input("New").save("C:\\SETS\\A.DBB").answer(ui::mbYes).answer(ui::mbOK);
        main->mnuSaveClick();
        if (s.log().back().text != LoadStr(1014) + "C:\\SETS\\A.DBB" + LoadStr(1015)) return "no refusal for the set";
        // The window goes on: a set saved where the user may write.
        s.input("New").save("C:\\PROJ\\B.DBB");
        main->mnuSaveClick();
        if (s.pending() != 0) return "the window did not go on";
        return {};
    });
    ::chmod(config.c_str(), 0755);
    EXPECT_EQ(out.failure, "");
    std::ifstream in(config + "/PELBURY.INI");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), ini);
    EXPECT_EQ(fs::directory_iterator(config)->path().filename(), "PELBURY.INI");
    EXPECT_EQ(tree.names("c/sets"), std::vector<std::string>{"A.DBB"});
    EXPECT_EQ(tree.read("c/sets/A.DBB"), "Old\r\nC:\\P.DPR\r\nthen\r\nC:\\P\\A.PAS\r\n");
}
