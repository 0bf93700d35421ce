#include "core/project/PascalLexer.h"

#include "platform/dos/dos.h"

#include <array>

namespace {

constexpr char kCtrlZ = 26;

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Letters beyond ASCII count, as they do in identifiers of newer compilers.
constexpr bool isWordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Looked up, as most of a source's bytes are words.
constexpr auto kWordPart = [] {
    std::array<bool, 256> part {};
    for (int c = 0; c < 256; ++c) part[std::size_t(c)] = isWordStart(char(c)) || isDigit(char(c));
    return part;
}();

bool isWordPart(char c)
{
    return kWordPart[static_cast<unsigned char>(c)];
}

// The bytes that lex the same wherever they stand: white space, word parts
// and the symbols that start nothing longer.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain {};
    for (int c = 0; c < 256; ++c) plain[std::size_t(c)] = kWordPart[std::size_t(c)] || c <= ' ';
    for (const char c : std::string_view("!\")*+,-.:;<=>?@[\\]^`|}~")) plain[static_cast<unsigned char>(c)] = true;
    return plain;
}();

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

inline bool PascalLexer::atComment() const
{
    const char c = source_[pos_];
    return c == '{' || (c == '(' && at(pos_ + 1) == '*');
}

inline bool PascalLexer::atString() const
{
    const char c = source_[pos_];
    return c == '\'' || (c == '#' && (isDigit(at(pos_ + 1)) || at(pos_ + 1) == '$'));
}

PascalToken PascalLexer::comment()
{
    const std::string_view s = source_;
    const std::size_t n = s.size();
    const char c = s[pos_];
    const std::string_view close = c == '{' ? "}" : "*)";
    const std::size_t from = pos_ + (c == '{' ? 1 : 2);
    const std::size_t end = std::min(s.find(close, from), n);
    pos_ = std::min(end + close.size(), n);
    const std::string_view inside = s.substr(from, end - from);
    if (inside.starts_with('$')) return {PascalToken::Directive, inside.substr(1), {}};
    std::string_view name;
    if (c == '{' && backupName(inside, name)) return {PascalToken::Backup, name, {}};
    return {};
}

void PascalLexer::string(std::string* value)
{
    // Quoted parts and character codes in a row make one literal. A quote
    // left open ends at the line's end, as no literal spans lines.
    const std::string_view s = source_;
    const std::size_t n = s.size();
    for (;;) {
        if (at(pos_) == '\'') {
            ++pos_;
            while (pos_ < n && !isLineEnd(s[pos_])) {
                if (s[pos_] == '\'') {
                    if (at(pos_ + 1) != '\'') break;
                    ++pos_;
                }
                if (value) *value += s[pos_];
                ++pos_;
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
            if (value) *value += char(code & 0xFF);
        } else {
            return;
        }
    }
}

inline void PascalLexer::skipWordPart()
{
    while (pos_ < source_.size() && isWordPart(source_[pos_])) ++pos_;
}

PascalToken PascalLexer::next()
{
    const std::string_view s = source_;
    const std::size_t n = s.size();
    for (;;) {
        while (pos_ < n && IsPascalBlank(s[pos_])) ++pos_;
        if (pos_ >= n) return {PascalToken::End, s.substr(n), {}};
        const std::size_t start = pos_;
        const char c = s[pos_];

        if (atComment()) {
            PascalToken t = comment();
            if (t.kind != PascalToken::End) return t;
            continue;
        }
        if (c == '/' && at(pos_ + 1) == '/') {
            while (pos_ < n && !isLineEnd(s[pos_])) ++pos_;
            continue;
        }
        if (atString()) {
            std::string value;
            string(&value);
            return {PascalToken::String, s.substr(start, pos_ - start), std::move(value)};
        }
        if (isWordStart(c) || (c == '&' && isWordStart(at(pos_ + 1)))) {
            // "&" keeps a reserved word from being one, so it stays in the text.
            ++pos_;
            skipWordPart();
            return {PascalToken::Word, s.substr(start, pos_ - start), {}};
        }
        if (isDigit(c) || ((c == '$' || c == '%' || c == '&') && isHexDigit(at(pos_ + 1)))) {
            ++pos_;
            skipWordPart();
            return {PascalToken::Number, s.substr(start, pos_ - start), {}};
        }
        ++pos_;
        return {PascalToken::Symbol, s.substr(start, 1), {}};
    }
}

PascalToken PascalLexer::nextOf(std::string_view word)
{
    // Most of a source is code no one asks about. Of it only the bytes that
    // may start a comment, a literal or a number, and `word`'s first letter,
    // need a look: every other byte lexes the same wherever it stands.
    const std::string_view s = source_;
    const std::size_t n = s.size();
    const char first = char(word.front() | 0x20);
    std::size_t boundary = pos_;   // where a token starts for sure
    for (;;) {
        std::size_t i = pos_;
        while (i < n && kPlain[static_cast<unsigned char>(s[i])] && char(s[i] | 0x20) != first) ++i;
        pos_ = i;
        if (pos_ >= n) return {PascalToken::End, s.substr(n), {}};
        const std::size_t start = pos_;
        const char c = s[pos_];

        if (isWordPart(c)) {
            // Within a word or a number when a word part comes before it
            // since the last token that was read whole.
            const bool starts = start == boundary || !isWordPart(s[start - 1]);
            skipWordPart();
            const std::string_view w = s.substr(start, pos_ - start);
            if (starts && w.size() == word.size() && dos::equalsNoCase(w, word)) return {PascalToken::Word, w, {}};
            continue;
        }
        if (atComment()) {
            PascalToken t = comment();
            if (t.kind != PascalToken::End) return t;
        } else if (c == '/' && at(pos_ + 1) == '/') {
            while (pos_ < n && !isLineEnd(s[pos_])) ++pos_;
        } else if (atString()) {
            string(nullptr);
        } else if (((c == '$' || c == '%' || c == '&') && isHexDigit(at(pos_ + 1)))
                   || (c == '&' && isWordStart(at(pos_ + 1)))) {
            // A number, or a word after '&', which is never `word`.
            ++pos_;
            skipWordPart();
        } else {
            ++pos_;
        }
        boundary = pos_;
    }
}

DirectiveParts SplitDirective(std::string_view directive)
{
    std::size_t end = 0;
    while (end < directive.size() && isWordPart(directive[end])) ++end;
    return {dos::upper(directive.substr(0, end)), directive.substr(end)};
}
