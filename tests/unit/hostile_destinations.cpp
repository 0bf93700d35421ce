// Destinations that could carry a copy somewhere else: a path longer than
// the program's 255 characters, and links in the destination or the staging
// directory that point out of it. Nothing is written outside the directory
// the user chose; what cannot be done cleanly is refused.
#include "core/backup/BackupRun.h"
#include "core/backup/Staging.h"
#include "core/helpers/Helpers.h"
#include "support/copy_run.h"
#include "support/mapped_drive.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class HostileDestinations : public ::testing::Test {
protected:
    HostileDestinations()
    {
        drive.write("SRC/A.PAS", "new a");
        drive.write("SRC/B.PAS", "new b");
        drive.mkdir("SRC/SUB");
        drive.write("OUTSIDE/VICTIM.PAS", "keep me");
        drive.mkdir("DEST");
        drive.mkdir("PROG/temp");
    }
    MappedDrive drive;
};

} // namespace

// Cut to 255 characters, the destination would name another directory (or a
// file beside it): the copy is refused and nothing is written anywhere.
TEST_F(HostileDestinations, APathLongerThan255CharactersIsRefused)
{
    // C:\LONG...\LONG...\ 300 characters deep, each level a real directory,
    // so that the first 255 characters also name one.
    std::string rel = "DEST";
    while (rel.size() < 300) rel += "/" + std::string(49, 'L');
    drive.mkdir(rel);
    std::string dos = "C:\\" + rel;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    for (std::size_t length : {dos.size(), std::size_t(256), std::size_t(255), std::size_t(251)}) {
        const std::string directory = dos.substr(0, length);
        SCOPED_TRACE(directory);
        EXPECT_THROW(copyListed({"C:\\SRC\\A.PAS"}, directory, true, {}), EFCreateError);
    }
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(drive.host("DEST"))) files += e.is_regular_file();
    EXPECT_EQ(files, 0u);
}

// A link in the destination named like a listed file is replaced by the copy;
// the file it pointed to, outside, stays as it was. A link to a directory
// outside is refused like a directory. The same holds in the staging directory.
TEST_F(HostileDestinations, LinksPointingOutOfTheDestinationAreReplacedNeverWrittenThrough)
{
    const std::string victim = drive.host("OUTSIDE/VICTIM.PAS");
    const backup::StagingRun staging("C:\\PROG");
    const std::string stagingDir = "PROG/temp/" + dos::fileNamePart(staging.directory());
    for (const std::string dir : {"DEST", stagingDir.c_str()}) {
        SCOPED_TRACE(dir);
        const std::string d = drive.host(dir);
        fs::create_symlink(victim, d + "/A.PAS");
        fs::create_symlink(drive.host("OUTSIDE/NEW.PAS"), d + "/B.PAS");   // dangling
        fs::create_symlink(drive.host("OUTSIDE"), d + "/SUB");
        if (dir == "DEST") {
            const auto result = copyListed({"C:\\SRC\\A.PAS", "C:\\SRC\\B.PAS"}, "C:\\DEST", true, {});
            EXPECT_EQ(result.copied, 2u);
            EXPECT_THROW(copyListed({"C:\\SRC\\SUB"}, "C:\\DEST", true, {}), EStreamError);
        } else {
            staging.stage({"C:\\SRC\\A.PAS", "C:\\SRC\\B.PAS"});
            EXPECT_THROW(staging.stage({"C:\\SRC\\SUB"}), EStreamError);
        }
        EXPECT_FALSE(fs::is_symlink(d + "/A.PAS"));
        EXPECT_EQ(drive.read(dir + "/A.PAS"), "new a");
        EXPECT_EQ(drive.read(dir + "/B.PAS"), "new b");
        EXPECT_EQ(drive.read("OUTSIDE/VICTIM.PAS"), "keep me");
        EXPECT_FALSE(drive.exists("OUTSIDE/NEW.PAS"));
        EXPECT_FALSE(drive.exists("OUTSIDE/SUB"));
        EXPECT_EQ(drive.entries("OUTSIDE"), 1u);
    }
}

// Without "Overwrite Files" the question comes for a link as for a file; No
// leaves the link alone, Yes replaces the link, never its target.
TEST_F(HostileDestinations, TheOverwriteQuestionCoversLinksToo)
{
    fs::create_symlink(drive.host("OUTSIDE/VICTIM.PAS"), drive.host("DEST/A.PAS"));
    std::vector<std::string> asked;
    backup::CopyRunHooks hooks;
    bool answer = false;
    hooks.overwrite = [&](const std::string& d) {
        asked.push_back(d);
        return answer;
    };
    auto result = copyListed({"C:\\SRC\\A.PAS"}, "C:\\DEST", false, hooks);
    EXPECT_EQ(asked, std::vector<std::string>{"C:\\DEST\\A.PAS"});
    EXPECT_EQ(result.copied, 0u);
    EXPECT_TRUE(fs::is_symlink(drive.host("DEST/A.PAS")));
    answer = true;
    result = copyListed({"C:\\SRC\\A.PAS"}, "C:\\DEST", false, hooks);
    EXPECT_EQ(result.copied, 1u);
    EXPECT_FALSE(fs::is_symlink(drive.host("DEST/A.PAS")));
    EXPECT_EQ(drive.read("OUTSIDE/VICTIM.PAS"), "keep me");
}
