// pelbury verify SOURCE --against DIR|ARCHIVE: the backup against the list.
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "core/backup/Generations.h"
#include "core/backup/Verify.h"
#include "core/settings/SettingsStore.h"
#include "platform/dos/dos.h"

#include <cctype>
#include <iostream>

namespace cli {
namespace {

// The window's label, as the terminal's lines write it: in lower case.
std::string lineLabel(backup::Difference::Kind kind)
{
    std::string label = backup::DifferenceLabel(kind);
    label[0] = char(std::tolower(static_cast<unsigned char>(label[0])));
    return label;
}

} // namespace

int verifyCommand(const std::vector<std::string>& args, const CommandContext& context)
{
    std::optional<std::string> source, against;
    std::optional<bool> keepFolders;
    ListToggles toggles;
    OutputOptions output;
    OptionTable table("verify", {"verify SOURCE --against DIR|ARCHIVE [OPTION]...",
                                 "Compare every file of SOURCE's list with its copy in a backup directory or\n"
                                 "its member in a ZIP archive (exit 3 when one differs).",
                                 "verify ledger.dpr --against /mnt/usb/ledger/LEDGER.ZIP"});
    table.source(source, "verify takes one project or backup set")
        .value("--against", "DIR|ARCHIVE", against, "--against needs a directory or archive",
               "the backup directory or ZIP archive")
        .toggle("keep-folders", 'k', keepFolders, "the backup holds each file in its folder");
    output.declare(table);
    toggles.declare(table);
    table.parse(args);
    if (!source) throw UsageError("verify needs a project file (.DPR) or a backup set (.dbb)");
    if (!against) throw UsageError("verify needs --against DIR or ARCHIVE");
    if (output.json) context.document->open("verify", *source);

    const ListOptions options = toggles.options();
    const backup::Layout layout{keepFolders.value_or(ProgramSettings.KeepFolders), false};
    const std::string sourcePath = dos::fromArgument(*source);
    const std::string backupPath = dos::expand(dos::fromArgument(*against));
    RequireMappedDrive(sourcePath);
    RequireMappedDrive(backupPath);
    const LoadedList loaded = LoadSource(*source, sourcePath, options, warnMissing);
    const std::vector<std::string> entries = loaded.entries.items();
    std::vector<backup::Difference> differences;
    std::string taken;
    ReadSource(*source, sourcePath, [&] {
        try {
            taken = backup::BackupToTake(entries, loaded.projectFile, backupPath);
            if (taken != backupPath) warn("pelbury: verifying the newest dated backup " + output.shown(taken));
            differences = backup::VerifyBackup(entries, taken, layout);
        } catch (const EStreamError&) {
            throw;   // said as a source that cannot be read
        } catch (const std::exception& e) {
            // An archive that cannot be read as one, say.
            throw CommandFailed(NamedAsTyped(e.what(), backupPath, *against));
        }
    });
    // A copy in a directory is a path; a member of an archive is a name in it.
    const bool directory = dos::directoryExists(taken);
    if (output.json) {
        json::Array found;
        for (const backup::Difference& d : differences) {
            const std::string label = lineLabel(d.kind);
            found.add(json::Object()
                          .text("kind", label.substr(0, label.find(':')))
                          .add("entry", PathJson(d.entry).str())
                          .add("copy", directory ? PathJson(d.copy).str() : json::String(d.copy))
                          .str());
        }
        context.document->add("against", PathJson(taken).str());
        context.document->add("differences", found.str());
        context.document->add("summary", json::String(backup::VerifySummary(differences, taken)));
    } else {
        for (const backup::Difference& d : differences)
            say(std::cout, lineLabel(d.kind) + output.shown(d.entry) + " ("
                               + (directory ? output.shown(d.copy) : d.copy) + ")");
        say(std::cout, backup::VerifySummary(differences, output.shown(taken)));
    }
    return differences.empty() ? Done : Skipped;
}

} // namespace cli
