// What the commands share about their sources: the drive a path is on, the
// list options every command that builds a list takes, and the words for a
// source that cannot be read or lacks files.
#pragma once

#include "cli/Options.h"
#include "core/helpers/Helpers.h"
#include "core/project/ListLoader.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// A failure of a command, said on standard error after "pelbury: " (exit 1).
class CommandFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises CommandFailed for a path on a drive the drive table does not map,
// naming where drives come from.
void RequireMappedDrive(const std::string& path);

// What is said of a source that cannot be read, the source named as the
// user typed it.
std::string UnreadableSource(const EStreamError& e, const std::string& typed, const std::string& path);

// `message` with the path the user typed as `typed` named as typed; any
// other (a unit, an include) stays as the program names it.
std::string NamedAsTyped(std::string message, const std::string& path, const std::string& typed);

// What `read` returns; a source that cannot be read raises CommandFailed
// with UnreadableSource's words.
template <typename Read>
auto ReadSource(const std::string& typed, const std::string& path, Read&& read)
{
    try {
        return std::forward<Read>(read)();
    } catch (const EStreamError& e) {
        throw CommandFailed(UnreadableSource(e, typed, path));
    }
}

// What a command takes for its source.
enum class Takes { SetOrProject, Project };

// The list of the source the user typed as `typed`, at `path` (LoadList, or
// LoadProject for a command that takes only a project); one that cannot be
// read raises CommandFailed with UnreadableSource's words.
LoadedList LoadSource(const std::string& typed, const std::string& path, const ListOptions& options,
                      const MissingReport& missing, Takes takes = Takes::SetOrProject);

// The warning for a file the project names that is not there.
void warnMissing(const MissingFile& missing);

// The same, counted: a list that lacks a file the build reads makes an
// incomplete backup.
struct MissingFiles {
    std::size_t count = 0;
    void operator()(const MissingFile& missing);
};

// One line when the complete list holds files that a project's plain list
// lacks; nothing else changes.
void hintComplete(const std::vector<std::string>& list, const std::string& project, const ListOptions& options);

// "--include-dpr" and "--complete", which every command that builds a list takes.
struct ListToggles {
    std::optional<bool> include, complete;
    void declare(OptionTable& table);
    // The stored options with these over them.
    ListOptions options() const;
};

} // namespace cli
