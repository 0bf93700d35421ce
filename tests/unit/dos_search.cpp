// Directory search by pattern, attributes, existence tests, directories, free space.
#include "platform/dos/dos.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A temp tree mapped as drive T, and drive M on a directory that is not there.
class DosSearch : public ::testing::Test, protected TempTree {
protected:
    // Both entries need the root of the tree, so the map is passed as a function of it and comes
    // out as "T=<root>;M=<root>/missing". M is therefore a mapped letter without a directory,
    // while the letter Q used in the tests below has no entry in the map.
    DosSearch() : TempTree("pelbury-dos", [](const TempTree& t) { return "T=" + t.root() + ";M=" + t.host("missing"); }) {}
    void file(const std::string& rel, const std::string& contents = "x") const { write(rel, contents); }
};

// Joins the names with single blanks in the order they were found, so one string comparison checks
// both the set and the order. Two records A.RES and b.res give "A.RES b.res"; no records give an
// empty string.
std::string listed(const std::vector<dos::SearchRec>& found)
{
    std::string out;
    for (const auto& r : found) out += (out.empty() ? "" : " ") + r.name;
    return out;
}

TEST(DosPattern, WildcardsWithoutRegardToCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"UNIT1.PAS", "*.*", true},
        {"README", "*.*", true},            // no dot, still every name
        {".bashrc", "*.*", true},
        {"a.b.c", "*.*", true},
        {"unit1.pas", "*.PAS", true},
        {"unit1.pasx", "*.PAS", false},
        {"x.pas.bak", "*.pas", false},
        {"PROJECT1.RES", "*.res", true},
        {"README", "*", true},
        {"README", "READ*", true},
        {"README", "*.", true},             // "*." finds names without an extension
        {"READ.ME", "*.", false},
        {"UNIT1.PAS", "UNIT?.PAS", true},
        {"UNIT12.PAS", "UNIT?.PAS", false},
        {"UNIT.PAS", "UNIT?.PAS", false},
        {"caf\xc3\xa9.txt", "caf?.TXT", true},   // '?' is one character, not one byte
        {"FOO", "FOO.*", true},
        {"FOO.BAR", "F*R", true},
        {"abcabd", "*abd", true},
        {"abc", "", false},
        {"Unit1.pas", "unit1.PAS", true},
        {"\xc3\xa9.txt", "\xc3\x89.txt", false},   // only ASCII letters fold
        // A letter stands for a whole character: a lone lead byte is no part of one.
        {"\xc2\xb4", "\xc2?", false},
        {"\xc2\xc2\xb4\xc2", "*\xc2*\xb4*", false},
        {"\xc2\xc2\xb4\xc2", "*\xc2\xb4*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::matchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(DosPattern, NameOrder)
{
    // A-Z folded to a-z, so '\' and '_' sort before letters; ties in byte order.
    std::vector<std::string> v = {"b", "a", "_x", "B", "A", "\\y", "ab", "Z", "a1"};
    // Breaking ties by byte matters here because std::sort is not stable: if "a" and "A" compared
    // equal, either could come first and the expected list would not be fixed.
    std::sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return dos::compareNoCase(x, y) < 0; });
    // '\' is 0x5C and '_' is 0x5F, between 'Z' (0x5A) and 'a' (0x61). Folding to capitals instead
    // would move both names behind the letters. "a1" precedes "ab" because '1' is 0x31.
    EXPECT_EQ(v, (std::vector<std::string>{"\\y", "_x", "A", "a", "a1", "ab", "B", "b", "Z"}));
    // The folded names are equal, so the bytes decide: 'a' (0x61) is above 'A' (0x41), which gives
    // a positive result.
    EXPECT_EQ(dos::compareNoCase("abc", "ABC"), 1);
    EXPECT_EQ(dos::compareNoCase("abc", "abc"), 0);
    // This holds only if bytes are compared as unsigned values: 0xC3 in a signed char is negative
    // and would sort before 'a'.
    EXPECT_LT(dos::compareNoCase("a", "\xc3\xa9"), 0);   // high bytes after ASCII
}

TEST_F(DosSearch, MasksAndOrder)
{
    file("proj/Unit1.pas", "12345");
    file("proj/b.res");
    file("proj/A.RES");
    file("proj/.hidden.res");
    mkdir("proj/Sub.res");
    // This entry is both hidden and a directory, so it takes both bits in the mask to find it:
    // faHidden alone and faDirectory alone each leave it out below.
    mkdir("proj/.hdir.res");
    file("proj/other.txt");
    struct Case {
        const char* pattern;
        std::uint8_t mask;
        const char* found;
    };
    // The mask adds kinds of entries to the ordinary files and does not filter them: mask 0
    // already finds A.RES and b.res, and faDirectory adds Sub.res to them. faVolumeID is the
    // exception and finds nothing here. A pattern that ends in a backslash has an empty name part,
    // which matches no name. A missing directory, a drive without its directory and an unmapped
    // drive give an empty list, not an error.
    const Case cases[] = {
        {"T:\\PROJ\\*.RES", 0, "A.RES b.res"},
        {"T:\\PROJ\\*.RES", dos::faReadOnly | dos::faArchive, "A.RES b.res"},
        {"T:\\PROJ\\*.RES", dos::faHidden, ".hidden.res A.RES b.res"},
        {"T:\\PROJ\\*.RES", dos::faDirectory, "A.RES b.res Sub.res"},
        {"T:\\PROJ\\*.RES", dos::faAnyFile, ".hdir.res .hidden.res A.RES b.res Sub.res"},
        {"t:/proj/*.*", 0, "A.RES b.res other.txt Unit1.pas"},
        {"T:\\PROJ\\unit1.PAS", dos::faAnyFile, "Unit1.pas"},
        {"T:\\PROJ\\*.RES", dos::faVolumeID, ""},
        {"T:\\PROJ\\", dos::faAnyFile, ""},
        {"T:\\NOPE\\*.*", dos::faAnyFile, ""},
        {"M:\\*.*", dos::faAnyFile, ""},
        {"Q:\\*.*", dos::faAnyFile, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(listed(dos::findAll(c.pattern, c.mask)), c.found) << c.pattern;

    // "_x.res" sorts before letters; it is found by the same pattern.
    file("proj/_x.res");
    // The file made last comes back first, so findFirst follows the sorted order and not the order
    // in which the host lists or creates entries.
    EXPECT_EQ(dos::findFirst("T:\\PROJ\\*.RES", 0)->name, "_x.res");

    // This one call sets the current drive as well as the directory. "*.pas" names neither, and
    // "T:*.pas" has no backslash after the colon, so it is relative to the current directory of T.
    // Without this step both searches would look somewhere else, hence the ASSERT.
    ASSERT_EQ(dos::changeDirectory("T:\\PROJ"), dos::Ok);
    EXPECT_EQ(listed(dos::findAll("*.pas", 0)), "Unit1.pas");
    EXPECT_EQ(listed(dos::findAll("T:*.pas", 0)), "Unit1.pas");
    EXPECT_FALSE(dos::findFirst("*.nothing", dos::faAnyFile));
}

TEST_F(DosSearch, RecordsAndExistence)
{
    file("proj/unit1.pas", "hello");
    file("proj/.secret", "ab");
    file("proj/empty", "");
    mkdir("proj/Sub");
    // The link text is relative and resolves from proj. LINK.PAS must report 5, the size of the
    // target's "hello", and not 9, the length of the link text "unit1.pas". The target "gone" is
    // not created, so the second link counts as absent.
    fs::create_symlink("unit1.pas", host("proj/link.pas"));
    fs::create_symlink("gone", host("proj/dangling"));

    const auto unit = dos::stat("T:\\PROJ\\UNIT1.PAS");
    ASSERT_TRUE(unit);
    // The lookup ignores case, but the record carries the name as it is spelled on disk.
    EXPECT_EQ(unit->name, "unit1.pas");
    EXPECT_EQ(unit->size, 5);
    EXPECT_EQ(unit->attr, 0);
    EXPECT_GT(unit->mtime, 0);

    // A record from stat and a true fileExists are separate answers: .secret has a record with
    // faHidden, yet fileExists says false for it. That is why exists and file are separate
    // columns.
    struct Case {
        const char* path;
        bool exists;
        std::uint8_t attr;
        std::int64_t size;
        bool file;
        bool directory;
    };
    const Case cases[] = {
        {"T:\\PROJ\\.SECRET", true, dos::faHidden, 2, false, false},
        {"T:\\PROJ\\EMPTY", true, 0, 0, true, false},
        {"T:\\PROJ\\SUB", true, dos::faDirectory, 0, false, true},
        {"T:\\PROJ\\LINK.PAS", true, 0, 5, true, false},
        {"T:\\PROJ\\DANGLING", false, 0, 0, false, false},
        {"T:\\PROJ\\MISSING", false, 0, 0, false, false},
        {"T:\\", true, dos::faDirectory, 0, false, true},
        {"M:\\", false, 0, 0, false, false},
        {"Q:\\", false, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        const auto rec = dos::stat(c.path);
        EXPECT_EQ(rec.has_value(), c.exists) << c.path;
        // Rows with exists false have no record, so their attr and size are not looked at.
        if (rec) {
            EXPECT_EQ(rec->attr, c.attr) << c.path;
            EXPECT_EQ(rec->size, c.size) << c.path;
        }
        EXPECT_EQ(dos::fileExists(c.path), c.file) << c.path;
        EXPECT_EQ(dos::directoryExists(c.path), c.directory) << c.path;
    }
    // Even with faAnyFile the list has no "." or ".." and leaves out the dangling link, in
    // agreement with stat.
    EXPECT_EQ(listed(dos::findAll("T:\\PROJ\\*", dos::faAnyFile)), ".secret empty link.pas Sub unit1.pas");
}

TEST_F(DosSearch, UnwritableFileIsReadOnly)
{
    file("ro.txt");
    file("rw.txt");
    // Without a perm_options argument the mode is replaced, not extended, so the file ends up as
    // 0444 whatever the umask gave it.
    fs::permissions(host("ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The attribute is checked against what the running process may do, and the effective user
    // decides that.
    if (::geteuid() != 0) {
        EXPECT_EQ(dos::stat("T:\\RO.TXT")->attr, dos::faReadOnly);
        EXPECT_EQ(dos::stat("T:\\RW.TXT")->attr, 0);
        return;
    }
    // Root may write anything, so the check runs as an ordinary user, who
    // may write only the file made over to it.
    const uid_t nobody = 65534;
    ASSERT_EQ(::chown(host("rw.txt").c_str(), nobody, nobody), 0);
    // The child needs execute permission on the root to reach the files by name for stat, and read
    // permission to list them for findAll.
    fs::permissions(root(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // Once root has called setuid there is no way back to root, so the identity is given up in a
    // child and the test process keeps its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to go first, because after setuid the process no longer has the right to
        // change it. Exit code 2 marks a failed change of user, apart from 1 for a failed check.
        // _exit skips destructors and exit handlers, which belong to the parent's copy of the
        // test.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        const auto ro = dos::stat("T:\\RO.TXT");
        const auto rw = dos::stat("T:\\RW.TXT");
        const auto found = dos::findAll("T:\\R?.TXT", 0);
        // The size is tested before the elements are indexed. ro.txt sorts before rw.txt, so
        // found[0] is the read-only one.
        const bool ok = ro && ro->attr == dos::faReadOnly && rw && rw->attr == 0 && found.size() == 2
            && found[0].attr == dos::faReadOnly && found[1].attr == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit, not after a signal. It is the only way
    // the result reaches the parent, since a gtest failure recorded in the child would stay there.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DosSearch, MakeDirectoryOneLevel)
{
    mkdir("Proj");
    file("Proj/file");
    struct Case {
        const char* path;
        int rc;
    };
    // The rows run in order and build on each other: the first makes NEW, which the second must
    // find. The file inside Proj has to exist until the fourth row has used it as a directory, so
    // it is removed after the loop.
    const Case cases[] = {
        {"T:\\PROJ\\NEW", dos::Ok},
        {"T:\\proj\\new", dos::FileExists},     // the same directory, found without regard to case
        {"T:\\PROJ\\A\\B", dos::PathNotFound},  // one level only
        {"T:\\PROJ\\FILE\\X", dos::PathNotFound},
        {"Q:\\X", dos::InvalidDrive},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::makeDirectory(c.path), c.rc) << c.path;
    // The new directory keeps the capitals it was typed in, while the existing parent was found as
    // "Proj".
    EXPECT_TRUE(fs::is_directory(host("Proj/NEW")));
    EXPECT_EQ(dos::removeFile("T:\\PROJ\\FILE"), dos::Ok);
    // A missing last name gives FileNotFound, a missing directory before it PathNotFound, and a
    // name that is a directory AccessDenied.
    EXPECT_EQ(dos::removeFile("T:\\PROJ\\FILE"), dos::FileNotFound);
    EXPECT_EQ(dos::removeFile("T:\\NONE\\FILE"), dos::PathNotFound);
    EXPECT_EQ(dos::removeFile("T:\\PROJ\\NEW"), dos::AccessDenied);
}

TEST_F(DosSearch, RenameReplacesAndChangesCase)
{
    file("a.txt", "new");
    file("B.TXT", "old");
    // The target matches an existing file, so that file's spelling on disk stays: the listing
    // shows B.TXT, not b.txt.
    EXPECT_EQ(dos::renameFile("T:\\A.TXT", "T:\\b.txt"), dos::Ok);   // replaces B.TXT
    EXPECT_EQ(listed(dos::findAll("T:\\*.*", 0)), "B.TXT");
    std::ifstream in(host("B.TXT"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    // Here source and target are the same file, and the new spelling is taken. Keeping the
    // existing spelling, as in the replacement above, would turn this call into a rename without
    // effect.
    EXPECT_EQ(dos::renameFile("T:\\B.TXT", "T:\\b.txt"), dos::Ok);    // a change of case only
    EXPECT_EQ(listed(dos::findAll("T:\\*.*", 0)), "b.txt");
    EXPECT_EQ(dos::renameFile("T:\\GONE", "T:\\X"), dos::FileNotFound);
    EXPECT_EQ(dos::renameFile("T:\\B.TXT", "T:\\NO\\X"), dos::PathNotFound);
}

TEST_F(DosSearch, FreeSpaceByDriveNumber)
{
    ::setenv("PELBURY_DRIVES", ("C=" + root() + ";M=" + root() + "/missing").c_str(), 1);
    // The drive map has to be built again for the changed variable to count. The new map gives C
    // and M; D is left unmapped for the table below.
    dos::reloadDrives();
    // Drives are numbered from A = 1, so C is 3, M is 13 and Z is 26; 0 means the current drive.
    const std::int64_t c = dos::diskFree(3);
    EXPECT_GT(c, 0);
    EXPECT_GT(dos::diskFree(26), 0);   // Z = /
    struct Case {
        int drive;
        std::int64_t free;
    };
    // 27 and -1 lie outside the letters. They give the same -1 as a drive that is unmapped or
    // cannot be measured, so a caller can tell failure from a full disk, which would be 0.
    const Case cases[] = {{13, -1}, {4, -1}, {27, -1}, {-1, -1}};   // M: cannot be measured, D: not mapped
    for (const auto& c : cases) EXPECT_EQ(dos::diskFree(c.drive), c.free) << c.drive;
    ASSERT_EQ(dos::changeDirectory("C:\\"), dos::Ok);
    // Compared with 0 and not with c, since other programs may change the free space between the
    // two calls.
    EXPECT_EQ(dos::diskFree(0) > 0, true);
}

} // namespace
