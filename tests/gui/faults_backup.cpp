// The copy run, the staging of ZIP packaging and the archiver itself with a
// full disk or an I/O error at every read and write: each destination file is
// its older self or a complete copy, never a partial one, no temporary file
// is left, the user sees the program's message for the failure, and the
// destination dialog stays open and usable.
#include "platform/testing/faults.h"
#include "support/backup_window.h"
#include "support/fault_sweep.h"
#include "support/zip_members.h"

#include "core/helpers/Helpers.h"
#include "platform/exec/exec.h"
#include "resources/strings.h"

#include <csignal>
#include <cstdint>
#include <iostream>
#include <map>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> kSources = {
    {"A.PAS", std::string(20000, 'a')}, {"B.PAS", std::string(50000, 'b')}, {"C.PAS", "c"}};

// What the archive step says: the older archive could not be kept aside,
// the archiver failed, or made an archive that does not pass.
bool isArchiveMessage(const std::string& box)
{
    const std::string shown = dos::upper(box);
    return shown.starts_with("CANNOT KEEP THE ARCHIVE D:\\SAVE\\MYAPP.ZIP AS IT IS")
           || shown.starts_with("THE ARCHIVER FAILED WITH EXIT CODE 1 MAKING D:\\SAVE\\MYAPP.ZIP: PKZIP: ")
           || shown.starts_with("THE ARCHIVE D:\\SAVE\\MYAPP.ZIP DOES NOT HOLD THE BACKUP LIST: ");
}

class BackupFaults : public BackupWindow {
protected:
    BackupFaults()
    {
        for (const auto& [name, bytes] : kSources) tree.write("c/proj/" + name, bytes);
        list({"C:\\PROJ\\A.PAS", "C:\\PROJ\\B.PAS", "C:\\PROJ\\C.PAS"});
    }

    // Start Backup into `dir`, "Overwrite Files" on (and ".ZIP Files" when
    // zipping), `arm` just before Start Backup is pressed. Whether the run
    // failed, which it tells by a box beyond the zip confirmation. A failure
    // that ends the command keeps the dialog open; one of the archiver or of
    // its archive is reported and the dialog closes.
    bool run(const std::string& dir, bool zip, const std::function<void()>& arm, std::vector<std::string>& boxes)
    {
        ui::ScriptedSeam s;
        bool open = false;
        s.form([&](QDialog& d) {
            auto& f = dynamic_cast<TBackupForm&>(d);
            f.Dir1->setDirectory(dir);
            f.chkOverwrite->setChecked(true);
            f.chkZip->setChecked(zip);
            if (zip) s.answer(ui::mbOK);   // the confirmation
            s.answer(ui::mbOK);            // the failure, if one comes
            arm();
            f.cmdBackup->click();
            dos::clearFaults();
            open = f.isVisible();
            if (open) {
                EXPECT_TRUE(f.cmdBackup->isEnabled());
                EXPECT_EQ(FormStatus, nullptr);
                EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
            }
            return int(QDialog::Rejected);
        });
        start();
        boxes.clear();
        for (const auto& q : s.questions(ui::Asked::Message))
            if (!q.text.starts_with(LoadStr(1091))) boxes.push_back(q.text);
        const bool failed = !boxes.empty();
        EXPECT_EQ(open, failed && !isArchiveMessage(boxes[0]));
        return failed;
    }

    // Each file of `rel` is as it was or a complete copy of its source.
    void expectWholeFiles(const std::string& rel, const std::map<std::string, std::string>& before)
    {
        for (const std::string& name : tree.names(rel)) {
            const std::string now = tree.read(rel + "/" + name);
            const auto old = before.find(name);
            const auto source = kSources.find(name);
            EXPECT_TRUE((old != before.end() && now == old->second) || (source != kSources.end() && now == source->second))
                << name << " holds " << now.size() << " bytes";
        }
    }

    std::map<std::string, std::string> contents(const std::string& rel)
    {
        std::map<std::string, std::string> out;
        for (const std::string& name : tree.names(rel)) out[name] = tree.read(rel + "/" + name);
        return out;
    }
};

bool isProgramMessageFor(const std::string& box, int error)
{
    if (error == dos::ReadFault) return box.starts_with("Error reading file C:\\PROJ\\");
    const std::string suffix = error == dos::DiskFull ? ", the disk is full" : "";
    return box.starts_with("Cannot write file ") && box.ends_with(".PAS" + suffix);
}

} // namespace

TEST_F(BackupFaults, ACopyRunThatFailsAnywhereLeavesWholeFilesAndTheDialogOpen)
{
    const std::map<std::string, std::string> old = {{"B.PAS", "older b"}, {"C.PAS", "older c"}};
    for (const auto& [at, error] : kFaultKinds) {
        SCOPED_TRACE(faultName(at, error));
        tree.mkdir("d/save");
        for (const auto& [name, bytes] : old) tree.write("d/save/" + name, bytes);
        std::vector<std::string> boxes;
        const int positions = sweepFaults(
            at, error, [&](const auto& arm) { return run("D:\\SAVE", false, arm, boxes); },
            [&](int) {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_TRUE(isProgramMessageFor(boxes[0], error)) << boxes[0];
                expectWholeFiles("d/save", old);
                for (const auto& name : tree.names("d/save")) EXPECT_TRUE(kSources.count(name)) << "left: " << name;
                for (const auto& [name, bytes] : kSources) EXPECT_EQ(tree.read("c/proj/" + name), bytes);
            });
        std::cout << "[ positions ] copy run, " << faultName(at, error) << ": " << positions << "\n";
        EXPECT_GE(positions, 3);
        // Past the last position the run went through.
        EXPECT_EQ(contents("d/save"), kSources);
        fs::remove_all(tree.host("d/save"));
    }
}

TEST_F(BackupFaults, StagingThatFailsAnywhereLeavesWholeStagedCopiesAndNoArchive)
{
    tree.mkdir("c/TOOLS/temp");
    for (const char* f : {"PKZ.BAT", "PKZIP.EXE"})
        fs::copy_file(fs::path(PELBURY_PROGRAM_DIR) / f, tree.host(std::string("c/TOOLS/") + f));
    exec::setProgramDirectory(tree.host("c/TOOLS"));
    tree.mkdir("d/save");
    tree.write("d/save/MYAPP.ZIP", "the older archive");
    const std::map<std::string, std::string> old = {{"B.PAS", "staged earlier"}};
    for (const auto& [at, error] : kFaultKinds) {
        SCOPED_TRACE(faultName(at, error));
        for (const auto& [name, bytes] : old) tree.write("c/TOOLS/temp/" + name, bytes);
        std::vector<std::string> boxes;
        const int positions = sweepFaults(
            at, error, [&](const auto& arm) { return run("D:\\SAVE", true, arm, boxes); },
            [&](int) {
                ASSERT_EQ(boxes.size(), 1u);
                // Keeping the older archive aside reads and writes too; a read of
                // the finished archive that fails fails its check.
                EXPECT_TRUE(isProgramMessageFor(boxes[0], error) || isArchiveMessage(boxes[0])) << boxes[0];
                expectWholeFiles("c/TOOLS/temp", old);
                EXPECT_EQ(tree.read("d/save/MYAPP.ZIP"), "the older archive");
                EXPECT_EQ(tree.names("d/save"), std::vector<std::string>{"MYAPP.ZIP"});
            });
        std::cout << "[ positions ] staging, " << faultName(at, error) << ": " << positions << "\n";
        EXPECT_GE(positions, 3);
        // Past the last position the archive was made from this run's copies
        // alone; what an earlier run left in the staging root is not packed.
        EXPECT_NE(tree.read("d/save/MYAPP.ZIP"), "the older archive");
        EXPECT_EQ(tree.names("c/TOOLS/temp"), std::vector<std::string>{"B.PAS"});
        const auto members = ZipMembers("D:\\SAVE\\MYAPP.ZIP");
        ASSERT_TRUE(members);
        ASSERT_EQ(members->size(), 3u);
        EXPECT_EQ((*members)[1].size, kSources.at("B.PAS").size());
        tree.write("d/save/MYAPP.ZIP", "the older archive");
    }
    exec::setProgramDirectory("");
}

// The archiver is a program of its own; a file-size limit (which it inherits)
// makes its writes fail at chosen points of the archive, as a full disk
// would. Its batch file here ignores the limit's signal, so that the write
// fails instead of killing it.
TEST_F(BackupFaults, AnArchiverThatCannotWriteLeavesTheOlderArchiveAndSaysSo)
{
    tree.mkdir("c/TOOLS/temp");
    fs::copy_file(fs::path(PELBURY_PROGRAM_DIR) / "PKZIP.EXE", tree.host("c/TOOLS/PKZIP.EXE"));
    tree.write("c/TOOLS/PKZ.BAT", "#!/bin/sh\ntrap '' XFSZ\nexec \"$(dirname -- \"$0\")/PKZIP.EXE\" \"$@\"\n");
    fs::permissions(tree.host("c/TOOLS/PKZ.BAT"), fs::perms::owner_all);
    exec::setProgramDirectory(tree.host("c/TOOLS"));
    tree.mkdir("d/save");
    // Incompressible, so the archive is larger than any file in it.
    std::string noise;
    for (std::uint32_t x = 1; noise.size() < 20000;) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        noise += char(x);
    }
    tree.write("c/proj/B.PAS", noise);
    std::vector<std::string> boxes;
    ASSERT_FALSE(run("D:\\SAVE", true, [] {}, boxes));
    const std::size_t archive = fs::file_size(tree.host("d/save/MYAPP.ZIP"));
    ASSERT_GT(archive, noise.size() + 100);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);   // staging's own copies stay below the limit
    int positions = 0;
    for (std::size_t limit = noise.size() + 1; limit < archive; limit += (archive - noise.size()) / 8) {
        SCOPED_TRACE(limit);
        tree.write("d/save/MYAPP.ZIP", "the older archive");
        rlimit r = saved;
        r.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &r), 0);
        run("D:\\SAVE", true, [] {}, boxes);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(isArchiveMessage(boxes[0]) && boxes[0].find("File too large") != std::string::npos) << boxes[0];
        EXPECT_EQ(tree.read("d/save/MYAPP.ZIP"), "the older archive");
        EXPECT_EQ(tree.names("d/save"), std::vector<std::string>{"MYAPP.ZIP"}) << "a partial archive was left";
        // Nothing staged is left for a later run to pack.
        EXPECT_TRUE(tree.names("c/TOOLS/temp").empty());
        ++positions;
    }
    std::signal(SIGXFSZ, oldHandler);
    std::cout << "[ positions ] archiving, file-size limits: " << positions << "\n";
    EXPECT_GE(positions, 8);
    EXPECT_FALSE(run("D:\\SAVE", true, [] {}, boxes));
    EXPECT_EQ(fs::file_size(tree.host("d/save/MYAPP.ZIP")), archive);
    exec::setProgramDirectory("");
}
