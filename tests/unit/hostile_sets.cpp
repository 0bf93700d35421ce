// Backup set files nobody should write, and what the program does with them:
// entries that climb with "..", use "/", hold NULs or name no file; 100,000
// lines; lines of 10 MB. Reading is streamed and cuts every line to its
// capacity; copying or staging such entries writes nothing outside the
// destination or the staging directory.
#include "core/project/BackupSet.h"
#include "core/backup/BackupRun.h"
#include "core/backup/Staging.h"
#include "core/helpers/Helpers.h"
#include "support/child_run.h"
#include "support/copy_run.h"
#include "support/mapped_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::string contentOf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below `dir` with its content, links as their targets.
std::map<std::string, std::string> snapshot(const std::string& dir)
{
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), dir).string();
        if (it->is_symlink()) out[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file()) out[rel] = contentOf(it->path());
        else out[rel] = "<dir>";
    }
    return out;
}

// Writes `count` copies of `block` after `head`, without holding it all.
void writeStreamed(const std::string& host, const std::string& head, const std::string& block, std::size_t count,
                   const std::string& tail = "")
{
    std::ofstream out(host, std::ios::binary);
    out << head;
    for (std::size_t i = 0; i < count; ++i) out << block;
    out << tail;
}

// Entries a hand-edited or corrupted set could hold.
const std::vector<std::string> kHostileEntries = {
    "C:\\SRC\\..\\..\\..\\SECRET.TXT",    // climbs above the root: C:\SECRET.TXT
    "..\\..\\..\\SECRET.TXT",
    "../../SRC/A.PAS",
    "C:\\SRC\\A.PAS/../../B.PAS",
    "C:/SRC/A.PAS",
    "C:\\SRC\\..",
    "C:\\SRC\\.",
    "C:\\SRC\\",
    "\\",
    "",
    "C:..",
    "C:\\SRC\\X:..",
    "C:\\SRC\\A.PAS\0"s,
    "C:\\SRC\\A.PAS\0\\..\\..\\..\\X"s,
    "C:\\SRC\\..\0"s,
    "C:\\OUTSIDE\\VICTIM.TXT\\..\\..\\SRC\\A.PAS",
    "Z:\\etc\\hostname",
    "Q:\\UNMAPPED.PAS",
};

class HostileSets : public ::testing::Test {
protected:
    HostileSets()
    {
        drive.write("SRC/A.PAS", "unit a");
        drive.write("SRC/B.PAS", "unit b");
        drive.write("SECRET.TXT", "listed on purpose");
        drive.write("OUTSIDE/VICTIM.TXT", "keep me");
        drive.mkdir("DEST");
        drive.mkdir("PROG/temp");
        drive.write("PROG/PKZ.BAT", "");
    }
    MappedDrive drive;
};

} // namespace

TEST_F(HostileSets, EntriesThatClimbOrHoldNulsAreKeptAsTextAndNeverWrittenOutside)
{
    SortedStringList list;
    for (const auto& e : kHostileEntries) list.add(e);
    ASSERT_EQ(WriteBackupSet("C:\\H.DBB", "Hostile", "C:\\SRC\\P.DPR", "date", list), dos::Ok);
    const BackupSetData set = ReadBackupSet("C:\\H.DBB");
    EXPECT_EQ(set.entries, list.items());   // texts, not paths: nothing is folded or dropped

    const auto before = snapshot(drive.root());
    for (const std::string& entry : set.entries) {
        SCOPED_TRACE(::testing::PrintToString(entry));
        // Each on its own, as the first failure ends a run.
        try {
            copyListed({entry}, "C:\\DEST", true, {});
        } catch (const EStreamError&) {
        }
        backup::StagingRun staging("C:\\PROG");
        try {
            staging.check({entry});
            staging.stage({entry});
        } catch (const EStreamError&) {
        }
        const std::string stagingDir = "PROG/temp/" + dos::fileNamePart(staging.directory());
        auto now = snapshot(drive.root());
        // Whatever landed, landed directly in the destination or the staging
        // directory, as a complete copy of a listed file.
        for (const auto& [path, content] : now) {
            if (before.count(path)) {
                EXPECT_EQ(content, before.at(path)) << path;
                continue;
            }
            const fs::path p(path);
            if (path == stagingDir || path == stagingDir + ".JNL") continue;
            EXPECT_TRUE(p.parent_path() == "DEST" || p.parent_path() == stagingDir) << path;
            EXPECT_TRUE(content == "unit a" || content == "unit b" || content == "listed on purpose"
                        || content == contentOf("/etc/hostname"))
                << path;
            EXPECT_EQ(p.filename().string().find("~PB"), std::string::npos) << "temporary left: " << path;
        }
        fs::remove_all(drive.host("DEST"));
        fs::remove_all(drive.host("PROG/temp"));
        drive.mkdir("DEST");
        drive.mkdir("PROG/temp");
        EXPECT_EQ(snapshot(drive.root()), before);
    }
}

TEST_F(HostileSets, AHundredThousandLinesReadAsAHundredThousandEntries)
{
    writeStreamed(drive.host("BIG.DBB"), "Big\r\nC:\\P.DPR\r\ndate\r\n", "C:\\SRC\\A_FILE_WITH_A_LONGER_NAME.PAS\r\n",
                  100000);
    const BackupSetData set = ReadBackupSet("C:\\BIG.DBB");
    ASSERT_EQ(set.entries.size(), 100000u);
    EXPECT_EQ(set.entries.front(), "C:\\SRC\\A_FILE_WITH_A_LONGER_NAME.PAS");
    EXPECT_EQ(set.entries.back(), set.entries.front());
}

// A line of 10 MB anywhere, or a whole file that is one such line, reads cut
// to its capacity while the reader's memory stays small.
TEST_F(HostileSets, TenMegabyteLinesAreCutWhileReadingStaysSmall)
{
    const std::string tenMB(1 << 20, 'n');
    struct Case {
        const char* name;
        std::string head, tail;
        std::size_t setName, project, entries;
    };
    const std::vector<Case> cases = {
        {"set name", "", "\r\nC:\\P.DPR\r\nd\r\nC:\\A.PAS\r\n", 128, 8, 1},
        {"entry", "S\r\nC:\\P.DPR\r\nd\r\nC:\\A.PAS\r\n", "\r\nC:\\B.PAS\r\n", 1, 8, 3},
        {"one line, no line end", "", "", 128, 0, 1},
        {"line feeds only", "S\n", "\n", 1, 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStreamed(drive.host("LONG.DBB"), c.head, tenMB, 10, c.tail);
        const ChildOutcome out = runInChild([&]() -> std::string {
            const BackupSetData set = ReadBackupSet("C:\\LONG.DBB");
            if (set.setName.size() != c.setName || set.projectFile.size() != c.project
                || set.entries.size() != c.entries)
                return "read " + std::to_string(set.setName.size()) + "/" + std::to_string(set.projectFile.size())
                       + "/" + std::to_string(set.entries.size());
            for (const auto& e : set.entries)
                if (e.size() > kSetEntryLength) return "an entry of " + std::to_string(e.size());
            return {};
        });
        EXPECT_EQ(out.failure, "");
        EXPECT_LT(out.peakGrowthKiB, 8 * 1024) << "reading holds the long line";
    }
}
