// Reading what a ZIP archive holds, checking it against the staged files,
// and the previous archive kept until the new one has passed.
#include "backup/ArchiveCheck.h"
#include "backup/ZipDirectory.h"
#include "support/backup_tree.h"
#include "support/owners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace backup;

namespace {

class ArchiveTree : public ::testing::Test {
protected:
    ArchiveTree()
    {
        tree.write("d/in/UNIT1.PAS", "unit one");
        tree.write("d/in/FORM1.DFM", std::string(70000, 'f'));
        tree.write("d/in/README", "");
    }
    // `zip` run in the directory of the inputs, so members have bare names.
    void zip(const std::string& options, const std::string& archive, const std::string& names)
    {
        const std::string command = "cd '" + tree.host("d/in") + "' && zip -q " + options + " '" + tree.host(archive)
                                    + "' " + names;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    BackupTree tree;
};

const std::vector<StagedFile> kStaged = {{"FORM1.DFM", 70000}, {"README", 0}, {"UNIT1.PAS", 8}};

} // namespace

TEST_F(ArchiveTree, TheCentralDirectoryListsEveryMember)
{
    zip("", "d/plain.zip", "UNIT1.PAS FORM1.DFM README");
    zip("-fz", "d/zip64.zip", "UNIT1.PAS FORM1.DFM README");
    for (const char* archive : {"D:\\PLAIN.ZIP", "D:\\zip64.zip"}) {
        SCOPED_TRACE(archive);
        const auto members = ReadZipDirectory(archive);
        ASSERT_TRUE(members);
        ASSERT_EQ(members->size(), 3u);
        EXPECT_EQ((*members)[0].name, "UNIT1.PAS");
        EXPECT_EQ((*members)[0].size, 8u);
        EXPECT_EQ((*members)[1].size, 70000u);
        EXPECT_EQ((*members)[2].name, "README");
        EXPECT_EQ((*members)[0].crc, 0x5CAD9F65u);   // crc32 of "unit one"
    }

    // The end record's counts given over to the ZIP64 record, as an archive
    // of more than 65,535 members has them.
    std::string bytes = tree.read("d/zip64.zip");
    const std::size_t end = bytes.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    bytes.replace(end + 8, 12, std::string(12, '\xFF'));
    tree.write("d/forced.zip", bytes);
    const auto members = ReadZipDirectory("D:\\FORCED.ZIP");
    ASSERT_TRUE(members);
    EXPECT_EQ(members->size(), 3u);

    // A comment holding the end record's signature does not mislead it.
    bytes = tree.read("d/plain.zip");
    std::string comment = "PK\x05\x06 not the end";
    bytes.replace(bytes.size() - 2, 2, std::string{char(comment.size()), '\0'} + comment);
    tree.write("d/comment.zip", bytes);
    const auto commented = ReadZipDirectory("D:\\COMMENT.ZIP");
    ASSERT_TRUE(commented);
    EXPECT_EQ(commented->size(), 3u);
}

TEST_F(ArchiveTree, WhatIsNoArchiveReadsAsNone)
{
    zip("", "d/plain.zip", "UNIT1.PAS FORM1.DFM README");
    const std::string good = tree.read("d/plain.zip");
    const std::string cases[] = {
        "",
        "not a zip archive at all",
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        good.substr(good.size() - 22),   // an end record pointing before its file
        std::string(100000, '\0'),
    };
    for (const std::string& bytes : cases) {
        tree.write("d/bad.zip", bytes);
        EXPECT_FALSE(ReadZipDirectory("D:\\BAD.ZIP")) << bytes.size();
    }
    EXPECT_FALSE(ReadZipDirectory("D:\\MISSING.ZIP"));
}

TEST_F(ArchiveTree, TheArchiveMustHoldExactlyWhatWasStaged)
{
    struct Case {
        const char* names;
        std::vector<StagedFile> staged;
        const char* problem;
    };
    const Case cases[] = {
        {"UNIT1.PAS FORM1.DFM README", kStaged, ""},
        {"UNIT1.PAS README", kStaged, "it lacks FORM1.DFM"},
        {"UNIT1.PAS FORM1.DFM README", {{"FORM1.DFM", 70000}, {"UNIT1.PAS", 8}}, "it holds README, which was not staged"},
        {"UNIT1.PAS FORM1.DFM README", {{"FORM1.DFM", 70001}, {"README", 0}, {"UNIT1.PAS", 8}},
         "it holds FORM1.DFM with 70,000 bytes instead of 70,001"},
        {"UNIT1.PAS FORM1.DFM README UNIT1.PAS", kStaged, ""},   // zip takes a name once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        std::remove(tree.host("d/a.zip").c_str());
        zip("", "d/a.zip", c.names);
        EXPECT_EQ(ArchiveProblem("D:\\A.ZIP", c.staged), c.problem);
    }
    // The same name twice, written by hand: Python's zipfile allows it.
    const std::string twice = "python3 -c \"import zipfile; z = zipfile.ZipFile('" + tree.host("d/twice.zip")
                              + "', 'w'); z.writestr('README', ''); z.writestr('README', '')\" 2>/dev/null";
    ASSERT_EQ(std::system(twice.c_str()), 0);
    EXPECT_EQ(ArchiveProblem("D:\\TWICE.ZIP", {{"README", 0}}), "it holds README twice");
    tree.write("d/bad.zip", "no archive");
    EXPECT_EQ(ArchiveProblem("D:\\BAD.ZIP", kStaged), "it cannot be read as a ZIP archive");
}

// The archiver replaces the archive by rename; until the new one is known to
// be good the old one is kept under a second name, and put back if it is not.
TEST_F(ArchiveTree, ThePreviousArchiveIsPutBackWhenTheNewOneFails)
{
    const auto replace = [&](const std::string& content) {
        tree.write("d/new.tmp", content);
        std::rename(tree.host("d/new.tmp").c_str(), tree.host("d/MYAPP.ZIP").c_str());
    };
    tree.write("d/MYAPP.ZIP", "the previous backup");
    {
        KeptArchive kept("D:\\MYAPP.ZIP");
        EXPECT_FALSE(kept.renewed());
        replace("a bad new one");
        EXPECT_TRUE(kept.renewed());
        kept.reject();
    }
    EXPECT_EQ(tree.read("d/MYAPP.ZIP"), "the previous backup");
    {
        KeptArchive kept("D:\\MYAPP.ZIP");
        replace("a good new one");
        kept.accept();
    }
    EXPECT_EQ(tree.read("d/MYAPP.ZIP"), "a good new one");
    {
        KeptArchive kept("D:\\MYAPP.ZIP");   // the archiver made nothing: nothing changes
    }
    EXPECT_EQ(tree.read("d/MYAPP.ZIP"), "a good new one");
    std::remove(tree.host("d/MYAPP.ZIP").c_str());
    {
        KeptArchive kept("D:\\MYAPP.ZIP");   // no previous archive: a bad one does not stay
        replace("a bad first one");
        EXPECT_TRUE(kept.renewed());
    }
    EXPECT_EQ(tree.names("d"), std::vector<std::string>{"in"});
}

// What an archiver killed while writing left beside the archive goes, once
// its process has ended; nothing else there is touched.
TEST_F(ArchiveTree, AKilledArchiversTemporaryArchiveIsRemovedByALaterRun)
{
    const RunningProcess running;
    const std::string ended = std::to_string(endedProcessId()), live = std::to_string(running.id());
    for (const std::string& name : std::vector<std::string>{"MYAPP.ZIP." + ended + ".tmp", "myapp.zip." + ended + ".tmp",
                                    "MYAPP.ZIP." + live + ".tmp", "OTHER.ZIP." + ended + ".tmp", "MYAPP.ZIP.x.tmp",
                                    "MYAPP.ZIP", "~PB" + ended + "-K1.TMP"})
        tree.write("d/out/" + name, "x");
    RemoveAbandonedArchiverFiles("D:\\OUT\\MYAPP.ZIP");
    std::vector<std::string> left{"MYAPP.ZIP", "MYAPP.ZIP." + live + ".tmp", "MYAPP.ZIP.x.tmp",
                                  "OTHER.ZIP." + ended + ".tmp"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(tree.names("d/out"), left);
}
