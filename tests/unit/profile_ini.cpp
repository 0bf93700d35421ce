// INI files: where they live, how values are read, and how writes change the
// file (only the lines they must, atomically).
#include "platform/testing/faults.h"
#include "platform/dos/dos.h"
#include "platform/profile/profile.h"
#include "support/settings_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using profile::EIniFileException;
using profile::IniFile;

namespace {

// Binary mode keeps carriage returns, so tests can compare exact bytes. A file that cannot be
// opened reads as an empty string.
std::string readHost(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeHost(const fs::path& p, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller goes on. Existing content is replaced.
    std::ofstream(p, std::ios::binary) << text;
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Listing the whole directory also reveals a leftover temporary file whatever its name.
std::vector<std::string> entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own, not yet existing configuration home.
class IniFileTest : public ::testing::Test, protected testsupport::SettingsFile {
protected:
    // The name passed here is the file that `given` fills and `stored` reads back.
    IniFileTest() : SettingsFile("TEST.INI") {}
    void SetUp() override
    {
        home_ = testsupport::freshConfigHome("profile");
        // The path is only computed. The directory stays absent until a test or a write makes it,
        // which the tests on creation rely on.
        dir_ = home_ / "pelbury";
    }
    // A fault still armed when a test ends early would otherwise strike in a later test.
    void TearDown() override { dos::clearFaults(); }

    fs::path home_;
    fs::path dir_;
};

TEST_F(IniFileTest, NewSectionsGoAtTheEndAndNewKeysAtTheEndOfTheirSection)
{
    IniFile ini("TEST.INI");
    ini.writeString("Alpha", "One", "1");
    ini.writeString("Beta", "Two", "2");
    // `alpha` finds the section written as `Alpha`, so Three lands under One although Beta already
    // follows it in the file.
    ini.writeString("alpha", "Three", "3");
    ini.writeBool("Beta", "Flag", true);
    ini.writeBool("Beta", "Off", false);
    // A value cannot span lines in this format, so the text is cut at the line feed and `second
    // line` is not stored.
    ini.writeString("Gamma", "Text", "first line\nsecond line");
    // A blank line is put before each new section except the one that starts the file. Flags are
    // stored as 1 and 0, and a new file gets plain line feeds.
    EXPECT_EQ(stored(),
              "[Alpha]\nOne=1\nThree=3\n"
              "\n[Beta]\nTwo=2\nFlag=1\nOff=0\n"
              "\n[Gamma]\nText=first line\n");
}

TEST_F(IniFileTest, WritesKeepEveryOtherByteOfTheFile)
{
    // The text mixes what a rewrite could easily lose: comments, a key before any section, a line
    // without an equals sign, blanks around `=`, CR LF endings and a last line with no ending.
    given("; settings\r\n"
          "stray=before any section\r\n"
          "[Settings]\r\n"
          "DefPath = C:\\OLD  \r\n"
          "Empty=\r\n"
          "\r\n"
          "; about Delphi\r\n"
          "[Delphi]\r\n"
          "Run=New\r\n"
          "not a key line\r\n"
          "\r\n"
          "[Other]\r\n"
          "x=1");
    IniFile ini("TEST.INI");
    // Just the value is replaced: the stored spelling `DefPath = ` stays, and the two blanks after
    // the old value go with it.
    ini.writeString("SETTINGS", "defpath", "C:\\NEW");
    ini.writeString("Settings", "Empty", "filled");
    // The new key goes right after the last entry of its section, ahead of the blank line and the
    // comment that introduces [Delphi].
    ini.writeString("Settings", "Added", "a");
    // `x=1` has no line ending, so one must be added first or the two entries would run together
    // as `x=1y=2`.
    ini.writeString("Other", "y", "2");
    // The added section follows the file's own CR LF endings, including its separating blank line.
    ini.writeString("New", "z", "3");
    EXPECT_EQ(stored(),
              "; settings\r\n"
              "stray=before any section\r\n"
              "[Settings]\r\n"
              "DefPath = C:\\NEW\r\n"
              "Empty=filled\r\n"
              "Added=a\r\n"
              "\r\n"
              "; about Delphi\r\n"
              "[Delphi]\r\n"
              "Run=New\r\n"
              "not a key line\r\n"
              "\r\n"
              "[Other]\r\n"
              "x=1\r\n"
              "y=2\r\n"
              "\r\n"
              "[New]\r\n"
              "z=3\r\n");
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseAndBlanksAroundThemDoNotCount)
{
    // The file starts with a UTF-8 byte order mark, which must not hide the first section header.
    // The blanks inside the brackets and the tab before `=` must not count either.
    given("\xEF\xBB\xBF[ zip options ]\nZIPCOMPRESSION\t=  -ex  \n[Zip Options]\nZipMinimized=1\n");
    const IniFile ini("TEST.INI");
    EXPECT_EQ(ini.readString("Zip Options", "ZipCompression", "-ei"), "-ex");
    // The first section of a name is the one read, as it is the one written.
    EXPECT_FALSE(ini.readBool("Zip Options", "ZipMinimized", false));
    // The write changes the first of the two sections and keeps the mark, the tab and the blanks
    // before the value. `-ex` and its trailing blanks become `-es`.
    IniFile("TEST.INI").writeString("ZIP OPTIONS", "zipcompression", "-es");
    EXPECT_EQ(stored(), "\xEF\xBB\xBF[ zip options ]\nZIPCOMPRESSION\t=  -es\n[Zip Options]\nZipMinimized=1\n");
}

TEST_F(IniFileTest, AbsentValuesReadAsTheDefaultAndLongOnesAreCut)
{
    // At 300 characters the value is longer than the 255 that readString returns, so the cut
    // shows.
    const std::string longValue(300, 'v');
    given("[S]\nLong=" + longValue + "\nBlank=\n[Empty]\n");
    IniFile ini("TEST.INI");
    EXPECT_EQ(ini.readString("S", "Long", ""), longValue.substr(0, 255));
    // A key with nothing after `=` is present and reads as empty. The default is for a key,
    // section or file that is absent.
    EXPECT_EQ(ini.readString("S", "Blank", "dflt"), "");
    EXPECT_EQ(ini.readString("S", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.readString("Empty", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.readString("NoSuchSection", "Long", "dflt"), "dflt");
    EXPECT_EQ(IniFile("OTHER.INI").readString("S", "Long", "dflt"), "dflt");
    // The file keeps the whole value; a write stores what it is given.
    ini.writeString("S", "Other", longValue);
    EXPECT_NE(stored().find("Long=" + longValue + "\n"), std::string::npos);
    EXPECT_NE(stored().find("Other=" + longValue + "\n"), std::string::npos);
}

TEST_F(IniFileTest, FlagsAreWholeNumbers)
{
    // Default marks a value that is not a whole number, for which readBool must return whatever
    // default the caller passed.
    enum Reads { False, True, Default };
    const struct {
        const char* value;
        Reads reads;
    } cases[] = {
        {"1", True},      {"0", False},     {"2", True},      {"-1", True},      {"+0", False},
        {"0x10", True},   {"0X0", False},   {"$1F", True},    {"$0", False},     {" 7 ", True},
        {"yes", Default}, {"true", Default}, {"", Default},   {"1x", Default},   {"0x", Default},
        {"$", Default},   {"-", Default},   {"1 2", Default}, {"$G", Default},   {"99999999999", Default},
    };
    std::string text = "[F]\n";
    // All values share one section under the keys K0, K1 and so on, so the index ties each line to
    // its case.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "K" + std::to_string(i) + "=" + cases[i].value + "\n";
    given(text);
    const IniFile ini("TEST.INI");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "K" + std::to_string(i);
        SCOPED_TRACE(std::string("value \"") + cases[i].value + "\"");
        // Reading with both defaults tells the three outcomes apart: True gives true twice, False
        // gives false twice, and Default gives false, then true.
        EXPECT_EQ(ini.readBool("F", key, false), cases[i].reads == True);
        EXPECT_EQ(ini.readBool("F", key, true), cases[i].reads != False);
    }
    EXPECT_TRUE(ini.readBool("F", "Missing", true));
}

TEST_F(IniFileTest, ReadingCreatesNothing)
{
    const IniFile ini("TEST.INI");
    EXPECT_EQ(ini.readString("S", "K", "d"), "d");
    EXPECT_TRUE(ini.readBool("S", "K", true));
    // Even the configuration home is still absent, so neither opening an IniFile nor reading from
    // it makes directories.
    EXPECT_FALSE(fs::exists(home_));
}

TEST_F(IniFileTest, FirstWriteMakesTheConfigurationDirectory)
{
    EXPECT_EQ(profile::configDirectory(), dir_.string());
    IniFile("TEST.INI").writeString("S", "K", "v");
    EXPECT_EQ(stored(), "[S]\nK=v\n");
    // One entry in the directory means the write left no temporary file beside the result.
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"TEST.INI"});
}

TEST_F(IniFileTest, ANameWithADirectoryIsUsedAsGiven)
{
    fs::create_directories(home_ / "elsewhere");
    const fs::path file = home_ / "elsewhere" / "given.ini";
    IniFile(file.string()).writeString("S", "K", "v");
    EXPECT_EQ(readHost(file), "[S]\nK=v\n");
    // The configuration directory was not made on the side, so a name with a directory bypasses it
    // entirely.
    EXPECT_FALSE(fs::exists(dir_));
    EXPECT_EQ(IniFile(file.string()).readString("s", "k", ""), "v");
}

TEST(IniFileLocation, ConfigurationHomeFallsBackToDotConfig)
{
    // The values are copied into strings because the pointers from getenv may no longer hold after
    // the setenv calls below.
    const std::string savedXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string savedHome = std::getenv("HOME");
    setenv("HOME", "/home/someone", 1);
    const struct {
        const char* xdg;   // nullptr: unset
        const char* dir;
    } cases[] = {
        {nullptr, "/home/someone/.config/pelbury"},
        {"", "/home/someone/.config/pelbury"},
        {"relative/dir", "/home/someone/.config/pelbury"},
        {"/cfg/", "/cfg/pelbury"},
    };
    for (const auto& c : cases) {
        if (c.xdg) setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(profile::configDirectory(), c.dir) << (c.xdg ? c.xdg : "(unset)");
    }
    setenv("HOME", savedHome.c_str(), 1);
    // A variable that was unset comes back as an empty one, which configDirectory treats alike, as
    // the first two cases show.
    setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

TEST_F(IniFileTest, RefusedWriteLeavesTheOldFileAndNoTemporary)
{
    const std::string old = "[Settings]\r\nDefPath=C:\\KEEP\r\n";
    // Writing through std::ofstream does not make directories, so the test has to make this one
    // before it places the old file.
    fs::create_directories(dir_);
    writeHost(dir_ / "PELBURY.INI", old);
    IniFile ini("PELBURY.INI");
    // Armed after the old file is in place and just before the call, so the fault hits the writing
    // done by writeString.
    dos::injectWriteFault(1, dos::DiskFull);
    try {
        ini.writeString("Settings", "DefPath", "C:\\LOST");
        FAIL() << "the write was not refused";
    } catch (const EIniFileException& e) {
        // The message gives the name as the caller passed it, without the directory.
        EXPECT_STREQ(e.what(), "Unable to write to PELBURY.INI");
    }
    EXPECT_EQ(readHost(dir_ / "PELBURY.INI"), old);
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"PELBURY.INI"});
}

TEST_F(IniFileTest, AFileThatCannotBeReadReadsAsDefaultsAndIsNotOverwritten)
{
    const std::string old = "[S]\nK=stored\n";
    given(old);
    IniFile ini("TEST.INI");
    // The fault is armed separately for the read and for the write below, since each of the two
    // calls must meet its own failure.
    dos::injectReadFault(1, dos::ReadFault);
    EXPECT_EQ(ini.readString("S", "K", "d"), "d");
    dos::injectReadFault(1, dos::ReadFault);
    // A write first reads the file to keep its other lines. If it carried on after a failed read,
    // it would replace the stored K with a file holding nothing but the new key.
    EXPECT_THROW(ini.writeString("S", "Other", "v"), EIniFileException);
    EXPECT_EQ(stored(), old);
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"TEST.INI"});
}

TEST_F(IniFileTest, DirectoryThatCannotBeMadeRefusesTheWrite)
{
    fs::create_directories(home_);
    // A regular file under the directory's name makes creating the directory fail, which must
    // surface as the same write error as a full disk.
    writeHost(dir_, "a file where the directory should be");
    try {
        IniFile("PELBURY.INI").writeString("S", "K", "v");
        FAIL() << "the write was not refused";
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), "Unable to write to PELBURY.INI");
    }
    EXPECT_EQ(entries(home_), std::vector<std::string>{"pelbury"});
    // The obstacle must still be a file: the failed write may not clear it away to make room.
    EXPECT_TRUE(fs::is_regular_file(dir_));
}

} // namespace
