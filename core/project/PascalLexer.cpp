#include "core/project/PascalLexer.h"

#include "platform/dos/dos.h"

namespace {

constexpr char kCtrlZ = 26;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Letters beyond ASCII count, as they do in identifiers of newer compilers.
bool isWordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool isWordPart(char c)
{
    return isWordStart(c) || isDigit(c);
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// A {#BACKUP name} comment's name part, or nothing for any other comment.
bool backupName(std::string_view inside, std::string_view& name)
{
    constexpr std::string_view kMarker = "#BACKUP";
    if (inside.size() < kMarker.size() || !dos::equalsNoCase(inside.substr(0, kMarker.size()), kMarker)) return false;
    const std::string_view rest = inside.substr(kMarker.size());
    if (!rest.empty() && !IsPascalBlank(rest.front())) return false;
    name = dos::trimmed(rest);
    return true;
}

} // namespace

PascalLexer::PascalLexer(std::string_view source) : source_(source.substr(0, source.find(kCtrlZ)))
{
    if (source_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

PascalToken PascalLexer::next()
{
    const std::string_view s = source_;
    const std::size_t n = s.size();
    const auto at = [&](std::size_t i) { return i < n ? s[i] : '\0'; };
    for (;;) {
        while (pos_ < n && IsPascalBlank(s[pos_])) ++pos_;
        if (pos_ >= n) return {PascalToken::End, s.substr(n), {}};
        const std::size_t start = pos_;
        const char c = s[pos_];

        if (c == '{' || (c == '(' && at(pos_ + 1) == '*')) {
            const std::string_view close = c == '{' ? "}" : "*)";
            const std::size_t from = start + (c == '{' ? 1 : 2);
            const std::size_t end = std::min(s.find(close, from), n);
            pos_ = std::min(end + close.size(), n);
            const std::string_view inside = s.substr(from, end - from);
            if (inside.starts_with('$')) return {PascalToken::Directive, inside.substr(1), {}};
            std::string_view name;
            if (c == '{' && backupName(inside, name)) return {PascalToken::Backup, name, {}};
            continue;
        }
        if (c == '/' && at(pos_ + 1) == '/') {
            while (pos_ < n && !isLineEnd(s[pos_])) ++pos_;
            continue;
        }
        if (c == '\'' || (c == '#' && (isDigit(at(pos_ + 1)) || at(pos_ + 1) == '$'))) {
            // Quoted parts and character codes in a row make one literal. A
            // quote left open ends at the line's end, as no literal spans lines.
            std::string value;
            for (;;) {
                if (at(pos_) == '\'') {
                    ++pos_;
                    while (pos_ < n && !isLineEnd(s[pos_])) {
                        if (s[pos_] == '\'') {
                            if (at(pos_ + 1) != '\'') break;
                            ++pos_;
                        }
                        value += s[pos_++];
                    }
                    if (at(pos_) == '\'') ++pos_;
                } else if (at(pos_) == '#' && (isDigit(at(pos_ + 1)) || at(pos_ + 1) == '$')) {
                    ++pos_;
                    const bool hex = at(pos_) == '$';
                    if (hex) ++pos_;
                    unsigned code = 0;
                    while (pos_ < n && (hex ? isHexDigit(s[pos_]) : isDigit(s[pos_]))) {
                        const char d = s[pos_++];
                        const unsigned digit = isDigit(d) ? unsigned(d - '0') : unsigned((d | 0x20) - 'a' + 10);
                        code = (code * (hex ? 16 : 10) + digit) & 0xFFFF;
                    }
                    value += char(code & 0xFF);
                } else {
                    break;
                }
            }
            return {PascalToken::String, s.substr(start, pos_ - start), std::move(value)};
        }
        if (isWordStart(c) || (c == '&' && isWordStart(at(pos_ + 1)))) {
            // "&" keeps a reserved word from being one, so it stays in the text.
            ++pos_;
            while (pos_ < n && isWordPart(s[pos_])) ++pos_;
            return {PascalToken::Word, s.substr(start, pos_ - start), {}};
        }
        if (isDigit(c) || ((c == '$' || c == '%' || c == '&') && isHexDigit(at(pos_ + 1)))) {
            ++pos_;
            while (pos_ < n && isWordPart(s[pos_])) ++pos_;
            return {PascalToken::Number, s.substr(start, pos_ - start), {}};
        }
        ++pos_;
        return {PascalToken::Symbol, s.substr(start, 1), {}};
    }
}

DirectiveParts SplitDirective(std::string_view directive)
{
    std::size_t end = 0;
    while (end < directive.size() && isWordPart(directive[end])) ++end;
    return {dos::upper(directive.substr(0, end)), directive.substr(end)};
}
