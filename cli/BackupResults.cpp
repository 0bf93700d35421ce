#include "cli/BackupResults.h"

#include <string>

namespace cli {
namespace {

std::string plural(std::size_t n, const char* one)
{
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

const char* actionName(backup::Planned::Action action)
{
    switch (action) {
    case backup::Planned::Copy: return "copy";
    case backup::Planned::Replace: return "replace";
    case backup::Planned::AlreadyThere: return "skip";
    case backup::Planned::Pack: return "pack";
    case backup::Planned::MakeArchive:
    case backup::Planned::ReplaceArchive: return "archive";
    }
    return "";
}

std::string plannedJson(const backup::Planned& p)
{
    json::Object o;
    o.text("action", actionName(p.action));
    if (!p.entry.empty()) o.add("entry", EntryJson(p.entry).str());
    if (p.action == backup::Planned::Pack) o.text("member", p.destination);
    else o.add("destination", PathJson(p.destination).str());
    if (p.entry.empty()) o.add("replaces", json::Boolean(p.action == backup::Planned::ReplaceArchive));
    return o.str();
}

} // namespace

std::string PlannedLine(const backup::Planned& p, const OutputOptions& output)
{
    std::string line = std::string(actionName(p.action)) + ":";
    line.resize(11, ' ');
    if (p.entry.empty()) {
        const bool replaces = p.action == backup::Planned::ReplaceArchive;
        return line + output.shown(p.destination) + (replaces ? " (replaces the one there)" : " (new)");
    }
    // A member is a name in the archive, not a path.
    line += output.shown(p.entry) + " -> " + (p.action == backup::Planned::Pack ? p.destination : output.shown(p.destination));
    return p.action == backup::Planned::AlreadyThere ? line + " (already there)" : line;
}

void AddBackupToDocument(Document& document, const BackedUp& run, const backup::BackupOutcome& outcome)
{
    static const char* const endings[] = {"done", "declined", "cancelled", "failed"};
    document.add("destination", PathJson(run.directory).str());
    document.add("zip", json::Boolean(run.zip));
    document.add("dryRun", json::Boolean(run.dryRun));
    document.add("entries", EntriesJson(run.entries).str());
    if (run.dryRun) {
        json::Array planned;
        for (const backup::Planned& p : outcome.planned) planned.add(plannedJson(p));
        document.add("planned", planned.str());
    } else {
        document.add("copied", json::Number(std::int64_t(outcome.copied)));
    }
    json::Array leftAlone, clashes;
    for (const std::string& d : outcome.leftAlone) leftAlone.add(PathJson(d).str());
    for (const backup::NameClash& c : outcome.clashes) {
        json::Array dropped;
        for (std::size_t i = 0; i + 1 < c.entries.size(); ++i) dropped.add(PathJson(c.entries[i]).str());
        clashes.add(json::Object().text("name", c.name).add("kept", PathJson(c.entries.back()).str())
                        .add("dropped", dropped.str()).str());
    }
    document.add("leftAlone", leftAlone.str());
    document.add("clashes", clashes.str());
    document.add("changed", EntriesJson(outcome.changed).str());
    document.add("upToDate", json::Number(std::int64_t(outcome.upToDate)));
    // A dated run's own name, and the older dated backups it removed.
    if (!outcome.dated.empty()) document.add("dated", PathJson(outcome.dated).str());
    json::Array removed;
    for (const std::string& r : outcome.pruning.removed) removed.add(PathJson(r).str());
    document.add("removed", removed.str());
    document.add("ending", json::String(endings[outcome.ending]));
}

std::string PlanSummary(const backup::BackupOutcome& outcome, int status)
{
    std::size_t files = 0;
    bool packs = false;
    for (const backup::Planned& p : outcome.planned) {
        if (p.action == backup::Planned::Copy || p.action == backup::Planned::Replace) ++files;
        if (p.action == backup::Planned::Pack) ++files, packs = true;
    }
    std::string would;
    switch (outcome.ending) {
    case backup::BackupOutcome::Failed: would = "fail"; break;
    case backup::BackupOutcome::Declined:
    case backup::BackupOutcome::Cancelled: would = "be cancelled"; break;
    case backup::BackupOutcome::Done:
        would = (packs ? "pack " : "copy ") + plural(files, "file");
        if (!outcome.leftAlone.empty()) would += " and leave " + std::to_string(outcome.leftAlone.size()) + " alone";
        if (outcome.upToDate > 0) would += ", " + std::to_string(outcome.upToDate) + " up to date";
        break;
    }
    return "Dry run, nothing written: the backup would " + would + " (exit " + std::to_string(status) + ").";
}

} // namespace cli
