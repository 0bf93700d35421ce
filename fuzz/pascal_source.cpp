// Pascal source read for the files it names, with the fuzzer's bytes as the
// text: the tokens lie in the source in order; the units, includes,
// resources and {#BACKUP} names are well formed; the same bytes inside a
// comment or a string name nothing; a Ctrl-Z ends the text; a text that
// never says "uses" names no unit unless it is read as the inside of one.
#include "fixture.h"

#include "core/project/PascalLexer.h"
#include "core/project/PascalSource.h"
#include "platform/dos/dos.h"

#include <algorithm>

namespace {

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
           || static_cast<unsigned char>(c) >= 0x80;
}

bool same(const SourceFacts& a, const SourceFacts& b)
{
    const auto sameUnit = [](const UsedUnit& x, const UsedUnit& y) {
        return x.name == y.name && x.path == y.path && x.expression == y.expression;
    };
    const auto sameInclude = [](const IncludedFile& x, const IncludedFile& y) {
        return x.name == y.name && x.inUses == y.inUses;
    };
    const auto sameResource = [](const ResourceFile& x, const ResourceFile& y) {
        return x.name == y.name && x.made == y.made;
    };
    return std::equal(a.units.begin(), a.units.end(), b.units.begin(), b.units.end(), sameUnit)
           && std::equal(a.includes.begin(), a.includes.end(), b.includes.begin(), b.includes.end(), sameInclude)
           && std::equal(a.resources.begin(), a.resources.end(), b.resources.begin(), b.resources.end(), sameResource)
           && a.backups == b.backups;
}

bool nothing(const SourceFacts& f)
{
    return f.units.empty() && f.includes.empty() && f.resources.empty() && f.backups.empty();
}

void checkTokens(const std::string& text)
{
    PascalLexer lexer(text);
    const std::size_t end = std::min(text.find('\x1a'), text.size());
    std::size_t after = 0;
    for (PascalToken t = lexer.next();; t = lexer.next()) {
        const std::size_t at = lexer.offsetOf(t);
        fuzz::check(at >= after && at + t.text.size() <= end, "a token outside the text or out of order");
        if (t.kind == PascalToken::End) break;
        fuzz::check(t.kind == PascalToken::Directive || t.kind == PascalToken::Backup || !t.text.empty(),
                    "an empty token");
        if (t.kind == PascalToken::Word)
            fuzz::check(t.text[0] == '&' || (isWordByte(t.text[0]) && !(t.text[0] >= '0' && t.text[0] <= '9')),
                        "a word that starts with " + std::string(t.text.substr(0, 1)));
        after = at + t.text.size();
    }
}

// Each offset within the text, never going back.
template <typename Items>
void checkOffsets(const Items& items, std::size_t size, const char* what)
{
    std::size_t last = 0;
    for (const auto& item : items) {
        fuzz::check(item.offset >= last && item.offset < size, std::string(what) + " at " + std::to_string(item.offset));
        last = item.offset;
    }
}

void checkFacts(const SourceFacts& f, std::size_t size)
{
    checkOffsets(f.units, size, "a unit");
    checkOffsets(f.includes, size, "an include");
    checkOffsets(f.resources, size, "a resource");
    for (const auto& u : f.units) {
        fuzz::check(!u.name.empty() && u.name.front() != '.' && u.name.back() != '.', "unit name " + u.name);
        for (const char c : u.name) fuzz::check(isWordByte(c) || c == '.' || c == '&', "unit name " + u.name);
        fuzz::check(!(u.path && u.expression), "a unit with both a path and an expression");
        if (u.expression) {
            const std::string& e = *u.expression;
            fuzz::check(e.empty() || (e.front() != ' ' && e.back() != ' '), "expression edges: " + e);
            fuzz::check(e.find("  ") == std::string::npos, "blanks not run together: " + e);
        }
    }
    for (const auto& i : f.includes) {
        fuzz::check(!i.name.empty() && i.name[0] != '+' && i.name[0] != '-' && i.name[0] != '%',
                    "include " + i.name);
    }
    for (const auto& r : f.resources)
        fuzz::check(!r.name.empty() && r.name[0] != '+' && r.name[0] != '-', "resource " + r.name);
    for (const auto& b : f.backups) fuzz::check(!b.empty(), "an empty backup name");
}

std::string without(std::string s, std::string_view bytes)
{
    std::erase_if(s, [&](char c) { return bytes.find(c) != std::string_view::npos; });
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes in(data, size);
    const std::string text = in.rest();
    checkTokens(text);
    const SourceFacts facts = ReadPascalSource(text);
    checkFacts(facts, text.size());
    for (const auto& d : ReadDefinitions(text))
        fuzz::check(!d.name.empty() && d.name == dos::upper(d.name), "definition " + d.name);
    checkFacts(ReadPascalSource(text, true), text.size());

    fuzz::check(same(ReadPascalSource(text + "\x1a uses Late in 'late.pas'; {$I late.inc}"), facts),
                "text after a Ctrl-Z was read");

    std::string lowered = dos::lower(text);
    if (lowered.find("uses") == std::string::npos) fuzz::check(facts.units.empty(), "units without a clause");

    // Inside a comment or a string nothing counts. The blank keeps the
    // comment from being a directive or a {#BACKUP} one.
    const std::string plain = without(text, std::string_view("\x1a", 1));
    fuzz::check(nothing(ReadPascalSource("{ " + without(plain, "}") + "}")), "a brace comment named something");
    fuzz::check(nothing(ReadPascalSource("(* " + without(plain, ")"))), "an open comment named something");
    fuzz::check(nothing(ReadPascalSource("// " + without(plain, "\r\n"))), "a line comment named something");
    fuzz::check(nothing(ReadPascalSource("'" + without(plain, "'\r\n") + "'")), "a string named something");
    return 0;
}
