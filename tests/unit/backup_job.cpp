// The backup job both front ends run: its questions come before anything is
// made, and every way a run fails comes back as the failure the front ends
// say, with what was done until then.
#include "core/backup/BackupJob.h"
#include "core/backup/dexec.h"

#include "platform/dos/dos.h"
#include "platform/exec/exec.h"
#include "resources/strings.h"
#include "support/backup_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace backup;

namespace {

// A copy run of the entries into the directory.
BackupOrder copyOf(std::vector<std::string> entries, const std::string& directory)
{
    BackupOrder order;
    order.entries = std::move(entries);
    order.projectFile = "C:\\P.DPR";
    order.directory = directory;
    return order;
}

class BackupJobTree : public ::testing::Test {
protected:
    BackupOutcome run(BackupOrder order, JobHooks hooks = {})
    {
        return BackupJob(std::move(order), std::move(hooks), archiver).run();
    }
    BackupTree tree;
    TExec archiver;
};

} // namespace

TEST_F(BackupJobTree, FilesOfOneNameAreToldFirstAndANoEndsTheJobBeforeAnythingIsCopied)
{
    tree.write("c/a/unit1.pas", "first");
    tree.write("c/b/unit1.pas", "second");
    tree.mkdir("d/save");
    const BackupOrder order = copyOf({"C:\\A\\UNIT1.PAS", "C:\\B\\UNIT1.PAS"}, "D:\\SAVE");
    std::vector<NameClash> told;
    bool copying = false;
    JobHooks hooks;
    hooks.clashes = [&](const std::vector<NameClash>& clashes) {
        told = clashes;
        return false;
    };
    hooks.copying = [&](const Room&) { copying = true; };
    const BackupOutcome declined = run(order, hooks);
    EXPECT_EQ(declined.ending, BackupOutcome::Declined);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].entries.back(), "C:\\B\\UNIT1.PAS");
    EXPECT_FALSE(copying);
    EXPECT_TRUE(tree.names("d/save").empty());

    // Going on, only the last is copied, and the backup is not complete.
    hooks.clashes = [](const std::vector<NameClash>&) { return true; };
    const BackupOutcome done = run(order, hooks);
    EXPECT_EQ(done.ending, BackupOutcome::Done);
    EXPECT_TRUE(copying);
    EXPECT_EQ(done.copied, 1u);
    EXPECT_EQ(tree.read("d/save/UNIT1.PAS"), "second");
    EXPECT_FALSE(done.complete());
}

TEST_F(BackupJobTree, EachFailureComesBackAsTheFrontEndsSayItWithWhatWasDoneBefore)
{
    tree.write("c/a.pas", "a");
    tree.write("c/b.pas", "b");
    tree.mkdir("d/save/B.PAS");   // a directory where B.PAS would go
    tree.write("d/save/A.PAS", "older");
    const std::string longDir = "D:\\" + std::string(260, 'X');
    struct Case {
        const char* what;
        BackupOrder order;
        RunFailure::Kind kind;
        std::string message, detail;
    } cases[] = {
        {"a destination no DOS path holds", copyOf({"C:\\A.PAS"}, longDir), RunFailure::Refused, LoadStr(1021), longDir},
        {"a copy that cannot be created", copyOf({"C:\\A.PAS", "C:\\B.PAS"}, "D:\\SAVE"), RunFailure::NotCreated,
         LoadStr(1021), "Cannot create file D:\\SAVE\\B.PAS"},
        {"a source that is gone", copyOf({"C:\\A.PAS", "C:\\GONE.PAS"}, "D:\\SAVE"), RunFailure::Other,
         "Cannot open file C:\\GONE.PAS", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BackupOutcome outcome = run(c.order);
        EXPECT_EQ(outcome.ending, BackupOutcome::Failed);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->kind, c.kind);
        EXPECT_EQ(outcome.failure->message, c.message);
        EXPECT_EQ(outcome.failure->detail, c.detail);
        EXPECT_TRUE(outcome.failure->raised);
        EXPECT_FALSE(outcome.complete());
        if (c.kind == RunFailure::Refused) {
            EXPECT_EQ(outcome.failure->boxText(), c.message + "\n\n" + c.detail);
            EXPECT_EQ(BackupJob(c.order, {}, archiver).refusal()->message, c.message);
        } else {
            // A.PAS was there already and is left alone before the failure.
            EXPECT_EQ(outcome.leftAlone, std::vector<std::string>{"D:\\SAVE\\A.PAS"});
            EXPECT_EQ(outcome.failure->boxText(), c.message);
        }
    }
    EXPECT_EQ(tree.read("d/save/A.PAS"), "older");
}

TEST_F(BackupJobTree, ADryRunEndsAsTheRunWouldAndWritesNothing)
{
    tree.write("c/a.pas", "a");
    tree.write("c/b.pas", "b");
    tree.mkdir("d/save/B.PAS");   // a directory where B.PAS would go
    tree.write("d/save/A.PAS", "older");
    tree.mkdir("d/empty");
    const std::string longDir = "D:\\" + std::string(260, 'X');
    const BackupOrder orders[] = {
        copyOf({"C:\\A.PAS"}, longDir),
        copyOf({"C:\\A.PAS", "C:\\B.PAS"}, "D:\\SAVE"),
        copyOf({"C:\\A.PAS", "C:\\GONE.PAS"}, "D:\\SAVE"),
        copyOf({"C:\\A.PAS", "C:\\B.PAS"}, "D:\\EMPTY"),
    };
    for (const BackupOrder& order : orders) {
        SCOPED_TRACE(order.directory + " " + order.entries.back());
        BackupOrder dry = order;
        dry.dryRun = true;
        const std::vector<std::string> before = tree.names("d/empty");
        const BackupOutcome planned = run(dry);
        EXPECT_EQ(tree.names("d/empty"), before);
        EXPECT_EQ(tree.read("d/save/A.PAS"), "older");
        const BackupOutcome done = run(order);
        EXPECT_EQ(planned.ending, done.ending);
        EXPECT_EQ(planned.leftAlone, done.leftAlone);
        EXPECT_EQ(planned.complete(), done.complete());
        ASSERT_EQ(bool(planned.failure), bool(done.failure));
        if (done.failure) {
            EXPECT_EQ(planned.failure->kind, done.failure->kind);
            EXPECT_EQ(planned.failure->message, done.failure->message);
            EXPECT_EQ(planned.failure->detail, done.failure->detail);
        } else {
            // What it said it would copy is what the run copied.
            EXPECT_EQ(planned.planned.size(), done.copied);
            for (const Planned& p : planned.planned) EXPECT_EQ(p.action, Planned::Copy);
        }
    }

    // A dry run of a ZIP backup asks the confirmation, then names the members
    // and the archive; the archiver is never started.
    BackupOrder zip = copyOf({"C:\\A.PAS", "C:\\B.PAS"}, "D:\\SAVE");
    zip.kind = RunKind::Zip;
    zip.dryRun = true;
    bool asked = false;
    JobHooks hooks;
    hooks.pack.confirm = [&](const std::string&) { return asked = true; };
    const std::string started = "#!/bin/sh\ntouch '" + tree.host("started") + "'\n";
    tree.write("prog/PKZ.BAT", started);
    tree.write("prog/PKZIP.EXE", started);
    const std::vector<std::string> before = tree.names("d/save");
    exec::setProgramDirectory(tree.host("prog"));
    const BackupOutcome packed = run(zip, hooks);
    exec::setProgramDirectory("");
    EXPECT_FALSE(tree.exists("started"));
    EXPECT_EQ(tree.names("prog").size(), 2u);   // no staging directory
    EXPECT_TRUE(asked);
    ASSERT_EQ(packed.ending, BackupOutcome::Done) << (packed.failure ? packed.failure->message : "");
    ASSERT_EQ(packed.planned.size(), 3u);
    EXPECT_EQ(packed.planned[0].destination, "A.PAS");
    EXPECT_EQ(packed.planned[2].action, Planned::MakeArchive);
    EXPECT_EQ(packed.planned[2].destination, "D:\\SAVE\\P.ZIP");
    EXPECT_EQ(tree.names("d/save"), before);
}

// Two dated runs of one second take one name: the one that waited for it
// finds the other's archive there and packs nothing, rather than take its place.
TEST_F(BackupJobTree, ADatedArchiveAnotherRunMadeMeanwhileIsNeverReplaced)
{
    tree.write("c/a.pas", "unit A;");
    tree.write("d/save/P-20260101-120000.ZIP", "the other run's archive");
    const std::string started = "#!/bin/sh\ntouch '" + tree.host("started") + "'\n";
    tree.write("prog/PKZ.BAT", started);
    tree.write("prog/PKZIP.EXE", started);
    std::string said;
    PackHooks hooks;
    hooks.confirm = [](const std::string&) { return true; };
    hooks.failed = [&](const PackFailure& f) { said = f.message; };
    exec::setProgramDirectory(tree.host("prog"));
    const PackResult result = PackList(TakenEntries({"C:\\A.PAS"}, "D:\\SAVE", {}, true), "C:\\P.DPR", "D:\\SAVE",
                                       {"", false, {}, "P-20260101-120000.ZIP", true}, archiver, hooks);
    exec::setProgramDirectory("");
    EXPECT_EQ(result, PackResult::Failed);
    EXPECT_NE(said.find("Another backup made D:\\SAVE\\P-20260101-120000.ZIP"), std::string::npos) << said;
    EXPECT_FALSE(tree.exists("started"));
    EXPECT_EQ(tree.read("d/save/P-20260101-120000.ZIP"), "the other run's archive");
}
