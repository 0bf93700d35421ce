// pelbury verify SOURCE --against DIR|ARCHIVE: the backup against the list.
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "core/backup/Generations.h"
#include "core/backup/Verify.h"
#include "core/settings/SettingsStore.h"
#include "platform/dos/dos.h"

#include <iostream>

namespace cli {

int verifyCommand(const std::vector<std::string>& args, const CommandContext&)
{
    std::optional<std::string> source, against;
    std::optional<bool> keepFolders;
    ListToggles toggles;
    OptionTable table("verify");
    table.source(source, "verify takes one project or backup set")
        .value("--against", against, "--against needs a directory or archive")
        .toggle("keep-folders", keepFolders);
    toggles.declare(table);
    table.parse(args);
    if (!source) throw UsageError("verify needs a project file (.DPR) or a backup set (.dbb)");
    if (!against) throw UsageError("verify needs --against DIR or ARCHIVE");

    const ListOptions options = toggles.options();
    const backup::Layout layout{keepFolders.value_or(ProgramSettings.KeepFolders), false};
    const std::string sourcePath = dos::fromArgument(*source);
    const std::string backupPath = dos::expand(dos::fromArgument(*against));
    RequireMappedDrive(sourcePath);
    RequireMappedDrive(backupPath);
    std::vector<backup::Difference> differences;
    std::string taken;
    ReadSource(*source, sourcePath, [&] {
        try {
            const LoadedList loaded = LoadList(sourcePath, options, warnMissing);
            const std::vector<std::string> entries = loaded.entries.items();
            taken = backup::BackupToTake(entries, loaded.projectFile, backupPath);
            if (taken != backupPath) say(std::cerr, "pelbury: verifying the newest dated backup " + taken);
            differences = backup::VerifyBackup(entries, taken, layout);
        } catch (const EStreamError&) {
            throw;   // said as a source that cannot be read
        } catch (const std::exception& e) {
            throw CommandFailed(e.what());   // an archive that cannot be read as one, say
        }
    });
    for (const backup::Difference& d : differences)
        say(std::cout, std::string(d.kind == backup::Difference::Missing   ? "missing:   "
                                   : d.kind == backup::Difference::Damaged ? "damaged:   "
                                                                           : "different: ")
                           + d.entry + " (" + d.copy + ")");
    say(std::cout, backup::VerifySummary(differences, taken));
    return differences.empty() ? Done : Skipped;
}

} // namespace cli
