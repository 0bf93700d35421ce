#include "core/backup/Restore.h"

#include "core/backup/BackupCopies.h"
#include "core/backup/BackupRun.h"
#include "core/backup/Generations.h"
#include "core/backup/StopSignals.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "platform/zip/data.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace backup {
namespace {

// A target that is there already (a directory counts: it cannot be written over).
bool present(const std::string& target)
{
    return dos::stat(target).has_value();
}

std::string withBackslashes(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// A member's DOS-packed local time, in seconds since the epoch.
std::int64_t memberTime(const zipread::Member& m)
{
    std::tm t{};
    t.tm_year = 80 + (m.dosDate >> 9);
    t.tm_mon = ((m.dosDate >> 5) & 15) - 1;
    t.tm_mday = m.dosDate & 31;
    t.tm_hour = m.dosTime >> 11;
    t.tm_min = (m.dosTime >> 5) & 63;
    t.tm_sec = (m.dosTime & 31) * 2;
    t.tm_isdst = -1;
    return std::int64_t(std::mktime(&t));
}

// The folder a target goes into, made as needed.
void makeFolderOf(const std::string& target)
{
    const std::string folder = dos::directoryPart(target);
    if (folder.empty() || dos::directoryExists(folder)) return;
    if (const int rc = dos::makeDirectories(folder); rc != dos::Ok)
        throw EFCreateError("Cannot create folder " + folder + " for " + target + ": " + dos::errorMessage(rc));
}

bool keptInFolders(const OpenArchive& members)
{
    return std::any_of(members.all().begin(), members.all().end(),
                       [](const zipread::Member& m) { return m.name.find('/') != std::string::npos; });
}

} // namespace

bool BackupKeepsFolders(const std::vector<std::string>& entries, const std::string& backup)
{
    if (!dos::directoryExists(backup)) return keptInFolders(OpenArchive(backup));
    const Landings flat(backup, entries, {false, false}), kept(backup, entries, {true, false});
    std::size_t flatFound = 0, keptFound = 0;
    for (const std::string& e : entries) {
        flatFound += flat.there(flat.of(e)) == Landings::File;
        keptFound += kept.there(kept.of(e)) == Landings::File;
    }
    return keptFound > flatFound;
}

struct Restore::Source {
    std::unique_ptr<ArchiveMembers> archive;
    zipread::DataReader reader;
    // Each item's copy: a member of the archive, or a file of the directory.
    std::vector<const zipread::Member*> members;
    std::vector<dos::Located> files;
};

Restore::Restore(RestoreOrder order) : order_(std::move(order)), source_(std::make_unique<Source>())
{
    if (order_.entries.empty() && order_.to.empty())
        throw std::runtime_error("A restore of every file of a backup needs a directory to restore them to");
    if (dos::directoryExists(order_.backup)) planDirectory();
    else if (dos::stat(order_.backup)) planArchive();
    else throw std::runtime_error("There is no backup " + order_.backup);
}

Restore::~Restore() = default;

namespace {

// Where an entry of the list goes: its own place, or below `to` in its
// folder below the folder all entries share.
struct Targets {
    std::string to, common;
    Targets(const std::string& to, const std::vector<std::string>& entries)
        : to(to), common(to.empty() ? std::string() : CommonFolder(entries))
    {
    }
    std::string of(const std::string& entry) const { return to.empty() ? entry : KeptDestination(to, entry, common); }
};

} // namespace

void Restore::planDirectory()
{
    if (order_.entries.empty()) {
        // Every file below the directory, in name order; the manifest of a
        // dated backup is the run's own, not a file of the backup, and a
        // link is nothing a backup wrote.
        const std::string root = dos::locate(order_.backup).host;
        std::set<std::string> files;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
            const std::string rel = std::filesystem::relative(it->path(), root, ec).generic_string();
            if (rel != kManifestName) files.insert(rel);
        }
        if (ec) throw std::runtime_error("Cannot read the backup directory " + order_.backup + ": " + ec.message());
        for (const std::string& rel : files) {
            RestoreItem item{RestoreItem::Absent, AddBackslash(order_.to) + withBackslashes(rel),
                             AddBackslash(order_.backup) + withBackslashes(rel)};
            const dos::Located copy{true, root + "/" + rel, true, true};
            if (!dos::isValidPath(item.target)) item.state = RestoreItem::Refused;
            else if (present(item.target)) item.state = SameBytes(item.target, copy) ? RestoreItem::Same : RestoreItem::Differs;
            items_.push_back(std::move(item));
            source_->files.push_back(copy);
        }
        return;
    }
    const std::vector<std::string> distinct = DistinctEntries(order_.entries);
    layout_.keepFolders = BackupKeepsFolders(distinct, order_.backup);
    const TakenEntries taken(distinct, order_.backup, layout_, false);
    const std::set<std::string> held(taken.files().begin(), taken.files().end());
    const Landings landings(order_.backup, taken.files(), layout_);
    const Targets targets(order_.to, distinct);
    for (const std::string& entry : distinct) {
        const Landing l = landings.of(entry);
        RestoreItem item{RestoreItem::Absent, targets.of(entry), l.name};
        dos::Located copy;
        if (!held.count(entry) || !l.lands || landings.there(l) != Landings::File) {
            item.state = RestoreItem::Lacking;
        } else {
            copy = layout_.keepFolders ? l.at : dos::locate(l.name);
            if (present(item.target)) item.state = SameBytes(item.target, copy) ? RestoreItem::Same : RestoreItem::Differs;
        }
        items_.push_back(std::move(item));
        source_->files.push_back(copy);
    }
}

void Restore::planArchive()
{
    source_->archive = std::make_unique<ArchiveMembers>(order_.backup);
    const ArchiveMembers& members = *source_->archive;
    const auto sameAsMember = [](const std::string& target, const zipread::Member& m) {
        const auto sum = SumOf(target);
        return sum && sum->size == m.size && sum->crc == m.crc;
    };
    const auto add = [&](RestoreItem item, const zipread::Member* m) {
        if (item.state == RestoreItem::Absent && present(item.target))
            item.state = sameAsMember(item.target, *m) ? RestoreItem::Same : RestoreItem::Differs;
        items_.push_back(std::move(item));
        source_->members.push_back(m);
    };
    if (order_.entries.empty()) {
        for (const zipread::Member& m : members.all()) {
            if (m.name.ends_with('/')) continue;   // a folder's own record
            RestoreItem item{RestoreItem::Absent, AddBackslash(order_.to) + withBackslashes(m.name), m.name};
            if (!LandsInDirectory(item.target, order_.to) || !dos::isValidPath(item.target)) item.state = RestoreItem::Refused;
            add(std::move(item), &m);
        }
        return;
    }
    layout_.keepFolders = keptInFolders(members);
    const std::vector<std::string> distinct = DistinctEntries(order_.entries);
    const TakenEntries taken(distinct, order_.backup, layout_, true);
    const std::set<std::string> held(taken.files().begin(), taken.files().end());
    const std::string common = layout_.keepFolders ? CommonFolder(taken.files()) : std::string();
    const Targets targets(order_.to, distinct);
    for (const std::string& entry : distinct) {
        const std::string name = layout_.keepFolders ? KeptPath(entry, common, '/') : dos::fileNamePart(entry);
        const zipread::Member* m = held.count(entry) ? members.find(name) : nullptr;
        add({m ? RestoreItem::Absent : RestoreItem::Lacking, targets.of(entry), m ? m->name : name}, m);
    }
}

std::vector<std::string> Restore::preview(bool asks) const
{
    std::vector<std::string> lines;
    for (const RestoreItem& item : items_) {
        switch (item.state) {
        case RestoreItem::Absent: lines.push_back("restore: " + item.target); break;
        case RestoreItem::Same: break;
        case RestoreItem::Differs:
            lines.push_back(std::string(order_.overwrite ? "replace: " : asks ? "differs, asked: " : "differs, left alone: ")
                            + item.target);
            break;
        case RestoreItem::Lacking: lines.push_back("missing from the backup: " + item.target + " (" + item.copy + ")"); break;
        case RestoreItem::Refused: lines.push_back("not restored, no path below the directory can hold its name: " + item.copy); break;
        }
    }
    return lines;
}

std::string Restore::previewSummary() const
{
    std::size_t write = 0, same = 0;
    for (const RestoreItem& item : items_) {
        write += item.state == RestoreItem::Absent || (item.state == RestoreItem::Differs && order_.overwrite);
        same += item.state == RestoreItem::Same;
    }
    return std::to_string(write) + (write == 1 ? " file" : " files") + " to restore from " + order_.backup + ", "
           + std::to_string(same) + " already as in the backup.";
}

RestoreOutcome Restore::run(const RestoreHooks& hooks)
{
    RestoreOutcome outcome;
    const auto stopping = [&] { return StopRequested() || (hooks.aborted && hooks.aborted()); };
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const RestoreItem& item = items_[i];
        switch (item.state) {
        case RestoreItem::Same: ++outcome.same; continue;
        case RestoreItem::Lacking: outcome.lacking.push_back(item.target); continue;
        case RestoreItem::Refused: outcome.refused.push_back(item.copy); continue;
        case RestoreItem::Absent:
        case RestoreItem::Differs: break;
        }
        if (stopping()) {
            outcome.cancelled = true;
            return outcome;
        }
        if (hooks.showing) hooks.showing(MeterValue(outcome.restored, items_.size()), item.copy, item.target);
        if (item.state == RestoreItem::Differs && !order_.overwrite) {
            const RestoreHooks::Answer answer = hooks.replace ? hooks.replace(item.target) : RestoreHooks::No;
            if (answer == RestoreHooks::Cancel) {
                outcome.cancelled = true;
                return outcome;
            }
            if (answer == RestoreHooks::No) {
                outcome.leftAlone.push_back(item.target);
                continue;
            }
        }
        if (writeItem(i, item.state == RestoreItem::Differs, outcome)) ++outcome.restored;
        if (outcome.cancelled) return outcome;
    }
    return outcome;
}

bool Restore::writeItem(std::size_t i, bool replace, RestoreOutcome& outcome)
{
    const RestoreItem& item = items_[i];
    makeFolderOf(item.target);
    if (!source_->archive) {
        CopyJob job{item.copy, item.target, source_->files[i], dos::locate(item.target), true, false};
        PreparedCopy copy = PrepareCopy(job);
        // A stop that came while the file was read: it is dropped unnamed.
        if (StopRequested()) {
            outcome.cancelled = true;
            return false;
        }
        if (CommitCopy(job, copy, replace)) return true;
        outcome.leftAlone.push_back(item.target);   // a file of that name turned up meanwhile
        return false;
    }
    const zipread::Member& m = *source_->members[i];
    dos::File f;
    if (const int rc = replace ? f.createReplacement(item.target) : f.createExclusive(item.target); rc != dos::Ok)
        throw EFCreateError("Cannot create file " + item.target + ": " + dos::errorMessage(rc));
    const auto crc = source_->reader.memberData(source_->archive->fd(), m, [&](const unsigned char* p, std::size_t n) {
        return !StopRequested() && f.write(p, std::int64_t(n)) == std::int64_t(n);
    });
    if (StopRequested()) {
        outcome.cancelled = true;
        return false;
    }
    if (f.lastError() != dos::Ok) throw EFWriteError("Cannot write file " + item.target + ": " + dos::errorMessage(f.lastError()));
    if (!crc || *crc != m.crc) {
        outcome.damaged.push_back(item.target);   // dropped unnamed with `f`
        return false;
    }
    int rc = f.finishWrites();
    if (rc == dos::Ok) rc = f.takeModificationTime(memberTime(m));
    if (rc == dos::Ok) rc = f.commit();
    if (rc == dos::FileExists) {
        outcome.leftAlone.push_back(item.target);
        return false;
    }
    if (rc != dos::Ok) throw EFWriteError("Cannot write file " + item.target + ": " + dos::errorMessage(rc));
    return true;
}

std::string RestoreSummary(const RestoreOutcome& outcome, const std::string& backup)
{
    return "Restored " + std::to_string(outcome.restored) + (outcome.restored == 1 ? " file" : " files") + " from "
           + backup + ", " + std::to_string(outcome.same) + " already as in the backup.";
}

} // namespace backup
