// A command's options and its one source, declared in one table and read
// from the arguments in the order given: a value follows its option (--to
// DIR) or its '=' (--to=DIR); a toggle has a --no- form and the last one
// given counts; any other argument that starts with '-' is unknown; the
// first argument that is none of these is the source. The first problem in
// that order is the one said.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

// Bad usage, in the words the user is told.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OptionTable {
public:
    // `command` names the command in "unknown option '--x' for backup".
    explicit OptionTable(std::string command);
    ~OptionTable();
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    // --NAME turns `on` on.
    OptionTable& flag(const std::string& name, bool& on);
    // --NAME turns it on, --no-NAME off (NAME without its dashes).
    OptionTable& toggle(const std::string& name, std::optional<bool>& value);
    // --NAME VALUE or --NAME=VALUE; `needs` is said when no value follows.
    OptionTable& value(const std::string& name, std::optional<std::string>& value, std::string needs);
    // The same, each value in turn handed to `take`, which may raise UsageError.
    OptionTable& values(const std::string& name, std::function<void(std::string)> take, std::string needs);
    // The source; `extra` is said for a second one.
    OptionTable& source(std::optional<std::string>& source, std::string extra);
    // Said for any option of a command that takes none.
    OptionTable& noOptions(std::string message);

    // Reads the arguments after the command's name. Raises UsageError.
    void parse(const std::vector<std::string>& args);

private:
    // The arguments the parser left over (sources and unknown options), in
    // order, up to those it has met by now.
    void settle();
    [[noreturn]] void unknown(const std::string& arg) const;

    const std::string command_;
    const std::unique_ptr<CLI::App> app_;
    std::optional<std::string>* source_ = nullptr;
    std::string extra_, noOptions_;
    std::map<std::string, std::string> needs_;   // by option name, "--to"
    std::size_t settled_ = 0;
};

} // namespace cli
