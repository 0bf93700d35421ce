// A command's options and its one source, declared in one table and read
// from the arguments in the order given: a value follows its option (--to
// DIR, -t DIR) or its '=' (--to=DIR) or its letter (-tDIR); letters combine
// (-zyq, -zyt DIR); a toggle has a --no- form and the last one given counts;
// -h and --help show the command's help; "--" ends the options, so that
// every argument after it is a source; any other argument that starts with
// '-' is unknown; the first argument that is none of these is the source.
// The first problem in that order is the one said. The table also writes the
// command's help, so that what --help says is what the command reads.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

// An argument that is an option, or would be one: "-" alone is not.
inline bool isOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

// Bad usage, in the words the user is told.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// -h or --help was given: the command's help, to print instead of a run,
// and its synopsis for the program's help (OptionTable::synopsis).
class HelpRequested {
public:
    HelpRequested(std::string text, std::vector<std::string> synopsis)
        : text_(std::move(text)), synopsis_(std::move(synopsis))
    {
    }
    const std::string& text() const { return text_; }
    const std::vector<std::string>& synopsis() const { return synopsis_; }

private:
    std::string text_;
    std::vector<std::string> synopsis_;
};

// What a command's help says besides its options.
struct CommandHelp {
    std::string synopsis;   // after "pelbury ": "backup SOURCE --to DIR [OPTION]..."
    std::string summary;    // what it does, lines of at most 78 characters
    std::string example;    // one command line, after "pelbury "
};

class OptionTable {
public:
    // `command` names the command in "unknown option '--x' for backup".
    OptionTable(std::string command, CommandHelp help);
    ~OptionTable();
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    // `names` is the long name, or its letter and the long name: "-z,--zip".
    // `help` is the option's line in the command's help.

    // NAMES turns `on` on.
    OptionTable& flag(const std::string& names, bool& on, std::string help);
    // --NAME (or its letter) turns it on, --no-NAME off; `name` without its
    // dashes, `letter` 0 for none.
    OptionTable& toggle(const std::string& name, char letter, std::optional<bool>& value, std::string help);
    // NAMES VALUE or --NAME=VALUE; `placeholder` stands for the value in
    // the help ("DIR"); `needs` is said when no value follows.
    OptionTable& value(const std::string& names, std::string placeholder, std::optional<std::string>& value,
                       std::string needs, std::string help);
    // The same, each value in turn handed to `take`, which may raise UsageError.
    OptionTable& values(const std::string& names, std::string placeholder, std::function<void(std::string)> take,
                        std::string needs, std::string help);
    // The source; `extra` is said for a second one.
    OptionTable& source(std::optional<std::string>& source, std::string extra);
    // The option declared last is left out of the synopsis: the program's
    // help tells it once for every command that takes it.
    OptionTable& notInSynopsis();

    // Reads the arguments after the command's name. Raises UsageError, and
    // HelpRequested for -h or --help.
    void parse(const std::vector<std::string>& args);

    // The command's help: its synopsis, what it does, each option, an example.
    std::string help() const;
    // The synopsis with its options spelled out, in the order declared: the
    // help's synopsis up to "[OPTION]...", then "[--zip]", "[--to DIR]",
    // "[--mask M]..." for each option it does not name already.
    std::vector<std::string> synopsis() const;

private:
    // The arguments the parser left over (sources, unknown options and the
    // "--" that ends the options), in order, up to those it has met by now.
    void settle();
    [[noreturn]] void unknown(const std::string& arg) const;
    // value and values: `repeats` for an option that may be given again.
    OptionTable& valued(const std::string& names, std::string placeholder, std::function<void(std::string)> take,
                        std::string needs, std::string help, bool repeats);
    // `synopsis`: the option's part of the synopsis, its long name and
    // placeholder.
    void described(const std::string& names, std::string help, std::string synopsis);

    const std::string command_;
    const CommandHelp about_;
    const std::unique_ptr<CLI::App> app_;
    std::optional<std::string>* source_ = nullptr;
    std::string extra_;
    std::map<std::string, std::string> needs_;   // by option name, "--to" and "-t"
    struct Line {
        std::string names, help;
        std::string synopsis;   // empty: not in the synopsis
    };
    std::vector<Line> lines_;   // the help's option lines
    std::size_t settled_ = 0;
    bool optionsEnded_ = false;
};

} // namespace cli
