// What the command line writes: names that cannot drive a terminal, and one
// progress line rewritten in place while a backup works.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace cli {

// `text` as it is to be written to `out` (std::cout or std::cerr): on a
// terminal its control characters but the line ends are shown escaped
// (\x1b; a C1 control as a byte of its own, \x9b, or in UTF-8, \xc2\x9b),
// so that a file name cannot drive the terminal; a file or a pipe gets the
// bytes as they are.
std::string printable(std::ostream& out, std::string_view text);
// Writes `text` and a line end; a progress line on show is cleared first.
void say(std::ostream& out, std::string_view text);

// One line on standard error, rewritten in place, cut to the terminal's
// width; nothing at all unless standard error is a terminal and the user
// did not ask for quiet.
class ProgressLine {
public:
    explicit ProgressLine(bool quiet);
    ~ProgressLine();   // clears the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    bool active() const { return active_; }
    // At most some twenty times a second, a terminal being slower than a
    // copy; `now` shows it whatever the time (a new phase, say).
    void show(std::string_view text, bool now = false);
    void clear();

private:
    bool active_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// "3/12 files, 45,000/2,000,000 bytes": how far a backup is.
std::string Counts(std::size_t files, std::size_t totalFiles, std::int64_t bytes, std::int64_t totalBytes);

} // namespace cli
