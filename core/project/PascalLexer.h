// Pascal source taken apart into the tokens that matter for finding the
// files a program is built from: words, string literals, symbols, compiler
// directives and {#BACKUP} comments. Every other comment is skipped, so text
// in a comment or a string never looks like code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct PascalToken {
    enum Kind { End, Word, String, Number, Symbol, Directive, Backup };
    Kind kind = End;
    // The token's own text in the source: a word (with its '&' when it has
    // one), a number, one symbol, a string literal as written; for a directive what follows its '$', for a
    // {#BACKUP} comment what follows the word, both up to the closing brace.
    std::string_view text;
    std::string value;   // a string literal's characters, quotes undone, #codes joined
};

class PascalLexer {
public:
    // The text ends at its end or at a Ctrl-Z; a byte order mark is skipped.
    explicit PascalLexer(std::string_view source);
    PascalToken next();
    // The next directive, {#BACKUP} comment or the word `word` (a word of
    // letters, in any case, without '&'), or the end: what lies between is stepped over as next()
    // would read it, but never made into tokens.
    PascalToken nextOf(std::string_view word);
    // Where the token starts in the source.
    std::size_t offsetOf(const PascalToken& token) const { return std::size_t(token.text.data() - source_.data()); }

private:
    char at(std::size_t i) const { return i < source_.size() ? source_[i] : '\0'; }
    bool atComment() const;
    bool atString() const;
    // At a comment's opening: steps over it, giving a directive or a
    // {#BACKUP} comment as its token, any other comment as End.
    PascalToken comment();
    // At a literal's opening: steps over it, joining its characters into
    // `value` unless that is null.
    void string(std::string* value);
    void skipWordPart();

    std::string_view source_;
    std::size_t pos_ = 0;
};

// White space between tokens: every byte up to the blank.
inline bool IsPascalBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// A directive's name ("I", "IFDEF") in capitals, and the text after it.
struct DirectiveParts {
    std::string name;
    std::string_view argument;
};
DirectiveParts SplitDirective(std::string_view directive);
