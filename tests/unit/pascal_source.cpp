// Pascal source read for the files it names: uses clauses, include files,
// resources and {#BACKUP} comments, with comments, strings and conditional
// sections as the compilers read them.
#include "core/project/PascalLexer.h"
#include "core/project/PascalSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAreArray;

namespace {

// A unit of a clause written short: "Name", "Name=path" or "Name~expression".
std::string shown(const UsedUnit& u)
{
    // A literal path is tried first, then an expression. Both tests ask whether a value is there,
    // not whether it is empty, so "uses A in ;" shows as "A~" while a plain "uses A;" shows as
    // "A".
    if (u.path) return u.name + "=" + *u.path;
    if (u.expression) return u.name + "~" + *u.expression;
    return u.name;
}

// The units in the order the reader reports them, repeats included. With `startsInUses` the text
// is read as if a uses clause were already open, as in an include file named inside one.
std::vector<std::string> units(std::string_view text, bool startsInUses = false)
{
    std::vector<std::string> out;
    for (const auto& u : ReadPascalSource(text, startsInUses).units) out.push_back(shown(u));
    return out;
}

// `name` labels a failure; an empty `expected` demands that the text names no unit at all.
struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
};

// Order and count must match as well as the names. A case that fails does not stop the ones after
// it.
void expectUnits(const std::vector<Case>& cases)
{
    for (const auto& c : cases) EXPECT_THAT(units(c.text), ElementsAreArray(c.expected)) << c.name;
}

} // namespace

TEST(PascalUses, CommentsAndStringsNameNoUnits)
{
    expectUnits({
        {"the project's clause, forms in comments",
         "program P;\r\nuses\r\n  Forms,\r\n  Unit1 in 'Unit1.pas' {Form1},\r\n"
         "  Unit2 in 'sub\\Unit2.pas' (*Frame*);\r\nbegin\r\n  Application.Title := 'Backup in progress';\r\nend.\r\n",
         {"Forms", "Unit1=Unit1.pas", "Unit2=sub\\Unit2.pas"}},
        {"units commented out three ways",
         "uses A, // Old in 'old.pas',\n { Gone in 'gone.pas', } (* Gone2 in 'g2.pas', *) B;",
         {"A", "B"}},
        {"a brace comment ends at the first closing brace", "uses { a (* } A, (* b { *) B;", {"A", "B"}},
        {"uses in a comment or a string starts nothing",
         "{ uses X in 'x.pas'; } // uses Y;\nconst S = 'uses Z in ''z.pas'';';\nbegin end.", {}},
        {"a quote in a comment does not open a string", "{ don't } uses A;", {"A"}},
        {"an open quote ends at the line's end", "const S = 'never closed\nuses A;", {"A"}},
        {"doubled quotes and character codes", "uses A in 'it''s'#46'pas', B in #$41'.pas';",
         {"A=it's.pas", "B=A.pas"}},
        {"interface and implementation clauses",
         "unit U;\ninterface\nuses Classes, Dotted.Name.Here;\nimplementation\nuses Helper;\nend.",
         {"Classes", "Dotted.Name.Here", "Helper"}},
        {"letter case of the words does not matter", "USES A IN 'a.pas';", {"A=a.pas"}},
        {"a reserved word used as a name", "var &uses: Integer; begin &uses := 1 end.", {}},
        {"words and numbers that only hold uses",
         "var Reuses, usesA, &Buses: Integer;\nconst N = 1uses + $Fuses;\nbegin end.", {}},
        {"uses right after a literal starts a clause", "const S = #65uses A;\nconst T = 'x'uses B;", {"A", "B"}},
        {"uses right after a symbol starts a clause", "x:=$uses A; y:=#uses B; (uses C; {}uses D;",
         {"A", "B", "C", "D"}},
        {"a clause cut off by the end of the text", "uses A, B", {"A", "B"}},
        {"text after a Ctrl-Z is not read", "uses A;\x1a uses B;", {"A"}},
        {"a byte order mark before the first word", "\xEF\xBB\xBFuses A;", {"A"}},
    });
}

// An expression is kept as source text with its quotes, each run of blanks and line ends shrunk to
// one space. A comma inside parentheses belongs to the expression, so B still follows as a unit of
// its own. Literals in opposite branches are alternatives, not parts of a sum, and give A twice.
TEST(PascalUses, AnInPathBuiltByAnExpressionIsNamedAsWritten)
{
    expectUnits({
        {"concatenation", "uses A in 'sub\\' + 'a.pas', B in 'b.pas';", {"A~'sub\\' + 'a.pas'", "B=b.pas"}},
        {"a constant", "uses A in\n   UnitDir   +\n 'a.pas';", {"A~UnitDir + 'a.pas'"}},
        {"a call with a comma inside", "uses A in Path('x', 'y'), B;", {"A~Path('x', 'y')", "B"}},
        {"nothing after in", "uses A in ;", {"A~"}},
        {"one path in each branch is no expression",
         "uses A in {$IFDEF X}'ax.pas'{$ELSE}'ay.pas'{$ENDIF}, B;", {"A=ax.pas", "A=ay.pas", "B"}},
    });
}

TEST(PascalUses, AnExpressionOfStringsAndNamesJoinedByPlusKeepsItsParts)
{
    const auto parts = [](std::string_view text) {
        std::vector<std::string> out;
        for (const auto& u : ReadPascalSource(text).units)
            for (const auto& p : u.parts) out.push_back((p.isName ? "name " : "string ") + p.text);
        return out;
    };
    EXPECT_THAT(parts("uses A in 'lib\\' + FFMPEG_DIR + '\\a.pas';"),
                ElementsAreArray({"string lib\\", "name FFMPEG_DIR", "string \\a.pas"}));
    EXPECT_THAT(parts("uses A in Dir+'a.pas', B in 'b' + 'c';"),
                ElementsAreArray({"name Dir", "string a.pas", "string b", "string c"}));
    // Anything else is no join: its parts are not known.
    for (const char* other : {"uses A in Path('x');", "uses A in 'a' + ;", "uses A in Dir Dir;", "uses A in 'a' - 'b';",
                              "uses A in ;"})
        EXPECT_THAT(parts(other), ElementsAreArray<std::string>({})) << other;
}

TEST(PascalSource, DefinitionsOfStringsByMacroAndByConstant)
{
    const std::vector<Definition> definitions = ReadDefinitions(
        "{$MACRO ON}{$DEFINE FFMPEG_DIR:='ffmpeg'}{$define Other := 'it''s'}{$DEFINE PLAIN}{$DEFINE N:=3}\n"
        "const\n  LibDir = 'lib';\n  Typed: string = 'typed';\n  Joined = 'a' + 'b';\n  Number = 1;\n"
        "begin\n  X := 'assigned';\n  if Y = 'compared' then;\nend.");
    std::vector<std::string> defined;
    for (const auto& d : definitions) defined.push_back(d.name + "=" + d.value);
    EXPECT_THAT(defined, ElementsAreArray({"FFMPEG_DIR=ffmpeg", "OTHER=it's", "LIBDIR=lib", "TYPED=typed"}));
}

TEST(PascalSource, WhatItNamesKnowsItsLine)
{
    const std::string text =
        "program P;\r\nuses\r\n  A,\r\n  B in 'b.pas';\r{ two\nlines }\n{$I x.inc}\n\n{$R 'r.res' 'r.rc'}{$R *.res}";
    const SourceFacts f = ReadPascalSource(text);
    const LineIndex lines(text);
    ASSERT_EQ(f.units.size(), 2u);
    EXPECT_EQ(lines.lineAt(f.units[0].offset), 3u);
    EXPECT_EQ(lines.lineAt(f.units[1].offset), 4u);
    ASSERT_EQ(f.includes.size(), 1u);
    EXPECT_EQ(lines.lineAt(f.includes[0].offset), 7u);
    ASSERT_EQ(f.resources.size(), 3u);
    EXPECT_EQ(lines.lineAt(f.resources[2].offset), 9u);
    EXPECT_TRUE(f.resources[0].made);   // the build makes r.res from r.rc
    EXPECT_FALSE(f.resources[1].made);
    EXPECT_FALSE(f.resources[2].made);
    EXPECT_EQ(lines.lineAt(0), 1u);
    EXPECT_EQ(lines.lineAt(text.size()), 9u);
}

// No condition is evaluated. Each branch starts from the state in force where its section opened:
// in "uses A, {$IFDEF X} B; {$ELSE} C;" the semicolon after B closes the clause for that branch
// only, so C still counts. The last case guards the reverse, where an else must not reopen a
// clause that ended before its section began.
TEST(PascalUses, ConditionalSectionsAreReadThroughEveryBranch)
{
    expectUnits({
        {"units in both branches",
         "uses\n{$IFDEF WINDOWS} Windows, {$ELSE} BaseUnix, {$ENDIF}\n{$IFNDEF FPC}Old,{$ENDIF} SysUtils;",
         {"Windows", "BaseUnix", "Old", "SysUtils"}},
        {"a clause each branch ends itself", "uses A, {$IFDEF X} B; {$ELSE} C; {$ENDIF}\nconst D = 1;",
         {"A", "B", "C"}},
        {"nested sections", "uses {$IF X} {$IFDEF Y} A; {$ELSE} B; {$ENDIF} {$ELSEIF Z} C; {$IFEND}",
         {"A", "B", "C"}},
        {"a whole clause in each branch", "{$IFDEF X} uses A; {$ELSE} uses B; {$ENDIF} type T = Integer;",
         {"A", "B"}},
        {"a branch that holds no units", "{$IFDEF X}\nuses A;\n{$ELSE}\nconst B = 1;\n{$ENDIF}", {"A"}},
        {"an else after the clause's own section has closed",
         "{$IFDEF X} {$ENDIF} uses A; {$IFDEF Y} const C = 1; {$ELSE} var V: Integer; {$ENDIF}", {"A"}},
    });
}

TEST(PascalUses, AnIncludeFileNamedInAClauseGoesOnWithIt)
{
    EXPECT_THAT(units("Extra in 'extra.pas',\r\n  More,", true), ElementsAreArray({"Extra=extra.pas", "More"}));
    // The same kind of text without the flag has no uses word before it, so it names nothing.
    EXPECT_THAT(units("Extra in 'extra.pas',"), ElementsAreArray<std::string>({}));
    // One include before the clause, one between uses and its semicolon, one after it; only the
    // middle one has to be read on as part of the clause.
    const SourceFacts facts = ReadPascalSource("{$I top.inc} uses {$I units.inc} Forms; {$I body.inc}");
    // Stops the test here on a wrong count, since the lines below index the vector.
    ASSERT_EQ(facts.includes.size(), 3u);
    EXPECT_FALSE(facts.includes[0].inUses);
    EXPECT_TRUE(facts.includes[1].inUses);
    EXPECT_FALSE(facts.includes[2].inUses);
}

TEST(PascalDirectives, IncludesResourcesAndBackupComments)
{
    struct DirectiveCase {
        const char* name;
        std::string text;
        std::vector<std::string> includes, resources, backups;
    };
    const DirectiveCase cases[] = {
        {"include, both spellings, quoted or not",
         "{$I defs.inc}{$INCLUDE 'my defs.inc'}(*$I old.inc*){$i lower}{$Include  spaced.inc  }",
         {"defs.inc", "my defs.inc", "old.inc", "lower", "spaced.inc"}, {}, {}},
        {"switches and compile-time texts are no includes",
         "{$I+}{$I-}{$I-,R+}{$I %DATE%}{$IOCHECKS ON}{$IFDEF I}{$ENDIF}{$INLINE ON}{$I}", {}, {}, {}},
        {"resources: star, two files, no extension",
         "{$R *.res}{$R 'icons.res' 'icons.rc'}{$RESOURCE extra}{$R sub\\*.dfm}", {},
         {"*.res", "icons.res", "icons.rc", "extra", "sub\\*.dfm"}, {}},
        {"range-check switches are no resources", "{$R+}{$R-}{$RANGECHECKS ON}{$REALCOMPATIBILITY ON}", {}, {}, {}},
        {"a second word that is no file name", "{$R x.res +}{$R y.res ''}{$R- z.res}", {}, {"x.res", "y.res"}, {}},
        {"backup comments", "{#BACKUP readme.txt}{#backup 'my notes.txt'}{#BACKUP   docs\\*.txt  }", {}, {},
         {"readme.txt", "my notes.txt", "docs\\*.txt"}},
        {"look-alikes are not backup comments", "{#BACKUPS x}{ #BACKUP y}(*#BACKUP z*)// {#BACKUP w}", {}, {}, {}},
        {"directives in comments and strings count for nothing",
         "// {$I a.inc}\n{ {$I b.inc} }\nconst S = '{$I c.inc}{$R d.res}';", {}, {}, {}},
        {"every branch of a section", "{$IFDEF X}{$I x.inc}{$ELSE}{$I y.inc}{$ENDIF}", {"x.inc", "y.inc"}, {}, {}},
    };
    for (const auto& c : cases) {
        const SourceFacts f = ReadPascalSource(c.text);
        std::vector<std::string> includes;
        for (const auto& i : f.includes) includes.push_back(i.name);
        EXPECT_THAT(includes, ElementsAreArray(c.includes)) << c.name;
        std::vector<std::string> resources;
        for (const auto& r : f.resources) resources.push_back(r.name);
        EXPECT_THAT(resources, ElementsAreArray(c.resources)) << c.name;
        EXPECT_THAT(f.backups, ElementsAreArray(c.backups)) << c.name;
    }
}

TEST(PascalLexer, TokensKeepTheirPlaceInTheSource)
{
    // Comments and blanks yield no token but still count towards the offsets. The string 's'#13 is
    // one token placed at its opening quote, 15; the directive's brace is at 22, yet its place is
    // 24, the first character after "{$".
    const std::string text = "uses {c} A(*d*)'s'#13 {$I x} //e\n;";
    PascalLexer lexer(text);
    std::vector<std::pair<PascalToken::Kind, std::size_t>> seen;
    // The End token only stops the loop and is not recorded.
    for (PascalToken t = lexer.next(); t.kind != PascalToken::End; t = lexer.next())
        seen.emplace_back(t.kind, lexer.offsetOf(t));
    const std::vector<std::pair<PascalToken::Kind, std::size_t>> expected = {
        {PascalToken::Word, 0}, {PascalToken::Word, 9},       {PascalToken::String, 15},
        {PascalToken::Directive, 24}, {PascalToken::Symbol, 33},
    };
    EXPECT_EQ(seen, expected);
}
