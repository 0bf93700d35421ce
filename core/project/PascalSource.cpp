#include "core/project/PascalSource.h"

#include "core/project/PascalLexer.h"
#include "platform/dos/dos.h"

#include <algorithm>
#include <iterator>

namespace {

// Reserved words: none of them names a unit, so one ends a uses list that a
// conditional section seemed to continue.
constexpr std::string_view kReserved[] = {
    "AND", "ARRAY", "AS", "ASM", "BEGIN", "CASE", "CLASS", "CONST", "CONSTRUCTOR", "DESTRUCTOR",
    "DISPINTERFACE", "DIV", "DO", "DOWNTO", "ELSE", "END", "EXCEPT", "EXPORTS", "FILE", "FINALIZATION",
    "FINALLY", "FOR", "FUNCTION", "GOTO", "IF", "IMPLEMENTATION", "IN", "INHERITED", "INITIALIZATION",
    "INLINE", "INTERFACE", "IS", "LABEL", "LIBRARY", "MOD", "NIL", "NOT", "OBJECT", "OF", "OPERATOR", "OR",
    "PACKED", "PROCEDURE", "PROGRAM", "PROPERTY", "RAISE", "RECORD", "REPEAT", "RESOURCESTRING", "SET", "SHL",
    "SHR", "STRING", "THEN", "THREADVAR", "TO", "TRY", "TYPE", "UNIT", "UNTIL", "USES", "VAR", "WHILE",
    "WITH",
};

bool isWord(const PascalToken& t, std::string_view word)
{
    return t.kind == PascalToken::Word && dos::equalsNoCase(t.text, word);
}

bool isReserved(const PascalToken& t)
{
    if (t.kind != PascalToken::Word) return false;
    const std::string word = dos::upper(t.text);
    return std::find(std::begin(kReserved), std::end(kReserved), word) != std::end(kReserved);
}

bool isSymbol(const PascalToken& t, char c)
{
    return t.kind == PascalToken::Symbol && t.text[0] == c;
}

std::string blanksRunTogether(std::string_view s)
{
    std::string out;
    for (const char c : s) {
        if (!IsPascalBlank(c)) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The file names a directive gives, each quoted or up to the next blank; at
// most `most`. A switch ("{$I+}", "{$R-}") and compile-time text ("{$I %DATE%}")
// give none, and a later word that looks like one is left out.
std::vector<std::string> fileNames(std::string_view argument, std::size_t most)
{
    std::vector<std::string> names;
    std::size_t i = 0;
    while (names.size() < most) {
        while (i < argument.size() && IsPascalBlank(argument[i])) ++i;
        if (i >= argument.size()) break;
        std::size_t end;
        if (argument[i] == '\'') {
            end = std::min(argument.find('\'', i + 1), argument.size());
            names.emplace_back(argument.substr(i + 1, end - i - 1));
            ++end;
        } else {
            end = i;
            while (end < argument.size() && !IsPascalBlank(argument[end])) ++end;
            names.emplace_back(argument.substr(i, end - i));
        }
        i = end;
    }
    const auto noName = [](const std::string& n) { return n.empty() || n[0] == '+' || n[0] == '-' || n[0] == '%'; };
    if (!names.empty() && noName(names[0])) names.clear();
    std::erase_if(names, noName);
    return names;
}

class SourceReader {
public:
    SourceReader(std::string_view text, bool startsInUses)
        : text_(text), lexer_(text), state_(startsInUses ? List : Outside)
    {
    }

    SourceFacts read()
    {
        PascalToken t = next();
        while (t.kind != PascalToken::End) {
            switch (state_) {
            case Outside:
                if (isWord(t, "uses")) {
                    state_ = List;
                    clauseDepth_ = depth_;
                    resumable_ = 0;
                    t = next();
                } else {
                    t = nextOutside();
                }
                break;
            case List:
                if (isSymbol(t, ';')) {
                    endClause();
                    t = next();
                } else if (isWord(t, "uses")) {
                    t = next();
                } else if (isReserved(t)) {
                    state_ = Outside;
                } else if (t.kind == PascalToken::Word) {
                    t = unitName(t);
                } else {
                    t = next();   // a comma, or what a broken clause holds
                }
                break;
            case AfterName:
                if (isWord(t, "in")) {
                    t = inPart();
                } else {
                    facts_.units.push_back({std::move(name_), std::nullopt, std::nullopt, {}, nameOffset_});
                }
                state_ = List;
                break;
            }
        }
        if (state_ == AfterName) facts_.units.push_back({std::move(name_), std::nullopt, std::nullopt, {}, nameOffset_});
        return std::move(facts_);
    }

private:
    enum State { Outside, List, AfterName };

    std::size_t offsetOf(std::string_view token) const { return std::size_t(token.data() - text_.data()); }

    // The next token that is neither a directive nor a {#BACKUP} comment,
    // taking those in on the way.
    PascalToken next()
    {
        for (;;) {
            PascalToken t = lexer_.next();
            if (t.kind == PascalToken::Directive) {
                directive(t.text);
            } else if (t.kind == PascalToken::Backup) {
                backup(t.text);
            } else {
                return t;
            }
        }
    }

    // Outside a clause only "uses" and the directives matter: the next
    // "uses", or the token after a directive that resumed a clause.
    PascalToken nextOutside()
    {
        for (;;) {
            PascalToken t = lexer_.nextOf("uses");
            if (t.kind == PascalToken::Directive) {
                directive(t.text);
                if (state_ != Outside) return next();
            } else if (t.kind == PascalToken::Backup) {
                backup(t.text);
            } else {
                return t;
            }
        }
    }

    void backup(std::string_view text)
    {
        for (auto& name : fileNames(text, 1)) facts_.backups.push_back(std::move(name));
    }

    // A unit's name, its dotted parts joined; returns the token after it.
    PascalToken unitName(const PascalToken& first)
    {
        name_ = std::string(first.text);
        nameOffset_ = offsetOf(first.text);
        PascalToken t = next();
        while (isSymbol(t, '.')) {
            t = next();
            if (t.kind != PascalToken::Word) break;
            name_ += '.';
            name_ += t.text;
            t = next();
        }
        state_ = AfterName;
        return t;
    }

    // What follows "in": one quoted path, or one in each branch of a
    // conditional section; anything else is an expression, whose operands
    // are kept when it joins strings and names with '+'. Returns the token
    // that ends it.
    PascalToken inPart()
    {
        // The operands of a join, noted without a copy: almost every "in"
        // holds one string, which is no join.
        struct Operand {
            bool isName;
            std::string_view word;   // a name's
            std::size_t path;        // a string's, in `paths`
        };
        std::vector<std::string> paths;
        Operand first{};
        std::vector<Operand> more;
        bool other = false, joined = true, operand = true;   // an operand is due next
        std::size_t operands = 0, from = std::string_view::npos, to = 0, depth = 0;
        PascalToken t = next();
        for (; t.kind != PascalToken::End; t = next()) {
            if (depth == 0 && (isSymbol(t, ',') || isSymbol(t, ';') || isReserved(t))) break;
            if (isSymbol(t, '(')) ++depth;
            if (isSymbol(t, ')') && depth > 0) --depth;
            const std::size_t at = lexer_.offsetOf(t);
            from = std::min(from, at);
            to = at + t.text.size();
            if (operand && (t.kind == PascalToken::String || t.kind == PascalToken::Word)) {
                const Operand o{t.kind == PascalToken::Word, t.text, paths.size()};
                if (operands++ == 0) first = o;
                else more.push_back(o);
                operand = false;
            } else if (!operand && isSymbol(t, '+')) {
                operand = true;
            } else {
                joined = false;
            }
            if (t.kind == PascalToken::String) paths.push_back(std::move(t.value));
            else other = true;
        }
        if (!other && !paths.empty()) {
            for (auto& p : paths) facts_.units.push_back({name_, std::move(p), std::nullopt, {}, nameOffset_});
            return t;
        }
        std::vector<PathPart> parts;
        if (joined && !operand && operands > 0) {
            const auto take = [&](const Operand& o) {
                parts.push_back({o.isName, o.isName ? std::string(o.word) : std::move(paths[o.path])});
            };
            take(first);
            for (const auto& o : more) take(o);
        }
        const std::string_view written = from < to ? text_.substr(from, to - from) : std::string_view();
        facts_.units.push_back({std::move(name_), std::nullopt, blanksRunTogether(written), std::move(parts), nameOffset_});
        return t;
    }

    // A clause that ends inside a conditional section it began outside of
    // may go on in the section's other branches.
    void endClause()
    {
        state_ = Outside;
        resumable_ = depth_ > clauseDepth_ ? depth_ : 0;
    }

    void directive(std::string_view text)
    {
        const DirectiveParts d = SplitDirective(text);
        if (d.name == "IF" || d.name == "IFDEF" || d.name == "IFNDEF" || d.name == "IFOPT") {
            ++depth_;
        } else if (d.name == "ELSE" || d.name == "ELSEIF") {
            if (state_ == Outside && resumable_ != 0 && resumable_ == depth_) state_ = List;
        } else if (d.name == "ENDIF" || d.name == "IFEND") {
            if (depth_ > 0) --depth_;
            // Closed, the section leaves the clause ended in the one around it.
            if (resumable_ > depth_) resumable_ = depth_ > clauseDepth_ ? depth_ : 0;
        } else if (d.name == "I" || d.name == "INCLUDE") {
            for (auto& name : fileNames(d.argument, 1))
                facts_.includes.push_back({std::move(name), state_ != Outside, offsetOf(text)});
        } else if (d.name == "R" || d.name == "RESOURCE") {
            auto names = fileNames(d.argument, 2);
            for (std::size_t i = 0; i < names.size(); ++i)
                facts_.resources.push_back({std::move(names[i]), offsetOf(text), i == 0 && names.size() == 2});
        }
    }

    std::string_view text_;
    PascalLexer lexer_;
    State state_;
    std::string name_;            // the unit whose "in" may follow
    std::size_t nameOffset_ = 0;    // where its name stands
    std::size_t depth_ = 0;         // conditional sections open
    std::size_t clauseDepth_ = 0;   // those open where the last clause began
    std::size_t resumable_ = 0;     // the depth at which it ended inside more of them, or 0
    SourceFacts facts_;
};

// The string values a text defines, a token at a time.
class DefinitionReader {
public:
    std::vector<Definition> read(std::string_view text)
    {
        PascalLexer lexer(text);
        for (PascalToken t = lexer.next(); t.kind != PascalToken::End; t = lexer.next()) {
            if (t.kind == PascalToken::Directive) directive(t.text);
            else if (t.kind != PascalToken::Backup) token(t);
        }
        return std::move(definitions_);
    }

private:
    // How far a declaration "NAME = 'value';" or "NAME: T = 'value';" has come.
    enum Constant { NoConstant, ConstName, ConstColon, ConstType, ConstEquals, ConstValue };

    // A declaration starts after "const" or a ';'.
    void token(const PascalToken& t)
    {
        const bool word = t.kind == PascalToken::Word;
        switch (constant_) {
        case ConstName:
            constant_ = isSymbol(t, '=') ? ConstEquals : isSymbol(t, ':') ? ConstColon : NoConstant;
            break;
        case ConstColon: constant_ = word ? ConstType : NoConstant; break;
        case ConstType: constant_ = isSymbol(t, '=') ? ConstEquals : NoConstant; break;
        case ConstEquals:
            constant_ = t.kind == PascalToken::String ? ConstValue : NoConstant;
            if (constant_ == ConstValue) value_ = t.value;
            break;
        case ConstValue:
            if (isSymbol(t, ';')) definitions_.push_back({dos::upper(name_), std::move(value_)});
            constant_ = NoConstant;
            break;
        case NoConstant:
            if (word && mayStart_) {
                constant_ = ConstName;
                name_ = t.text;
            }
            break;
        }
        mayStart_ = isSymbol(t, ';') || isWord(t, "const") || isWord(t, "resourcestring");
    }

    // {$DEFINE NAME:='value'}, a macro whose value is one string.
    void directive(std::string_view text)
    {
        const DirectiveParts d = SplitDirective(text);
        if (d.name != "DEFINE") return;
        const std::string_view argument = dos::trimmed(d.argument);
        std::size_t end = 0;
        while (end < argument.size() && !IsPascalBlank(argument[end]) && argument[end] != ':') ++end;
        const std::string_view name = argument.substr(0, end), rest = dos::trimmed(argument.substr(end));
        if (name.empty() || !rest.starts_with(":=")) return;
        PascalLexer value(rest.substr(2));
        PascalToken literal = value.next();
        if (literal.kind == PascalToken::String && value.next().kind == PascalToken::End)
            definitions_.push_back({dos::upper(name), std::move(literal.value)});
    }

    Constant constant_ = NoConstant;
    bool mayStart_ = false;
    std::string_view name_;
    std::string value_;
    std::vector<Definition> definitions_;
};

} // namespace

SourceFacts ReadPascalSource(std::string_view text, bool startsInUses)
{
    return SourceReader(text, startsInUses).read();
}

std::vector<Definition> ReadDefinitions(std::string_view text)
{
    return DefinitionReader().read(text);
}

LineIndex::LineIndex(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) starts_.push_back(i + 1);
}

std::size_t LineIndex::lineAt(std::size_t offset) const
{
    return std::size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) + 1;
}
