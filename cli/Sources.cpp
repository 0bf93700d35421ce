#include "cli/Sources.h"

#include "cli/Output.h"
#include "core/project/SourceRecognition.h"
#include "platform/dos/dos.h"

#include <iostream>

namespace cli {

void RequireMappedDrive(const std::string& path)
{
    if (!dos::hasDrive(path) || dos::driveRoot(path[0])) return;
    throw CommandFailed("drive " + dos::upper(path.substr(0, 2)) + " is not mapped (PELBURY_DRIVES)");
}

std::string UnreadableSource(const EStreamError& e, const std::string& typed, const std::string& path)
{
    const auto* refused = dynamic_cast<const EUnrecognisedFile*>(&e);
    if (refused && refused->path() == path) return typed + refused->verdict();
    return NamedAsTyped(e.what(), path, typed);
}

std::string NamedAsTyped(std::string message, const std::string& path, const std::string& typed)
{
    // Not where it is only the start of a longer path: a file in that directory.
    if (const auto at = message.find(path); at != std::string::npos && message.find(path + "\\") != at)
        message.replace(at, path.size(), typed);
    return message;
}

LoadedList LoadSource(const std::string& typed, const std::string& path, const ListOptions& options,
                      const MissingReport& missing, Takes takes)
{
    return ReadSource(typed, path, [&] {
        return takes == Takes::Project ? LoadProject(path, options, missing) : LoadList(path, options, missing);
    });
}

void warnMissing(const MissingFile& missing)
{
    warn(MissingText(missing));
}

void MissingFiles::operator()(const MissingFile& missing)
{
    if (missing.kind != MissingFile::Unknown) ++count;
    warnMissing(missing);
}

void hintComplete(const std::vector<std::string>& list, const std::string& project, const ListOptions& options)
{
    if (options.complete) return;
    std::size_t lacking = 0;
    try {
        lacking = CheckList(list, project, options.masks).lacking.size();
    } catch (const EStreamError&) {
        return;   // the list itself was read; this is only a hint
    }
    if (lacking == 1) warn("1 file the compiler reads is not in this list: --complete adds it");
    else if (lacking > 1)
        warn(std::to_string(lacking) + " files the compiler reads are not in this list: --complete adds them");
}

void ListToggles::declare(OptionTable& table)
{
    table.toggle("include-dpr", 0, include, "the project file itself, with its units")
        .toggle("complete", 'c', complete,
                "every file the compiler reads: the project file,\n"
                "includes, search paths, resources, the Lazarus\n"
                "packages it requires");
}

ListOptions ListToggles::options() const
{
    ListOptions o = StoredListOptions();
    if (include) o.includeProject = *include;
    if (complete) o.complete = *complete;
    return o;
}

} // namespace cli
