// Settings files as other programs leave them: a last line cut off after its
// CR, odd line ends, bytes of every kind; a write changes only its own key.
#include "platform/profile/profile.h"
#include "support/settings_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class HostileIni : public ::testing::Test, protected testsupport::SettingsFile {
protected:
    HostileIni()
    {
        std::filesystem::remove_all(profile::configDirectory());
        std::filesystem::create_directories(profile::configDirectory());
    }
    ~HostileIni() override { std::filesystem::remove_all(profile::configDirectory()); }
};

} // namespace

// The last line's CR once became part of its value, and the value changed
// (lost the CR) as soon as any other key was written.
TEST_F(HostileIni, ALastLineEndingInACarriageReturnKeepsItsValueThroughWrites)
{
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* after;
    } cases[] = {
        {"[Settings]\nDefPath=C:\\PROJ\r", "Delphi", "Run", "[Settings]\nDefPath=C:\\PROJ\r\n\n[Delphi]\nRun=New\n"},
        {"[Settings]\r\nDefPath=C:\\PROJ\r", "Settings", "IncMak",
         "[Settings]\r\nDefPath=C:\\PROJ\r\nIncMak=New\r\n"},
        {"[Settings]\nDefPath=C:\\PROJ\r", "Settings", "DefPath", "[Settings]\nDefPath=New\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        given(c.file);
        profile::IniFile ini("PELBURY.INI");
        EXPECT_EQ(ini.readString("Settings", "DefPath", "?"), "C:\\PROJ");
        ini.writeString(c.section, c.key, "New");
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(ini.readString(c.section, c.key, "?"), "New");
        if (std::string(c.key) != "DefPath") {
            EXPECT_EQ(ini.readString("Settings", "DefPath", "?"), "C:\\PROJ");
        }
    }
}

// A file of binary bytes, NULs and stray CRs included: every key it holds
// reads the same after another key was written, and the bytes of every line
// but the one written are kept.
TEST_F(HostileIni, BinaryBytesSurviveAWriteOfAnotherKey)
{
    std::string file = "\xef\xbb\xbf[S]\nA=\x01\x02\xff\r\n";
    file += std::string("B=nul\0inside\n", 13);
    file += "C=stray\rcr\n[T\n=novalue\n[S]\nA=second\n\x1a\xfe\n";
    given(file);
    profile::IniFile ini("PELBURY.INI");
    const std::string a = ini.readString("S", "A", "?"), b = ini.readString("S", "B", "?"),
                      c = ini.readString("S", "C", "?");
    EXPECT_EQ(a, "\x01\x02\xff");
    EXPECT_EQ(b, std::string("nul\0inside", 10));
    EXPECT_EQ(c, "stray\rcr");
    ini.writeString("S", "D", "new");
    EXPECT_EQ(ini.readString("S", "A", "?"), a);
    EXPECT_EQ(ini.readString("S", "B", "?"), b);
    EXPECT_EQ(ini.readString("S", "C", "?"), c);
    EXPECT_EQ(ini.readString("S", "D", "?"), "new");
    std::string expected = file;
    const std::string after = "C=stray\rcr\n";
    expected.insert(expected.find(after) + after.size(), "D=new\n");
    EXPECT_EQ(stored(), expected);
}
