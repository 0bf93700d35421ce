#include "core/backup/BackupJob.h"

#include "core/backup/StopSignals.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "resources/strings.h"

#include <utility>

namespace backup {

Room RoomFor(const std::vector<std::string>& entries, char drive)
{
    return {TotalSizeByName(entries), DriveFree(drive)};
}

RunStyle StyleOf(RunKind kind, const StyleChoice& given, const RunStyle& stored)
{
    RunStyle r;
    r.update = given.update.value_or(stored.update);
    r.dated = given.dated.value_or(given.update.value_or(false) ? false : stored.dated);
    if (r.dated || kind == RunKind::Zip) r.update = false;
    r.keep = r.dated ? given.keep.value_or(stored.keep) : 0;
    return r;
}

std::string ShortOfSpaceWarning(const Room& room)
{
    return LoadStr(1010) + FormatNumber(room.free) + LoadStr(1020);
}

RunFailure Refusal(const ERefusedName& refused)
{
    RunFailure f;
    f.kind = RunFailure::Refused;
    f.message = refused.destination() ? LoadStr(1021) : std::string(refused.what());
    if (refused.destination()) f.detail = refused.name();
    f.raised = std::make_exception_ptr(refused);
    return f;
}

namespace {

// What the copy run or the staging raised, as the front ends say it.
RunFailure failureOf(std::exception_ptr raised)
{
    RunFailure f;
    f.raised = raised;
    try {
        std::rethrow_exception(raised);
    } catch (const ERefusedName& e) {
        return Refusal(e);
    } catch (const EFCreateError& e) {
        f.kind = RunFailure::NotCreated;
        f.message = LoadStr(1021);
        f.detail = e.what();
    } catch (const std::exception& e) {
        f.kind = RunFailure::Other;
        f.message = e.what();
    }
    return f;
}

} // namespace

BackupJob::BackupJob(BackupOrder order, JobHooks hooks, TExec& archiver)
    : order_(std::move(order)), hooks_(std::move(hooks)), archiver_(archiver)
{
}

std::optional<RunFailure> BackupJob::refusal() const
{
    try {
        if (order_.kind == RunKind::Zip) CheckZipDestination(order_.directory, ArchiveName(order_.projectFile));
        else CheckDestination(order_.directory);
    } catch (const ERefusedName& e) {
        return Refusal(e);
    }
    return std::nullopt;
}

BackupOutcome BackupJob::run()
{
    BackupOutcome outcome;
    const bool zip = order_.kind == RunKind::Zip;
    // A destination no DOS path can hold is refused before any question.
    if (auto refused = refusal()) {
        outcome.ending = BackupOutcome::Failed;
        outcome.failure = std::move(refused);
        return outcome;
    }
    outcome.room = RoomFor(order_.entries, order_.directory.empty() ? '\0' : order_.directory[0]);
    if (!outcome.room.enough() && hooks_.shortOfSpace && !hooks_.shortOfSpace(outcome.room)) {
        outcome.ending = BackupOutcome::Declined;
        return outcome;
    }
    // Files of one name land on one another in a flat destination (and, with
    // folders kept, files of one name but for case where the destination
    // folds case): told before anything is copied, and the front end may stop.
    const TakenEntries taken(order_.entries, order_.directory, order_.layout, zip);
    outcome.clashes = taken.clashes();
    if (!outcome.clashes.empty() && hooks_.clashes && !hooks_.clashes(outcome.clashes)) {
        outcome.ending = BackupOutcome::Declined;
        return outcome;
    }
    try {
        // A dated run's name is taken when it starts.
        const std::string name = order_.dated ? FreeDatedName(order_.directory, order_.projectFile) : std::string();
        if (order_.dryRun) {
            if (zip) planPack(outcome, taken, name.empty() ? std::string() : name + ".ZIP");
            else planCopy(outcome, taken, name.empty() ? order_.directory : AddBackslash(order_.directory) + name);
        } else if (zip) {
            packFiles(outcome, taken, name.empty() ? std::string() : name + ".ZIP", !name.empty());
            if (!name.empty()) outcome.dated = ArchivePath(order_.directory, name + ".ZIP");
        } else if (name.empty()) {
            copyFiles(outcome, taken, order_.directory);
        } else {
            // The folder made is the name taken: a run that made it first in
            // the same second leaves this one the next second's.
            std::string folder = name;
            for (;;) {
                outcome.dated = AddBackslash(order_.directory) + folder;
                const int rc = dos::makeDirectory(outcome.dated);
                if (rc == dos::Ok) break;
                if (rc != dos::FileExists)
                    throw EFCreateError("Cannot create folder " + outcome.dated + ": " + dos::errorMessage(rc));
                folder = FreeDatedName(order_.directory, order_.projectFile);
            }
            copyFiles(outcome, taken, outcome.dated);
            // Written last: the proof that the folder is a whole backup of ours.
            if (outcome.ending == BackupOutcome::Done) WriteManifest(outcome.dated, order_.layout.keepFolders);
        }
        if (!order_.dryRun && !name.empty() && order_.keep > 0 && outcome.complete())
            outcome.pruning = PruneDated(order_.directory, order_.projectFile, order_.keep, dos::fileNamePart(outcome.dated));
    } catch (const std::exception&) {
        outcome.ending = BackupOutcome::Failed;
        outcome.failure = failureOf(std::current_exception());
    }
    outcome.stopped = StopRequested();
    return outcome;
}

void BackupJob::copyFiles(BackupOutcome& outcome, const TakenEntries& taken, const std::string& directory)
{
    // Nothing to copy is done at once.
    if (order_.entries.empty()) return;
    if (hooks_.copying) hooks_.copying(outcome.room);
    CopyRunResult result;
    struct Told {
        BackupOutcome& outcome;
        CopyRunResult& result;
        // What was done until a failure counts as well.
        ~Told()
        {
            outcome.copied = result.copied;
            outcome.upToDate = result.upToDate;
            outcome.leftAlone = std::move(result.skipped);
            outcome.changed = std::move(result.changed);
        }
    } told{outcome, result};
    RunCopy(taken, directory, order_.overwrite, hooks_.copy, result, order_.layout, order_.update);
    if (result.aborted) outcome.ending = BackupOutcome::Cancelled;
}

void BackupJob::packFiles(BackupOutcome& outcome, const TakenEntries& taken, const std::string& archiveName,
                          bool fresh)
{
    PackHooks hooks = hooks_.pack;
    hooks.failed = [&](const PackFailure& f) {
        outcome.failure = RunFailure{RunFailure::Packing, f.message, f.detail, f.code, nullptr};
        if (hooks_.pack.failed) hooks_.pack.failed(f);
    };
    const PackOptions options{order_.compression, order_.minimized, order_.layout, archiveName, fresh};
    switch (PackList(taken, order_.projectFile, order_.directory, options, archiver_, hooks)) {
    case PackResult::Declined: outcome.ending = BackupOutcome::Declined; break;
    case PackResult::Cancelled: outcome.ending = BackupOutcome::Cancelled; break;
    case PackResult::Failed: outcome.ending = BackupOutcome::Failed; break;
    case PackResult::Packed: break;
    }
}

} // namespace backup
