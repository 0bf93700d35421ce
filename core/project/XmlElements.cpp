#include "core/project/XmlElements.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>' || c == '=';
}

void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// An attribute value with its five entities and character references decoded.
std::string decoded(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::size_t semicolon = raw[i] == '&' ? raw.find(';', i) : std::string_view::npos;
        if (semicolon == std::string_view::npos) {
            out += raw[i];
            continue;
        }
        const std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
        if (entity == "amp") out += '&';
        else if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            std::uint32_t code = 0;
            for (const char c : entity.substr(hex ? 2 : 1)) {
                const int digit = c >= '0' && c <= '9' ? c - '0'
                                  : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                                 : -1;
                if (digit < 0 || code > 0x10FFFF) break;
                code = code * (hex ? 16 : 10) + std::uint32_t(digit);
            }
            appendUtf8(out, code);
        } else {
            out += raw.substr(i, semicolon - i + 1);   // unknown: as written
        }
        i = semicolon;
    }
    return out;
}

} // namespace

bool XmlElements::skipPast(std::string_view end)
{
    const std::size_t at = bytes_.find(end, pos_);
    if (at == std::string_view::npos) return false;
    pos_ = at + end.size();
    return true;
}

void XmlElements::countLines(std::size_t to)
{
    line_ += std::size_t(std::count(bytes_.begin() + std::ptrdiff_t(counted_), bytes_.begin() + std::ptrdiff_t(to), '\n'));
    counted_ = to;
}

XmlElements::Event XmlElements::next()
{
    if (endPending_) {
        endPending_ = false;
        return End;
    }
    for (;;) {
        const std::size_t open = bytes_.find('<', pos_);
        if (open == std::string_view::npos || open + 1 >= bytes_.size()) return Done;
        pos_ = open + 1;
        const std::string_view rest = bytes_.substr(pos_);
        if (rest.starts_with("!--")) {
            if (!skipPast("-->")) return Done;
        } else if (rest.starts_with("![CDATA[")) {
            if (!skipPast("]]>")) return Done;
        } else if (rest.starts_with('?') || rest.starts_with('!')) {
            if (!skipPast(">")) return Done;
        } else if (rest.starts_with('/')) {
            const std::size_t close = bytes_.find('>', pos_);
            if (close == std::string_view::npos) return Done;
            std::size_t end = pos_ + 1;
            while (end < close && !isNameEnd(bytes_[end])) ++end;
            name_ = bytes_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = close + 1;
            return End;
        } else {
            break;
        }
    }
    // A start tag: its name, then its attributes up to '>' or "/>".
    countLines(pos_);
    std::size_t i = pos_;
    while (i < bytes_.size() && !isNameEnd(bytes_[i])) ++i;
    name_ = bytes_.substr(pos_, i - pos_);
    attributes_.clear();
    for (;;) {
        while (i < bytes_.size() && isSpace(bytes_[i])) ++i;
        if (i >= bytes_.size()) return Done;
        if (bytes_[i] == '>') {
            pos_ = i + 1;
            return Start;
        }
        if (bytes_[i] == '/') {
            if (i + 1 >= bytes_.size() || bytes_[i + 1] != '>') return Done;
            pos_ = i + 2;
            endPending_ = true;
            return Start;
        }
        const std::size_t nameStart = i;
        while (i < bytes_.size() && !isNameEnd(bytes_[i])) ++i;
        const std::string_view attribute = bytes_.substr(nameStart, i - nameStart);
        while (i < bytes_.size() && isSpace(bytes_[i])) ++i;
        if (i >= bytes_.size() || bytes_[i] != '=' || attribute.empty()) return Done;
        ++i;
        while (i < bytes_.size() && isSpace(bytes_[i])) ++i;
        if (i >= bytes_.size() || (bytes_[i] != '"' && bytes_[i] != '\'')) return Done;
        const std::size_t close = bytes_.find(bytes_[i], i + 1);
        if (close == std::string_view::npos) return Done;
        attributes_.emplace_back(attribute, bytes_.substr(i + 1, close - i - 1));
        i = close + 1;
    }
}

std::string XmlElements::attribute(std::string_view name) const
{
    for (const auto& [n, value] : attributes_)
        if (n == name) return decoded(value);
    return {};
}

bool XmlElements::hasAttribute(std::string_view name) const
{
    return std::any_of(attributes_.begin(), attributes_.end(), [&](const auto& a) { return a.first == name; });
}
