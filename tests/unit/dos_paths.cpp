// Drive table, DOS path folding, host <-> DOS mapping, case-insensitive lookup.
#include "platform/dos/dos.h"
#include "platform/dos/listing.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A temp tree mapped as drive T.
class DosPaths : public ::testing::Test, protected TempTree {
protected:
    DosPaths() : TempTree("pelbury-dos", [](const TempTree& t) { return "T=" + t.root(); }) {}
    static void setDrives(const std::string& table)
    {
        ::setenv("PELBURY_DRIVES", table.c_str(), 1);
        dos::reloadDrives();
    }
    void file(const std::string& rel) const { write(rel, "x"); }
};

// Runs the body with the process's working directory at `where`.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& where) : saved_(fs::current_path()) { fs::current_path(where); }
    ~WorkingDirectory() { fs::current_path(saved_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    fs::path saved_;
};

std::string listed(const std::vector<dos::SearchRec>& found)
{
    std::string out;
    for (const auto& r : found) out += (out.empty() ? "" : " ") + r.name;
    return out;
}

std::string table()
{
    std::string out;
    for (const auto& d : dos::drives()) out += std::string(1, d.letter) + "=" + d.root + ";";
    return out;
}

TEST_F(DosPaths, DriveTableFromEnvironment)
{
    const std::string home = std::getenv("HOME");
    struct Case {
        const char* env;   // nullptr: unset
        std::string drives;
    };
    const std::vector<Case> cases = {
        {nullptr, "C=" + home + ";Z=/;"},
        {"", "C=" + home + ";Z=/;"},
        {"C=/home/me;D=/mnt/usb", "C=/home/me;D=/mnt/usb;Z=/;"},
        {"d=/mnt/usb/", "D=/mnt/usb;Z=/;"},              // no C without a table naming it
        {"Z=/srv;C=/x/./y/../z", "C=/x/z;Z=/srv;"},       // Z named: no extra Z
        {";;Q=;1=/x;D;E=/e", "E=/e;Z=/;"},                // malformed entries skipped
    };
    for (const auto& c : cases) {
        if (c.env) ::setenv("PELBURY_DRIVES", c.env, 1);
        else ::unsetenv("PELBURY_DRIVES");
        dos::reloadDrives();
        EXPECT_EQ(table(), c.drives) << (c.env ? c.env : "(unset)");
    }
    EXPECT_FALSE(dos::driveRoot('Q'));
    EXPECT_EQ(dos::driveRoot('e'), "/e");
    // The entries left out are kept as written, for the program to name;
    // empty ones are only separators doubled.
    EXPECT_EQ(dos::ignoredDriveEntries(), (std::vector<std::string>{"Q=", "1=/x", "D"}));
    ::setenv("PELBURY_DRIVES", "C=/home/me;", 1);
    dos::reloadDrives();
    EXPECT_TRUE(dos::ignoredDriveEntries().empty());
}

TEST_F(DosPaths, ExpandFoldsAndFillsIn)
{
    mkdir("proj/sub");
    setDrives("T=" + root() + ";D=/nowhere");
    ASSERT_EQ(dos::changeDirectory("T:\\proj"), dos::Ok);
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"UNIT1.PAS", "T:\\proj\\UNIT1.PAS"},
        {"..\\LIB\\unit2.pas", "T:\\LIB\\unit2.pas"},
        {"..\\..\\..\\X", "T:\\X"},                // never above the root
        {"\\A\\.\\B\\", "T:\\A\\B"},
        {"sub/../Sub//x.pas", "T:\\proj\\Sub\\x.pas"},
        {"t:", "T:\\proj"},
        {"T:NAME", "T:\\proj\\NAME"},
        {"d:", "D:\\"},
        {"d:rel\\..\\..", "D:\\"},
        {"C:\\", "C:\\"},
        {"", "T:\\proj"},
        {"T:\\caf\xc3\xa9\\A/B.PAS", "T:\\caf\xc3\xa9\\A\\B.PAS"},
        // Full paths pass through only when nothing in them needs folding.
        {"T:\\A\\B.PAS", "T:\\A\\B.PAS"},
        {"T:\\A\\..\\B.PAS", "T:\\B.PAS"},
        {"T:\\A\\.\\B.PAS", "T:\\A\\B.PAS"},
        {"T:\\A\\\\B.PAS", "T:\\A\\B.PAS"},
        {"T:\\A\\", "T:\\A"},
        {"t:\\a\\b", "T:\\a\\b"},
        {"T:\\..", "T:\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::expand(c.in), c.out) << c.in;
}

TEST_F(DosPaths, ToHostFindsNamesWithoutRegardToCase)
{
    file("proj/unit1.pas");
    file("proj/Mixed.Dfm");
    file("both/FOO");
    file("both/Foo");
    file("both/foo");
    file("caf\xc3\xa9/x.txt");
    struct Case {
        const char* dos;
        std::string host;
    };
    const std::vector<Case> cases = {
        {"T:\\PROJ\\UNIT1.PAS", host("proj/unit1.pas")},
        {"t:/proj/MIXED.DFM", host("proj/Mixed.Dfm")},
        {"T:\\both\\foo", host("both/foo")},              // an exact name wins
        {"T:\\both\\fOO", host("both/FOO")},              // else the first in name order
        {"T:\\PROJ\\NEW\\FILE.TXT", host("proj/NEW/FILE.TXT")},   // missing parts keep their spelling
        {"T:\\..\\..\\PROJ", host("proj")},
        {"T:\\PROJ/UNIT1.PAS", host("proj/unit1.pas")},   // '/' separates inside a name too
        {"T:\\CAF\xc3\xa9\\X.TXT", host("caf\xc3\xa9/x.txt")},    // only ASCII letters fold
        {"T:\\CAF\xc3\x89\\X.TXT", host("CAF\xc3\x89/X.TXT")},
        {"T:\\", root()},
        {"Q:\\PROJ", ""},                                 // not mapped
    };
    for (const auto& c : cases) EXPECT_EQ(dos::toHost(c.dos), c.host) << c.dos;
    EXPECT_EQ(dos::fileNamePart("T:\\PROJ/UNIT1.PAS"), "UNIT1.PAS");
}

TEST_F(DosPaths, LookupSeesDirectoryChanges)
{
    // Kept current by change notification, and by stat stamps as on network drives.
    for (const bool notification : {true, false}) {
        SCOPED_TRACE(notification ? "notification" : "stamps");
        fs::remove_all(root());
        fs::create_directory(root());
        dos::reloadDrives();
        dos::detail::useChangeNotification(notification);

        file("dir/b.txt");
        EXPECT_EQ(dos::toHost("T:\\DIR\\NEW.TXT"), host("dir/NEW.TXT"));
        EXPECT_EQ(dos::toHost("T:\\DIR\\b.TXT"), host("dir/b.txt"));

        // Right after the listing was read, without waiting for the clock to move.
        file("dir/new.txt");
        EXPECT_EQ(dos::toHost("T:\\DIR\\NEW.TXT"), host("dir/new.txt"));
        file("dir/B.txt");   // sorts before b.txt
        EXPECT_EQ(dos::toHost("T:\\DIR\\b.TXT"), host("dir/B.txt"));
        EXPECT_EQ(listed(dos::findAll("T:\\DIR\\*.TXT", 0)), "B.txt b.txt new.txt");
        fs::remove(host("dir/B.txt"));
        EXPECT_EQ(dos::toHost("T:\\DIR\\b.TXT"), host("dir/b.txt"));

        // The directory replaced by another of the same name.
        fs::rename(host("dir"), host("old"));
        file("dir/Other.txt");
        EXPECT_EQ(dos::toHost("T:\\DIR\\OTHER.TXT"), host("dir/Other.txt"));
        EXPECT_EQ(dos::toHost("T:\\DIR\\NEW.TXT"), host("dir/NEW.TXT"));

        // A link pointed elsewhere.
        file("a/file.txt");
        file("b/File.TXT");
        fs::create_directory_symlink("a", host("link"));
        EXPECT_EQ(dos::toHost("T:\\LINK\\FILE.TXT"), host("link/file.txt"));
        fs::remove(host("link"));
        fs::create_directory_symlink("b", host("link"));
        EXPECT_EQ(dos::toHost("T:\\LINK\\FILE.TXT"), host("link/File.TXT"));
        EXPECT_EQ(listed(dos::findAll("T:\\LINK\\*.*", 0)), "File.TXT");

        // The same through names spelled as on the host, whose directories
        // were never listed.
        file("p/q/one/file.txt");
        file("p/q/two/FILE.txt");
        fs::create_directory_symlink("one", host("p/q/link"));
        EXPECT_EQ(dos::toHost("T:\\p\\q\\link\\FILE.TXT"), host("p/q/link/file.txt"));
        fs::remove(host("p/q/link"));
        fs::create_directory_symlink("two", host("p/q/link"));
        EXPECT_EQ(dos::toHost("T:\\p\\q\\link\\FILE.TXT"), host("p/q/link/FILE.txt"));
    }
}

// Directories resolved lately stand for the paths that follow, until an
// entry appears that a path would now resolve through instead.
TEST_F(DosPaths, ResolvedDirectoriesGiveWayToABetterMatch)
{
    file("sub/a.txt");
    EXPECT_EQ(dos::toHost("T:\\SUB\\A.TXT"), host("sub/a.txt"));
    file("unrelated.txt");   // a name new to the drive's root
    file("sub/b.txt");
    EXPECT_EQ(dos::toHost("T:\\SUB\\B.TXT"), host("sub/b.txt"));
    file("SUB/a.txt");       // the exact spelling now exists
    EXPECT_EQ(dos::toHost("T:\\SUB\\A.TXT"), host("SUB/a.txt"));
    fs::remove_all(host("SUB"));
    EXPECT_EQ(dos::toHost("T:\\SUB\\A.TXT"), host("sub/a.txt"));
}

// A batch of lookups takes the directories as they were at its start, until
// it is told to look again or ends.
TEST_F(DosPaths, ReadBatchSeesChangesOnRecheckAndAfterwards)
{
    file("dir/b.txt");
    EXPECT_EQ(dos::toHost("T:\\DIR\\NEW.TXT"), host("dir/NEW.TXT"));
    {
        dos::ReadBatch batch;
        EXPECT_EQ(dos::toHost("T:\\DIR\\B.TXT"), host("dir/b.txt"));
        file("dir/new.txt");
        EXPECT_EQ(dos::toHost("T:\\DIR\\NEW.TXT"), host("dir/NEW.TXT"));
        batch.recheck();
        EXPECT_EQ(dos::toHost("T:\\DIR\\NEW.TXT"), host("dir/new.txt"));
        fs::remove(host("dir/new.txt"));
    }
    EXPECT_FALSE(dos::fileExists("T:\\DIR\\NEW.TXT"));
    // Also in directories never listed, and in another letter case.
    file("never/listed.txt");
    file("never/SAME");
    const std::vector<std::string_view> paths = {"T:\\DIR\\B.TXT",         "T:\\DIR\\NEW.TXT", "T:\\DIR",
                                                 "T:\\NEVER\\LISTED.TXT", "T:\\never\\SAME", "T:\\NEVER\\NONE"};
    EXPECT_EQ(dos::firstMatchSizes(paths),
              (std::vector<std::int64_t>{1, -1, 0, 1, 1, -1}));
}

// A list of paths looked at once answers as each looked at alone: every kind
// of entry, in directories listed or not, long enough to use several threads;
// once with the directories listed, once with none.
TEST_F(DosPaths, ListsLookedAtOnceAnswerAsEachAlone)
{
    file("plain/a.txt");
    file("plain/Mixed.Txt");
    file("plain/.hidden");
    fs::create_directory(host("plain/sub.txt"));
    fs::create_symlink("a.txt", host("plain/link.txt"));
    fs::create_symlink("none.txt", host("plain/dangling.txt"));
    fs::create_symlink("sub.txt", host("plain/dirlink.txt"));
    fs::create_symlink("loop.txt", host("plain/loop.txt"));
    ASSERT_EQ(::mkfifo(host("plain/fifo.txt").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, bool>> kinds = {
        {"A.TXT", true},       {"MIXED.TXT", true},     {"mixed.txt", true},   {".HIDDEN", false},
        {"SUB.TXT", false},    {"LINK.TXT", true},      {"DANGLING.TXT", false}, {"DIRLINK.TXT", false},
        {"LOOP.TXT", false},   {"FIFO.TXT", false},     {"NONE.TXT", false},   {"A.TXT\\B", false},
    };
    for (int i = 0; i < 300; ++i) file("many/f" + std::to_string(i) + (i % 2 ? ".pas" : ".PAS"));
    std::vector<std::string> paths;
    std::vector<char> expected;
    for (int round = 0; round < 2; ++round)
        for (const auto& [name, found] : kinds) {
            for (const char* dir : {"PLAIN", "plain", "NOWHERE"}) {
                paths.push_back(std::string("T:\\") + dir + "\\" + name);
                expected.push_back(found && std::string(dir) != "NOWHERE");
            }
            paths.push_back("Q:\\PLAIN\\" + name);   // no such drive
            expected.push_back(0);
        }
    for (int i = 0; i < 700; ++i) {
        paths.push_back("T:\\MANY\\F" + std::to_string(i) + ".PAS");
        expected.push_back(i < 300);
    }
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "directories listed" : "nothing listed");
        if (listed) {
            for (const auto& p : paths) (void)dos::fileExists(p);
        } else {
            dos::detail::forgetListings();
        }
        EXPECT_EQ(dos::filesExist(paths), expected);
        const std::vector<dos::HostFile> files = dos::hostFiles(paths);
        const std::vector<std::int64_t> sizes =
            dos::firstMatchSizes(std::vector<std::string_view>(paths.begin(), paths.end()));
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(sizes[i], dos::fileSize(paths[i])) << paths[i];
            const std::string host = dos::toHost(paths[i]);
            std::error_code ec;
            EXPECT_EQ(files[i].host, host) << paths[i];
            EXPECT_EQ(files[i].size, dos::fileSize(paths[i])) << paths[i];
            EXPECT_EQ(files[i].regular, !host.empty() && fs::is_regular_file(host, ec)) << paths[i];
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(dos::fileExists(paths[i]), bool(expected[i])) << paths[i];
}

// Entry types come from the listing, and paths in a row share their
// directory; both must follow an entry replaced by one of another kind.
TEST_F(DosPaths, ListedTypesFollowReplacedEntries)
{
    for (const bool notification : {true, false}) {
        SCOPED_TRACE(notification ? "notification" : "stamps");
        fs::remove_all(root());
        fs::create_directory(root());
        dos::reloadDrives();
        dos::detail::useChangeNotification(notification);

        file("proj/unit1.pas");
        file("proj/unit2.pas");
        file("proj/.hidden");
        EXPECT_TRUE(dos::fileExists("T:\\PROJ\\UNIT1.PAS"));
        EXPECT_TRUE(dos::fileExists("T:\\PROJ\\UNIT2.PAS"));
        EXPECT_FALSE(dos::fileExists("T:\\PROJ\\.HIDDEN"));
        EXPECT_EQ(dos::fileSize("T:\\PROJ\\UNIT1.PAS"), 1);

        // A file replaced by a directory of the same name, and back.
        fs::remove(host("proj/unit1.pas"));
        fs::create_directory(host("proj/unit1.pas"));
        EXPECT_FALSE(dos::fileExists("T:\\PROJ\\UNIT1.PAS"));
        EXPECT_TRUE(dos::directoryExists("T:\\PROJ\\UNIT1.PAS"));
        EXPECT_EQ(dos::fileSize("T:\\PROJ\\UNIT1.PAS"), 0);
        fs::remove(host("proj/unit1.pas"));
        std::ofstream(host("proj/unit1.pas")) << "again";
        EXPECT_TRUE(dos::fileExists("T:\\PROJ\\UNIT1.PAS"));
        EXPECT_EQ(dos::fileSize("T:\\PROJ\\UNIT1.PAS"), 5);

        // Renamed over by a link to a directory, then by a plain file.
        fs::create_directory(host("target"));
        fs::create_directory_symlink("../target", host("proj/tmp"));
        fs::rename(host("proj/tmp"), host("proj/unit2.pas"));
        EXPECT_FALSE(dos::fileExists("T:\\PROJ\\UNIT2.PAS"));
        std::ofstream(host("proj/tmp")) << "xy";
        fs::rename(host("proj/tmp"), host("proj/unit2.pas"));
        EXPECT_TRUE(dos::fileExists("T:\\PROJ\\UNIT2.PAS"));
        EXPECT_EQ(dos::fileSize("T:\\PROJ\\UNIT2.PAS"), 2);

        // The shared directory itself renamed away and replaced.
        fs::rename(host("proj"), host("old"));
        file("PROJ/Unit3.pas");
        EXPECT_FALSE(dos::fileExists("T:\\PROJ\\UNIT1.PAS"));
        EXPECT_EQ(dos::fileSize("T:\\PROJ\\UNIT1.PAS"), -1);
        EXPECT_EQ(dos::toHost("T:\\PROJ\\UNIT3.PAS"), host("PROJ/Unit3.pas"));
        EXPECT_TRUE(dos::fileExists("T:\\PROJ\\UNIT3.PAS"));
    }
}

// Directories found under their exact names are known without a stat
// afterwards; a change behind the program's back still shows at once.
TEST_F(DosPaths, ExactDirectoriesSeeChanges)
{
    for (const bool notification : {true, false}) {
        SCOPED_TRACE(notification ? "notification" : "stamps");
        fs::remove_all(root());
        fs::create_directory(root());
        dos::reloadDrives();
        dos::detail::useChangeNotification(notification);

        file("src/sub/f.txt");
        EXPECT_TRUE(dos::fileExists("T:\\src\\sub\\f.txt"));
        fs::rename(host("src/sub"), host("src/moved"));
        EXPECT_FALSE(dos::directoryExists("T:\\src\\sub"));
        EXPECT_FALSE(dos::fileExists("T:\\src\\sub\\f.txt"));
        EXPECT_TRUE(dos::fileExists("T:\\src\\moved\\f.txt"));

        std::ofstream(host("src/sub")) << "now a file";
        EXPECT_TRUE(dos::fileExists("T:\\src\\sub"));

        fs::remove_all(host("src"));
        EXPECT_FALSE(dos::fileExists("T:\\src\\moved\\f.txt"));
        file("SRC/Moved/f.txt");
        EXPECT_EQ(dos::toHost("T:\\src\\moved\\f.txt"), host("SRC/Moved/f.txt"));
    }
}

TEST_F(DosPaths, SymlinkCyclesEnd)
{
    fs::create_symlink("b", host("a"));
    fs::create_symlink("a", host("b"));
    fs::create_directory_symlink(".", host("self"));
    EXPECT_EQ(dos::toHost("T:\\A\\X\\Y"), host("a/X/Y"));
    EXPECT_FALSE(dos::stat("T:\\A"));
    EXPECT_TRUE(dos::findAll("T:\\A\\*.*", dos::faAnyFile).empty());
    EXPECT_EQ(dos::toHost("T:\\SELF\\SELF\\SELF"), host("self/self/self"));
    EXPECT_TRUE(dos::directoryExists("T:\\SELF\\SELF"));
}

TEST_F(DosPaths, FromHostTakesTheLongestRoot)
{
    mkdir("Sub/Deep");
    setDrives("C=" + root() + ";D=" + host("Sub"));
    struct Case {
        std::string host;
        const char* dos;
    };
    const std::vector<Case> cases = {
        {host("Sub/Deep/File.Txt"), "D:\\Deep\\File.Txt"},
        {host("Sub"), "D:\\"},
        {host("Subway/x"), "C:\\Subway\\x"},
        {host("Sub/../Other"), "C:\\Other"},
        {root(), "C:\\"},
        {"/", "Z:\\"},
        {"/usr//lib/", "Z:\\usr\\lib"},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::fromHost(c.host), c.dos) << c.host;
    // Spelling a path as the host does keeps the drive it was named on.
    EXPECT_EQ(dos::spelledPath("c:\\sub\\DEEP\\new.txt"), "C:\\Sub\\Deep\\new.txt");
    EXPECT_EQ(dos::spelledPath("d:\\deep"), "D:\\Deep");

    {
        WorkingDirectory here(host("Sub"));
        EXPECT_EQ(dos::fromHost("Deep/a.pas"), "D:\\Deep\\a.pas");
        EXPECT_EQ(dos::fromArgument("Deep/a.pas"), "D:\\Deep\\a.pas");
        EXPECT_EQ(dos::fromArgument("c:\\X\\..\\Y"), "C:\\Y");
    }
    setDrives("Z=" + host("Sub"));
    EXPECT_EQ(dos::fromHost("/usr"), "");   // no drive holds it

    // A root reached through a link still maps the physical path.
    fs::create_directory_symlink(host("Sub"), host("link"));
    setDrives("L=" + host("link"));
    EXPECT_EQ(dos::fromHost(host("Sub/Deep")), "L:\\Deep");
}

TEST_F(DosPaths, CurrentDirectoryFollowsTheHost)
{
    mkdir("Proj/Sub");
    file("Proj/file.txt");
    {
        WorkingDirectory here(host("Proj/Sub"));
        setDrives("C=/nowhere;T=" + root());
        EXPECT_EQ(dos::currentDrive(), 'T');
        EXPECT_EQ(dos::currentDirectory(), "T:\\Proj\\Sub");
        EXPECT_EQ(dos::currentDirectory('c'), "C:\\");
        EXPECT_EQ(dos::expand("..\\X"), "T:\\Proj\\X");

        // Outside every drive: the root of C.
        setDrives("C=/nowhere;Z=" + host("elsewhere"));
        EXPECT_EQ(dos::currentDrive(), 'C');
        EXPECT_EQ(dos::currentDirectory(), "C:\\");
    }

    setDrives("C=/nowhere;T=" + root());
    struct Case {
        const char* path;
        int rc;
        char drive;
        const char* dir;
    };
    const Case cases[] = {
        {"T:\\PROJ\\SUB", dos::Ok, 'T', "T:\\Proj\\Sub"},   // stored as the host spells it
        {"..", dos::Ok, 'T', "T:\\Proj"},
        {"T:\\MISSING", dos::PathNotFound, 'T', "T:\\Proj"},
        {"FILE.TXT", dos::PathNotFound, 'T', "T:\\Proj"},
        {"Q:\\", dos::InvalidDrive, 'T', "T:\\Proj"},
        {"C:\\", dos::PathNotFound, 'T', "T:\\Proj"},       // root does not exist
        {"T:\\", dos::Ok, 'T', "T:\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos::changeDirectory(c.path), c.rc) << c.path;
        EXPECT_EQ(dos::currentDrive(), c.drive) << c.path;
        EXPECT_EQ(dos::currentDirectory(), c.dir) << c.path;
    }
}

TEST(DosText, NamePartsAndCase)
{
    struct Case {
        const char* path;
        const char* name;
        const char* dir;
        const char* ext;
    };
    const Case cases[] = {
        {"C:\\PROJ\\UNIT1.PAS", "UNIT1.PAS", "C:\\PROJ\\", ".PAS"},
        {"C:NAME", "NAME", "C:", ""},
        {"A\\B/c.d.e", "c.d.e", "A\\B/", ".e"},
        {"C:\\DIR.X\\FILE", "FILE", "C:\\DIR.X\\", ""},
        {".bashrc", ".bashrc", "", ".bashrc"},
        {"C:\\", "", "C:\\", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos::fileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(dos::directoryPart(c.path), c.dir) << c.path;
        EXPECT_EQ(dos::extensionPart(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(dos::upper("unit1.pas \xc3\xa9"), "UNIT1.PAS \xc3\xa9");
    EXPECT_EQ(dos::lower("ABC\xc3\x89"), "abc\xc3\x89");
    EXPECT_TRUE(dos::equalsNoCase("Unit1.PAS", "uNIT1.pas"));
    EXPECT_FALSE(dos::equalsNoCase("\xc3\xa9", "\xc3\x89"));
    // A table keyed without regard to case finds every spelling, and only those.
    const std::unordered_set<std::string_view, dos::NoCaseHash, dos::NoCaseEqual> names{"C:\\Src\\Unit1.PAS", "\xc3\xa9"};
    EXPECT_TRUE(names.contains("c:\\SRC\\unit1.pas"));
    EXPECT_FALSE(names.contains("C:\\Src\\Unit1.PA"));
    EXPECT_FALSE(names.contains("\xc3\x89"));
    EXPECT_EQ(dos::NoCaseHash{}("Unit1.PAS"), dos::NoCaseHash{}("uNIT1.pas"));
    EXPECT_TRUE(dos::hasDrive("c:"));
    EXPECT_FALSE(dos::hasDrive("1:\\"));
    EXPECT_FALSE(dos::hasDrive("\\\\server"));
}

} // namespace
