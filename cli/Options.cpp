#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace cli {
namespace {

// CLI11 reads "--to=" as "--to" and takes the argument after it for the
// value; a NUL byte, which no argument can hold, stands for the empty value
// until the text comes back.
constexpr char kEmptyValue = '\0';

std::string marked(const std::string& arg)
{
    return !arg.empty() && arg.back() == '=' ? arg + kEmptyValue : arg;
}

std::string unmarked(std::string text)
{
    if (!text.empty() && text.back() == kEmptyValue) text.pop_back();
    return text;
}

bool isOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

} // namespace

OptionTable::OptionTable(std::string command)
    : command_(std::move(command)), app_(std::make_unique<CLI::App>(command_))
{
    // Every argument the table does not name comes back in order; no option
    // of the parser's own.
    app_->allow_extras();
    app_->set_help_flag();
}

OptionTable::~OptionTable() = default;

// Each option is handled as it is met, once what came before it is settled,
// so that problems are said in the order of the arguments.
OptionTable& OptionTable::flag(const std::string& name, bool& on)
{
    app_->add_flag_function(name, [this, &on](std::int64_t) {
            settle();
            on = true;
        })
        ->disable_flag_override()
        ->trigger_on_parse();
    return *this;
}

OptionTable& OptionTable::toggle(const std::string& name, std::optional<bool>& value)
{
    app_->add_flag_function("--" + name + ",!--no-" + name,
                           [this, &value](std::int64_t n) {
                               settle();
                               value = n > 0;
                           })
        ->disable_flag_override()
        ->trigger_on_parse();
    return *this;
}

OptionTable& OptionTable::value(const std::string& name, std::optional<std::string>& value, std::string needs)
{
    return values(name, [&value](std::string v) { value = std::move(v); }, std::move(needs));
}

OptionTable& OptionTable::values(const std::string& name, std::function<void(std::string)> take, std::string needs)
{
    needs_[name] = std::move(needs);
    app_->add_option_function<std::string>(name,
                                          [this, take = std::move(take)](const std::string& v) {
                                              settle();
                                              take(unmarked(v));
                                          })
        ->trigger_on_parse();
    return *this;
}

OptionTable& OptionTable::source(std::optional<std::string>& source, std::string extra)
{
    source_ = &source;
    extra_ = std::move(extra);
    return *this;
}

OptionTable& OptionTable::noOptions(std::string message)
{
    noOptions_ = std::move(message);
    return *this;
}

void OptionTable::unknown(const std::string& arg) const
{
    throw UsageError(noOptions_.empty() ? "unknown option '" + arg + "' for " + command_ : noOptions_);
}

void OptionTable::settle()
{
    const std::vector<std::string> rest = app_->remaining();
    for (; settled_ < rest.size(); ++settled_) {
        const std::string arg = unmarked(rest[settled_]);
        if (isOption(arg)) unknown(arg);
        if (!source_ || *source_) throw UsageError(extra_);
        *source_ = arg;
    }
}

void OptionTable::parse(const std::vector<std::string>& args)
{
    settled_ = 0;
    // The parser takes its arguments last first, and leaves those it has not
    // come to when it stops.
    std::vector<std::string> left;
    left.reserve(args.size());
    std::transform(args.rbegin(), args.rend(), std::back_inserter(left), marked);
    try {
        app_->parse(left);
    } catch (const CLI::ParseError&) {
        // An option with no value after it, or a flag given one: what came
        // before it first.
        settle();
        const std::size_t taken = args.size() - left.size();
        const std::string& arg = args[taken > 0 ? taken - 1 : 0];
        if (const auto n = needs_.find(arg); n != needs_.end()) throw UsageError(n->second);
        unknown(arg);
    }
    settle();
}

} // namespace cli
