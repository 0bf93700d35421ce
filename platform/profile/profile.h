// INI ("private profile") files, read and written the way the old platform's
// private-profile functions did.
//
// Where the file lives: a bare name ("APP.INI") denotes that file in the
// per-user configuration directory $XDG_CONFIG_HOME/pelbury (default
// ~/.config/pelbury), which stands in for the Windows directory. A name with a
// directory part is used as given: "X:..." is a DOS path, anything else a host
// path (relative ones against the working directory).
//
// Format:
// - "[name]" opens a section; "key=value" holds a value; names are matched
//   without regard to the case of ASCII letters. Blanks and tabs around a
//   section name, a key and a value are ignored. Lines that start with ';',
//   lines without '=' and keys before the first section are kept but never
//   match. When a name occurs twice, the first section and, in it, the first
//   key are the ones read and written.
// - Anything absent (file, section, key) reads as the caller's default;
//   reading never creates anything, and a file that exists but cannot be read
//   also reads as defaults.
// - Each call sees the file as it is now: nothing is cached between calls.
// - A write changes one line or adds lines and keeps every other byte:
//   replacing a value keeps its line up to the old value (the key as spelled,
//   the blanks around '='); a new key goes after the last key of its section, a
//   new section at the end of the file after one blank line. Added lines use
//   the file's own line ending (LF for a new file). A value is written up to its
//   first line break, so it cannot split its line.
// - The new text replaces the file atomically (a temporary in the same
//   directory, then a rename). The configuration directory is made on the
//   first write. Any failure, an existing file that cannot be read included,
//   throws EIniFileException and leaves the old file as it was.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace profile {

// "Unable to write to NAME", NAME being the file name as given.
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest value a read returns.
inline constexpr std::size_t kMaxValueLength = 255;

// Host path of the directory that holds files opened by a bare name:
// $XDG_CONFIG_HOME/pelbury, default ~/.config/pelbury.
std::string configDirectory();
// Host path of the user's directory for files kept only to save work:
// $XDG_CACHE_HOME/pelbury, default ~/.cache/pelbury.
std::string cacheDirectory();

class IniFile {
public:
    // Makes the object; reads and creates nothing.
    explicit IniFile(std::string fileName);

    const std::string& fileName() const { return name_; }

    // The stored value (at most kMaxValueLength characters) or the default.
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // The stored value read as a whole number: decimal, or hexadecimal after
    // "0x", "0X" or "$", with an optional sign; nonzero is true. A value that
    // is not such a number reads as the default.
    bool readBool(std::string_view section, std::string_view key, bool def) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    // Writes "1" or "0".
    void writeBool(std::string_view section, std::string_view key, bool value);

private:
    std::string name_;       // as given; used in error messages
    std::string path_;       // DOS path of the file
    std::string ownDir_;     // host directory to make on the first write; empty for a path given
};

} // namespace profile
