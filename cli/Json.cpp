#include "cli/Json.h"

namespace cli::json {
namespace {

void escape(std::string& out, unsigned code)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 15];
}

} // namespace

std::size_t utf8Length(std::string_view text)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    const std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (n == 0 || text.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((at(i) & 0xC0) != 0x80) return 0;
    if (lead == 0xE0 && at(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && at(1) >= 0xA0) return 0;  // a surrogate
    if (lead == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && at(1) >= 0x90) return 0;  // beyond U+10FFFF
    return n;
}

std::string String(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x80) {
            if (u == '"' || u == '\\') out += '\\', out += char(u);
            else if (u == '\n') out += "\\n";
            else if (u == '\r') out += "\\r";
            else if (u == '\t') out += "\\t";
            else if (u < 0x20 || u == 0x7F) escape(out, u);
            else out += char(u);
            ++i;
        } else if (const std::size_t n = utf8Length(text.substr(i)); n > 0) {
            // A C1 control is escaped too: a terminal would take it for a command.
            const auto second = static_cast<unsigned char>(text[i + 1]);
            if (u == 0xC2 && second < 0xA0) escape(out, second);
            else out.append(text.substr(i, n));
            i += n;
        } else {
            escape(out, 0xDC00 + u);
            ++i;
        }
    }
    return out + "\"";
}

std::string Number(std::int64_t n)
{
    return std::to_string(n);
}

std::string Boolean(bool b)
{
    return b ? "true" : "false";
}

Object& Object::add(std::string_view key, const std::string& value)
{
    if (!body_.empty()) body_ += ", ";
    body_ += String(key) + ": " + value;
    return *this;
}

Array& Array::add(const std::string& value)
{
    if (!body_.empty()) body_ += ", ";
    body_ += value;
    return *this;
}

} // namespace cli::json
