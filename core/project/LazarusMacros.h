// The macros of Lazarus search paths ("platform/$(SrcOS)/$(TargetOS)"), as
// the Lazarus of this machine would expand them: what the target is, where
// Lazarus and its configuration are, which Free Pascal it builds with, and
// the values that a project's build modes and a package's build macros give.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// This machine as Lazarus sees it. Paths are host paths.
struct LazarusMachine {
    std::string targetOS, targetCPU, srcOS, srcOS2, widgetType;
    std::string fpcVersion;   // empty when no Free Pascal is installed
    std::string configDir;    // PELBURY_LAZARUS_CONFIG, else ~/.lazarus
    std::string lazarusDir;   // without a trailing '/'; empty when none is installed
};
// Worked out afresh at each call: the target this program was built for,
// the Lazarus directory that the configuration's environmentoptions.xml
// names (the system's one in /etc/lazarus when the user has none), the
// newest Free Pascal whose units are installed.
LazarusMachine ThisLazarusMachine();

class LazarusMacros {
public:
    // The machine's macros.
    explicit LazarusMacros(const LazarusMachine& machine);
    // One more value that `name` may take; names are without regard to case.
    void add(std::string_view name, std::string value);
    // The same for a value that holds no macro, such as a directory whose
    // name happens to hold "$(".
    void addLiteral(std::string_view name, std::string_view value);
    // Every text that `written` stands for, each macro taken with each of
    // its values in turn (at most a few dozen texts); a text with a macro
    // that has no value is left out and the macro ("$(Name)") told to `unknown`.
    std::vector<std::string> expand(std::string_view written,
                                    const std::function<void(const std::string& macro)>& unknown) const;

private:
    std::vector<std::string> expand(std::string_view written, int depth,
                                    const std::function<void(const std::string&)>& unknown) const;
    std::unordered_map<std::string, std::vector<std::string>> values_;   // by name in capitals
};
