#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <string_view>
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

// "--zip" of "-z,--zip" or "--zip".
std::string longName(const std::string& names)
{
    return names.substr(names.rfind(',') + 1);
}

} // namespace

OptionTable::OptionTable(std::string command, CommandHelp help)
    : command_(std::move(command)), about_(std::move(help)), app_(std::make_unique<CLI::App>(command_))
{
    // Every argument the table does not name comes back in order; the help
    // is the table's own.
    app_->allow_extras();
    app_->set_help_flag();
    app_->add_flag_function("-h,--help", [this](std::int64_t) {
            settle();
            throw HelpRequested(this->help(), synopsis());
        })
        ->disable_flag_override()
        ->trigger_on_parse();
}

OptionTable::~OptionTable() = default;

void OptionTable::described(const std::string& names, std::string help, std::string synopsis)
{
    // "-z,--zip" reads "-z, --zip"; a long name alone keeps the letters' column.
    const bool letter = names.size() > 2 && names[1] != '-' && names[2] == ',';
    lines_.push_back({letter ? names.substr(0, 3) + " " + names.substr(3) : "    " + names, std::move(help),
                      std::move(synopsis)});
}

// Each option is handled as it is met, once what came before it is settled,
// so that problems are said in the order of the arguments.
OptionTable& OptionTable::flag(const std::string& names, bool& on, std::string help)
{
    app_->add_flag_function(names, [this, &on](std::int64_t) {
            settle();
            on = true;
        })
        ->disable_flag_override()
        ->trigger_on_parse();
    described(names, std::move(help), "[" + longName(names) + "]");
    return *this;
}

OptionTable& OptionTable::toggle(const std::string& name, char letter, std::optional<bool>& value, std::string help)
{
    const std::string on = (letter ? std::string{'-', letter, ','} : std::string()) + "--" + name;
    app_->add_flag_function(on + ",!--no-" + name,
                           [this, &value](std::int64_t n) {
                               settle();
                               value = n > 0;
                           })
        ->disable_flag_override()
        ->trigger_on_parse();
    described(on + ", --no-" + name, std::move(help), "[--" + name + "]");
    return *this;
}

OptionTable& OptionTable::value(const std::string& names, std::string placeholder, std::optional<std::string>& value,
                                std::string needs, std::string help)
{
    return valued(
        names, std::move(placeholder), [&value](std::string v) { value = std::move(v); }, std::move(needs),
        std::move(help), false);
}

OptionTable& OptionTable::values(const std::string& names, std::string placeholder,
                                 std::function<void(std::string)> take, std::string needs, std::string help)
{
    return valued(names, std::move(placeholder), std::move(take), std::move(needs), std::move(help), true);
}

OptionTable& OptionTable::valued(const std::string& names, std::string placeholder,
                                 std::function<void(std::string)> take, std::string needs, std::string help,
                                 bool repeats)
{
    for (std::size_t from = 0; from < names.size();) {
        const std::size_t comma = std::min(names.find(',', from), names.size());
        needs_[names.substr(from, comma - from)] = needs;
        from = comma + 1;
    }
    app_->add_option_function<std::string>(names,
                                          [this, take = std::move(take)](const std::string& v) {
                                              settle();
                                              take(unmarked(v));
                                          })
        ->trigger_on_parse();
    std::string synopsis = "[" + longName(names) + " " + placeholder + "]" + (repeats ? "..." : "");
    described(names + " " + placeholder, std::move(help), std::move(synopsis));
    return *this;
}

OptionTable& OptionTable::source(std::optional<std::string>& source, std::string extra)
{
    source_ = &source;
    extra_ = std::move(extra);
    return *this;
}

OptionTable& OptionTable::notInSynopsis()
{
    lines_.back().synopsis.clear();
    return *this;
}

void OptionTable::unknown(const std::string& arg) const
{
    // Of letters run together, the first that is no option's.
    const bool letters = arg.size() > 2 && arg[0] == '-' && arg[1] != '-';
    throw UsageError("unknown option '" + (letters ? arg.substr(0, 2) : arg) + "' for " + command_);
}

void OptionTable::settle()
{
    const std::vector<std::string> rest = app_->remaining();
    for (; settled_ < rest.size(); ++settled_) {
        const std::string arg = unmarked(rest[settled_]);
        if (!optionsEnded_ && arg == "--") {
            optionsEnded_ = true;
            continue;
        }
        if (!optionsEnded_ && isOption(arg)) unknown(arg);
        if (!source_ || *source_) throw UsageError(extra_);
        *source_ = arg;
    }
}

void OptionTable::parse(const std::vector<std::string>& args)
{
    settled_ = 0;
    optionsEnded_ = false;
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
        // Of letters run together, the last is the one that lacks its value.
        const std::string named = arg.size() > 2 && arg[0] == '-' && arg[1] != '-' ? std::string{'-', arg.back()} : arg;
        if (const auto n = needs_.find(named); n != needs_.end()) throw UsageError(n->second);
        unknown(arg);
    }
    settle();
}

std::string OptionTable::help() const
{
    std::string text = "Usage: pelbury " + about_.synopsis + "\n" + about_.summary + "\n\nOptions:\n";
    constexpr std::size_t column = 24;
    auto lines = lines_;
    lines.push_back({"-h, --help", "show this help and exit", {}});
    for (const auto& [names, help, _] : lines) {
        std::string line = "  " + names;
        line += line.size() + 2 > column ? "\n" + std::string(column, ' ') : std::string(column - line.size(), ' ');
        // A help of several lines keeps to its column.
        std::string indented = help;
        for (std::size_t at = 0; (at = indented.find('\n', at)) != std::string::npos; at += column + 1)
            indented.insert(at + 1, column, ' ');
        text += line + indented + "\n";
    }
    return text + "\nExample:\n  pelbury " + about_.example + "\n";
}

std::vector<std::string> OptionTable::synopsis() const
{
    std::string head = about_.synopsis;
    constexpr std::string_view more = " [OPTION]...";
    if (head.ends_with(more)) head.resize(head.size() - more.size());
    // The words of the head, brackets aside: the options it names already.
    std::vector<std::string> named;
    for (std::size_t from = 0; from < head.size();) {
        const std::size_t blank = std::min(head.find(' ', from), head.size());
        std::string word = head.substr(from, blank - from);
        std::erase_if(word, [](char c) { return c == '[' || c == ']'; });
        named.push_back(std::move(word));
        from = blank + 1;
    }
    std::vector<std::string> parts{head};
    for (const Line& l : lines_) {
        if (l.synopsis.empty()) continue;
        const std::string name = l.synopsis.substr(1, l.synopsis.find_first_of(" ]") - 1);
        if (std::find(named.begin(), named.end(), name) == named.end()) parts.push_back(l.synopsis);
    }
    return parts;
}

} // namespace cli
