// The settings record and the reads and writes the windows make of PELBURY.INI.
#include "platform/testing/faults.h"
#include "platform/dos/dos.h"
#include "platform/profile/profile.h"
#include "core/settings/SettingsStore.h"
#include "support/settings_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// SettingsFile supplies given, stored and directory for the text of the file itself, while the
// tests look at the global ProgramSettings for the record. Comparing the two shows where file and
// record may differ.
class SettingsStoreTest : public ::testing::Test, protected testsupport::SettingsFile {
protected:
    void SetUp() override
    {
        // The path must not exist yet, since the first test checks that reading the settings does
        // not create it.
        home_ = testsupport::freshConfigHome("settings");
        // The record is global and outlives a test. Without this reset a value loaded by one test
        // could satisfy the expectations of the next.
        ProgramSettings = TProgramSettings();
    }
    // Faults outlive a test as well. FAIL and ASSERT leave a test early, past its own clearFaults,
    // and the fault still armed would then hit a later test.
    void TearDown() override { dos::clearFaults(); }

    // The callback writes into this fixture, so it must not be kept beyond the test.
    IncludeMark mark() { return [this](bool checked) { mark_ = checked; }; }

    fs::path home_;
    // Empty until the callback runs, so comparing it with false also fails when the callback was
    // never called.
    std::optional<bool> mark_;
};

// Mixes true and false, so that values stored under each other's keys would show. NewProj false is
// stored as Run=Project, and Implode as ZipCompression=-ef.
PreferencesControls someControls()
{
    PreferencesControls c;
    c.DefDir = "C:\\PROJ";
    c.MakFile = true;
    c.ZipMinimized = true;
    c.AlwaysOverwrite = false;
    c.AlwaysZip = true;
    c.Compression = CompressionMethod::Implode;
    c.VBDirectory = "C:\\DELPHI\\BIN\\DELPHI.EXE";
    c.NewProj = false;
    c.VBMinimized = false;
    return c;
}

TEST_F(SettingsStoreTest, NoFileGivesTheDefaultsAndCreatesNothing)
{
    // A newly built record is blank. Defaults such as "New" and "-ei" come in only when the
    // settings are loaded.
    const TProgramSettings before;
    EXPECT_TRUE(before.DefPath.empty() && before.Run.empty() && before.ZipCompression.empty());
    EXPECT_FALSE(before.Minimized || before.ZipMinimized);

    LoadProgramSettings(mark());
    for (const auto& m : ProgramSettings.Masks) EXPECT_EQ(m, "");
    EXPECT_EQ(ProgramSettings.DefPath, "");
    EXPECT_EQ(ProgramSettings.DelphiPath, "");
    EXPECT_EQ(ProgramSettings.Run, "New");
    EXPECT_EQ(ProgramSettings.ZipCompression, "-ei");
    EXPECT_FALSE(ProgramSettings.Minimized);
    EXPECT_FALSE(ProgramSettings.ZipMinimized);
    EXPECT_EQ(mark_, false);

    const DestinationOptions dest = ReadDestinationOptions();
    EXPECT_FALSE(dest.Overwrite || dest.ZipFiles);
    // Set to the opposite of what is expected, so that false below proves that ReadPreferences
    // called the callback too.
    mark_ = true;
    const PreferencesFromFile prefs = ReadPreferences(mark());
    EXPECT_FALSE(prefs.IncMak || prefs.Overwrite || prefs.ZipFiles);
    EXPECT_EQ(prefs.Compression, CompressionMethod::None);
    EXPECT_EQ(mark_, false);
    EXPECT_FALSE(fs::exists(home_));
}

TEST_F(SettingsStoreTest, PreferencesThenMasksWrittenIntoAnEmptyFile)
{
    SavePreferences(someControls(), mark());
    SaveExclusionMasks({".pas", ".BACKUP", "", " x", ".DFM"});
    EXPECT_EQ(stored(),
              "[Settings]\n"
              "DefPath=C:\\PROJ\n"
              "IncMak=1\n"
              "Overwrite=0\n"
              "ZipFiles=1\n"
              "Complete=0\n"
              "KeepFolders=0\n"
              "KeepDates=0\n"
              "DatedBackups=0\n"
              "KeepBackups=0\n"
              "UpdateOnly=0\n"
              "\n"
              "[Zip Options]\n"
              "ZipMinimized=1\n"
              "ZipCompression=-ef\n"
              "\n"
              "[Delphi]\n"
              "DelphiPath=C:\\DELPHI\\BIN\\DELPHI.EXE\n"
              "Run=Project\n"
              "Minimized=0\n"
              "\n"
              "[Masks]\n"
              "Mask1=.pas\n"
              "Mask2=.BAC\n"
              "Mask3=\n"
              "Mask4= x\n"
              "Mask5=.DFM\n");
    EXPECT_EQ(mark_, true);
    EXPECT_EQ(ProgramSettings.Masks[1], ".BAC");
    EXPECT_EQ(ProgramSettings.Masks[3], " x");

    // What was written is what the next start and the dialogs read.
    ProgramSettings = TProgramSettings();
    mark_.reset();
    LoadProgramSettings(mark());
    EXPECT_EQ(mark_, true);
    EXPECT_EQ(ProgramSettings.DefPath, "C:\\PROJ");
    EXPECT_EQ(ProgramSettings.DelphiPath, "C:\\DELPHI\\BIN\\DELPHI.EXE");
    EXPECT_EQ(ProgramSettings.Run, "Project");
    EXPECT_EQ(ProgramSettings.ZipCompression, "-ef");
    EXPECT_TRUE(ProgramSettings.ZipMinimized);
    EXPECT_FALSE(ProgramSettings.Minimized);
    EXPECT_EQ(ProgramSettings.Masks[0], ".pas");
    const PreferencesFromFile prefs = ReadPreferences(mark());
    EXPECT_TRUE(prefs.IncMak);
    EXPECT_FALSE(prefs.Overwrite);
    EXPECT_TRUE(prefs.ZipFiles);
    EXPECT_EQ(prefs.Compression, CompressionMethod::Implode);
    const DestinationOptions dest = ReadDestinationOptions();
    EXPECT_FALSE(dest.Overwrite);
    EXPECT_TRUE(dest.ZipFiles);
}

TEST_F(SettingsStoreTest, LongStoredValuesAreCutInTheRecordButKeptInTheFile)
{
    // Three characters of "C:\" and 197 letters make 200, above the record's limit of 128 and
    // below the file's limit of 255.
    const std::string path200 = "C:\\" + std::string(197, 'D');
    // Run is in lower case and must stay so, and Minimized=$1 must be read as true.
    const std::string file = "[Masks]\nMask1=.BACKUP\n[Settings]\nDefPath=" + path200 +
                             "\n[Delphi]\nRun=new\nMinimized=$1\n";
    given(file);
    LoadProgramSettings(mark());
    EXPECT_EQ(ProgramSettings.Masks[0], ".BAC");
    EXPECT_EQ(ProgramSettings.DefPath, path200.substr(0, 128));
    EXPECT_EQ(ProgramSettings.Run, "new");
    EXPECT_TRUE(ProgramSettings.Minimized);
    // Loading shortens only the copy in the record. The file keeps all 200 characters until a save
    // writes the key.
    EXPECT_EQ(stored(), file);

    // Confirming the dialog as it was opened writes the 128 characters it showed;
    // a longer text typed into the field goes to the file up to 255 characters.
    PreferencesControls c = someControls();
    c.DefDir = ProgramSettings.DefPath;
    // Of these 300 characters the file takes 255 and the record 128, so each limit is seen at work
    // on one value.
    c.VBDirectory = std::string(300, 'V');
    SavePreferences(c, mark());
    const profile::IniFile ini("PELBURY.INI");
    EXPECT_EQ(ini.readString("Settings", "DefPath", ""), path200.substr(0, 128));
    EXPECT_NE(stored().find("DelphiPath=" + std::string(255, 'V') + "\n"), std::string::npos);
    EXPECT_EQ(stored().find(std::string(256, 'V')), std::string::npos);
    EXPECT_EQ(ProgramSettings.DelphiPath, std::string(128, 'V'));
}

TEST_F(SettingsStoreTest, CompressionMethodIsTheExactStoredOption)
{
    // The option is matched with its case: "-EX" selects no method, yet the record keeps the text
    // as stored. A missing key gives the default "-ei", which selects no method either.
    const struct {
        const char* stored;   // nullptr: no key
        CompressionMethod method;
        const char* field;
    } cases[] = {
        {"-ex", CompressionMethod::Maximum, "-ex"}, {"-ef", CompressionMethod::Implode, "-ef"},
        {"-es", CompressionMethod::Shrink, "-es"},  {"-EX", CompressionMethod::None, "-EX"},
        {"-ei", CompressionMethod::None, "-ei"},    {nullptr, CompressionMethod::None, "-ei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no key)");
        given(c.stored ? std::string("[Zip Options]\nZipCompression=") + c.stored + "\n" : "");
        // Would still be there after the call if ReadPreferences left the record alone.
        ProgramSettings.ZipCompression = "stale";
        EXPECT_EQ(ReadPreferences(mark()).Compression, c.method);
        EXPECT_EQ(ProgramSettings.ZipCompression, c.field);
    }
}

TEST_F(SettingsStoreTest, NoMethodSelectedLeavesTheStoredOptionAlone)
{
    // The blanks around "=" mark this line as the original: a save that wrote the key again could
    // lose them.
    given("[Zip Options]\nZipCompression = -ei\n");
    LoadProgramSettings(mark());
    PreferencesControls c = someControls();
    c.Compression = ReadPreferences(mark()).Compression;
    // With any other method the save would rightly write the key, and the checks below would mean
    // nothing.
    ASSERT_EQ(c.Compression, CompressionMethod::None);
    SavePreferences(c, mark());
    EXPECT_EQ(ProgramSettings.ZipCompression, "-ei");
    // A search backwards from position 0 can match only at the start, so this tests a prefix.
    // ZipMinimized joins the section already there, and [Settings] follows as a new one.
    EXPECT_EQ(stored().rfind("[Zip Options]\nZipCompression = -ei\nZipMinimized=1\n\n[Settings]\n", 0), 0u)
        << stored();
    EXPECT_EQ(stored().find("ZipCompression", stored().find("ZipCompression") + 1), std::string::npos);
}

TEST_F(SettingsStoreTest, RefusedWriteInPreferencesKeepsTheKeysBeforeIt)
{
    // The Include .DPR File mark is set between the "IncMak" and "ZipMinimized"
    // writes: the file refuses from there on.
    const IncludeMark markThenFail = [this](bool checked) {
        mark_ = checked;
        // Armed from inside SavePreferences, so the writes before the mark succeed and the next
        // one fails.
        dos::injectWriteFault(1, dos::DiskFull);
    };
    try {
        SavePreferences(someControls(), markThenFail);
        FAIL() << "the save was not refused";
    } catch (const profile::EIniFileException& e) {
        EXPECT_STREQ(e.what(), "Unable to write to PELBURY.INI");
    }
    dos::clearFaults();
    // Overwrite stands right after IncMak in a complete file but is absent here: it is written
    // only after the mark.
    EXPECT_EQ(stored(), "[Settings]\nDefPath=C:\\PROJ\nIncMak=1\n");
    // A single entry in the directory shows that the refused write left no second file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory()), fs::directory_iterator()), 1);
    EXPECT_EQ(mark_, true);
    EXPECT_EQ(ProgramSettings.DefPath, "C:\\PROJ");
    // The record already has the new Delphi path although its key never reached the file. After a
    // refused save the two can differ, while the fields checked below keep their old values.
    EXPECT_EQ(ProgramSettings.DelphiPath, "C:\\DELPHI\\BIN\\DELPHI.EXE");
    EXPECT_FALSE(ProgramSettings.ZipMinimized);
    EXPECT_EQ(ProgramSettings.Run, "");
}

} // namespace
