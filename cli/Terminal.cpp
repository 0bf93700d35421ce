#include "cli/Terminal.h"

#include "cli/Json.h"
#include "core/helpers/Helpers.h"

#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cli {
namespace {

ProgressLine* shownLine = nullptr;   // the one progress line on the terminal, if any

std::size_t terminalWidth()
{
    winsize w{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 1) return w.ws_col;
    return 80;
}

void escaped(std::string& shown, unsigned char u)
{
    static const char hex[] = "0123456789abcdef";
    shown += "\\x";
    shown += hex[u >> 4];
    shown += hex[u & 15];
}

} // namespace

std::string printable(std::ostream& out, std::string_view text)
{
    static const bool outTerminal = ::isatty(STDOUT_FILENO) == 1, errTerminal = ::isatty(STDERR_FILENO) == 1;
    if (!(&out == &std::cout ? outTerminal : errTerminal)) return std::string(text);
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x80) {
            if (text[i] == '\n' || (u >= 0x20 && u != 0x7F)) shown += text[i];
            else escaped(shown, u);
            ++i;
            continue;
        }
        // A terminal takes a C1 control (0x80-0x9F) for a command whether it
        // comes as a byte of its own or as a character in UTF-8.
        const std::size_t n = json::utf8Length(text.substr(i));
        const bool control = n == 2 && u == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (n > 0 && !control) {
            shown.append(text.substr(i, n));
            i += n;
        } else if (control) {
            escaped(shown, u);
            escaped(shown, static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            if (u < 0xA0) escaped(shown, u);
            else shown += text[i];
            ++i;
        }
    }
    return shown;
}

void say(std::ostream& out, std::string_view text)
{
    if (shownLine) shownLine->clear();
    out << printable(out, text) << "\n";
}

ProgressLine::ProgressLine(bool quiet) : active_(!quiet && ::isatty(STDERR_FILENO) == 1)
{
    if (active_) shownLine = this;
}

ProgressLine::~ProgressLine()
{
    clear();
    if (shownLine == this) shownLine = nullptr;
}

void ProgressLine::show(std::string_view text, bool now)
{
    if (!active_) return;
    const auto time = std::chrono::steady_clock::now();
    if (shown_ && !now && time - last_ < std::chrono::milliseconds(50)) return;
    last_ = time;
    std::string line = printable(std::cerr, text);
    // One column short of the width, so that the line never wraps.
    if (const std::size_t width = terminalWidth() - 1; line.size() > width) line.resize(width);
    std::cerr << "\r\033[K" << line << std::flush;
    shown_ = true;
}

void ProgressLine::clear()
{
    if (!shown_) return;
    std::cerr << "\r\033[K" << std::flush;
    shown_ = false;
}

std::string Counts(std::size_t files, std::size_t totalFiles, std::int64_t bytes, std::int64_t totalBytes)
{
    return std::to_string(files) + "/" + std::to_string(totalFiles) + " files, " + FormatNumber(bytes, ",") + "/"
           + FormatNumber(totalBytes, ",") + " bytes";
}

} // namespace cli
