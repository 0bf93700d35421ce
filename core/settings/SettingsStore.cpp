#include "core/settings/SettingsStore.h"

#include "platform/profile/profile.h"
#include "resources/strings.h"

#include <string_view>

TProgramSettings ProgramSettings;

namespace {

constexpr int kSettingsFileName = 1002;   // "PELBURY.INI"

constexpr std::string_view kMasks = "Masks";
constexpr std::string_view kSettings = "Settings";
constexpr std::string_view kZipOptions = "Zip Options";
constexpr std::string_view kDelphi = "Delphi";

// The archiver's own default, which the preferences dialog never writes.
constexpr std::string_view kDefaultCompression = "-ei";

profile::IniFile openSettingsFile()
{
    return profile::IniFile(LoadStr(kSettingsFileName));
}

std::string maskKey(int n)
{
    return "Mask" + std::to_string(n);
}

CompressionMethod methodOf(std::string_view option)
{
    if (option == "-ex") return CompressionMethod::Maximum;
    if (option == "-ef") return CompressionMethod::Implode;
    if (option == "-es") return CompressionMethod::Shrink;
    return CompressionMethod::None;
}

} // namespace

void LoadProgramSettings(const IncludeMark& markInclude)
{
    const profile::IniFile ini = openSettingsFile();
    for (int n = 1; n <= 5; ++n)
        ProgramSettings.Masks[std::size_t(n - 1)] = ini.readString(kMasks, maskKey(n), "");
    ProgramSettings.DefPath = ini.readString(kSettings, "DefPath", "");
    markInclude(ini.readBool(kSettings, "IncMak", false));
    ProgramSettings.ZipCompression = ini.readString(kZipOptions, "ZipCompression", kDefaultCompression);
    ProgramSettings.DelphiPath = ini.readString(kDelphi, "DelphiPath", "");
    ProgramSettings.Run = ini.readString(kDelphi, "Run", "New");
    ProgramSettings.ZipMinimized = ini.readBool(kZipOptions, "ZipMinimized", false);
    ProgramSettings.Minimized = ini.readBool(kDelphi, "Minimized", false);
    ProgramSettings.Complete = ini.readBool(kSettings, "Complete", false);
    ProgramSettings.KeepFolders = ini.readBool(kSettings, "KeepFolders", false);
    ProgramSettings.KeepDates = ini.readBool(kSettings, "KeepDates", false);
    ProgramSettings.DatedBackups = ini.readBool(kSettings, "DatedBackups", false);
    ProgramSettings.KeepBackups = KeepBackupsOf(ini.readString(kSettings, "KeepBackups", "0"));
    ProgramSettings.UpdateOnly = ini.readBool(kSettings, "UpdateOnly", false);
}

unsigned KeepBackupsOf(std::string_view stored)
{
    unsigned n = 0;
    if (stored.empty() || stored.size() > 6) return 0;
    for (const char c : stored) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + unsigned(c - '0');
    }
    return n;
}

PreferencesFromFile ReadPreferences(const IncludeMark& markInclude)
{
    const profile::IniFile ini = openSettingsFile();
    PreferencesFromFile result;
    result.IncMak = ini.readBool(kSettings, "IncMak", false);
    markInclude(result.IncMak);
    result.Overwrite = ini.readBool(kSettings, "Overwrite", false);
    result.ZipFiles = ini.readBool(kSettings, "ZipFiles", false);
    ProgramSettings.ZipCompression = ini.readString(kZipOptions, "ZipCompression", kDefaultCompression);
    result.Compression = methodOf(ProgramSettings.ZipCompression.str());
    return result;
}

void SavePreferences(const PreferencesControls& c, const IncludeMark& markInclude)
{
    ProgramSettings.DefPath = c.DefDir;
    ProgramSettings.DelphiPath = c.VBDirectory;

    profile::IniFile ini = openSettingsFile();
    ini.writeString(kSettings, "DefPath", cut(c.DefDir, profile::kMaxValueLength));
    ini.writeBool(kSettings, "IncMak", c.MakFile);
    markInclude(c.MakFile);
    ini.writeBool(kZipOptions, "ZipMinimized", c.ZipMinimized);
    ProgramSettings.ZipMinimized = c.ZipMinimized;
    ini.writeBool(kSettings, "Overwrite", c.AlwaysOverwrite);
    ini.writeBool(kSettings, "ZipFiles", c.AlwaysZip);
    const char* option = nullptr;
    switch (c.Compression) {
    case CompressionMethod::Maximum: option = "-ex"; break;
    case CompressionMethod::Implode: option = "-ef"; break;
    case CompressionMethod::Shrink: option = "-es"; break;
    case CompressionMethod::None: break;
    }
    if (option) {
        ProgramSettings.ZipCompression = option;
        ini.writeString(kZipOptions, "ZipCompression", option);
    }
    ini.writeString(kDelphi, "DelphiPath", cut(c.VBDirectory, profile::kMaxValueLength));
    ProgramSettings.Run = c.NewProj ? "New" : "Project";
    ini.writeString(kDelphi, "Run", ProgramSettings.Run.str());
    ProgramSettings.Minimized = c.VBMinimized;
    ini.writeBool(kDelphi, "Minimized", c.VBMinimized);
    ProgramSettings.Complete = c.Complete;
    ini.writeBool(kSettings, "Complete", c.Complete);
    ProgramSettings.KeepFolders = c.KeepFolders;
    ini.writeBool(kSettings, "KeepFolders", c.KeepFolders);
    ProgramSettings.KeepDates = c.KeepDates;
    ini.writeBool(kSettings, "KeepDates", c.KeepDates);
    ProgramSettings.DatedBackups = c.DatedBackups;
    ini.writeBool(kSettings, "DatedBackups", c.DatedBackups);
    ProgramSettings.KeepBackups = c.KeepBackups;
    ini.writeString(kSettings, "KeepBackups", std::to_string(c.KeepBackups));
    ProgramSettings.UpdateOnly = c.UpdateOnly;
    ini.writeBool(kSettings, "UpdateOnly", c.UpdateOnly);
}

void SaveExclusionMasks(const std::array<std::string, 5>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) ProgramSettings.Masks[i] = fields[i];
    profile::IniFile ini = openSettingsFile();
    for (int n = 1; n <= 5; ++n)
        ini.writeString(kMasks, maskKey(n), ProgramSettings.Masks[std::size_t(n - 1)].str());
}

DestinationOptions ReadDestinationOptions()
{
    const profile::IniFile ini = openSettingsFile();
    return {ini.readBool(kSettings, "Overwrite", false), ini.readBool(kSettings, "ZipFiles", false)};
}
