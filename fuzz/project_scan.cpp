// The project scan over a small fixed tree, with the fuzzer's bytes as the
// project file: every unit a line names gives one entry or one missing-unit
// report, a unit's entry names an ordinary file, entries are full, folded,
// upper-case paths of at most 255 characters, and at most twelve resource
// files join. A text without NUL bytes with a line naming a unit file looks
// like a project to the commands.
#include "fixture.h"

#include "core/project/ProjectReader.h"
#include "core/project/SourceRecognition.h"
#include "platform/dos/dos.h"

#include <vector>

namespace {

std::string root;

// The project file's possible places: a directory, a subdirectory, the
// drive's root without an extension, and through a link that loops.
const char* const kProjects[] = {"C:\\PROJ\\FUZZ.DPR", "C:\\PROJ\\SUB\\fuzz.dpr", "C:\\FUZZ",
                                 "C:\\PROJ\\LOOP\\LOOP\\FUZZ.DPR"};

// Lines as a project file holds them: CR, CR LF or a lone LF ends one, Ctrl-Z
// ends the text, only the first 255 characters count; what `count` makes of
// each line, summed.
template <class Count>
std::size_t countLines(std::string_view text, Count count)
{
    std::size_t total = 0;
    std::string line;
    bool pending = false;
    auto endLine = [&] {
        total += count(line);
        line.clear();
        pending = false;
    };
    for (std::size_t i = 0; i < text.size() && text[i] != 26; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            pending = true;
            endLine();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        pending = true;
        if (line.size() < kProjectLineLength) line += c;
    }
    if (pending) endLine();
    return total;
}

// The first " in " names a unit, then each " in '" after the apostrophe that
// closes the name before.
std::size_t unitsOnLine(const std::string& line)
{
    std::size_t units = 0;
    std::size_t marker = line.find(" in ");
    while (marker != std::string::npos) {
        ++units;
        const std::size_t close = line.find('\'', marker + 5);
        marker = close == std::string::npos ? close : line.find(" in '", close + 1);
    }
    return units;
}

void checkEntry(const std::string& e, const std::string& what)
{
    fuzz::check(!e.empty() && e.size() <= 255, what + " length");
    fuzz::check(dos::hasDrive(e) && e.size() >= 3 && e[2] == '\\', what + " is not a full path: " + e);
    for (char c : e) fuzz::check(!(c >= 'a' && c <= 'z'), what + " is not in capitals: " + e);
    // Folded: no empty, "." or ".." component.
    std::size_t start = 3;
    while (start < e.size()) {
        const std::size_t end = std::min(e.find('\\', start), e.size());
        const std::string_view c = std::string_view(e).substr(start, end - start);
        fuzz::check(!c.empty() && c != "." && c != "..", what + " is not folded: " + e);
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    root = fuzz::makeWorkDirectory() + "/c";
    for (const char* d : {"/PROJ/SUB", "/PROJ/DIR.RES", "/LIB"}) fuzz::makeDirectory(root + d);
    for (const char* f : {"/PROJ/UNIT1.PAS", "/PROJ/UNIT1.DFM", "/PROJ/unit2.pas", "/PROJ/.HIDDEN.PAS",
                          "/PROJ/FUZZ.OPT", "/PROJ/SUB/X.PAS", "/PROJ/SUB/fuzz.opt", "/LIB/UNIT3.PAS",
                          "/LIB/unit3.dfm", "/UNIT4.PAS"})
        fuzz::writeFile(root + f, "unit");
    for (int i = 1; i <= 13; ++i) fuzz::writeFile(root + "/PROJ/R" + std::to_string(100 + i) + ".res", "res");
    fuzz::makeSymlink(".", root + "/PROJ/LOOP");
    fuzz::makeSymlink("/etc", root + "/PROJ/OUT");
    fuzz::makeSymlink("CYC2", root + "/PROJ/CYC1.PAS");
    fuzz::makeSymlink("CYC1.PAS", root + "/PROJ/CYC2");
    fuzz::mapDrives("C=" + root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes in(data, size);
    const std::string project = kProjects[in.byte() % std::size(kProjects)];
    const std::string text = in.rest();
    fuzz::writeFile(dos::toHost(project), text);

    std::size_t units = 0, forms = 0;
    std::string lastUnit;
    ScanTarget target;
    target.add = [&](const std::string& e) {
        checkEntry(e, "unit entry");
        if (!lastUnit.empty() && e == cut(ChangeExtension(lastUnit, ".DFM"), 255)) {
            ++forms;
            lastUnit.clear();
        } else {
            ++units;
            lastUnit = e;
        }
        // No host file name holds a NUL: such a name is never found.
        fuzz::check(e.find('\0') == std::string::npos, "an entry holds a NUL: " + e);
        fuzz::check(dos::fileExists(e), "entry names no ordinary file: " + e);
    };
    target.missing = [&](const MissingFile& missing) {
        const std::string& name = missing.name;
        fuzz::check(missing.kind == MissingFile::Unit && missing.namedIn.empty(), "a missing unit told as more");
        checkEntry(name, "missing unit");
        ++units;
        lastUnit.clear();
    };
    ScanUnits(project, target);
    const std::size_t unitLines = countLines(text, unitsOnLine);
    fuzz::check(units == unitLines, "units reported " + std::to_string(units) + ", units the lines name "
                                        + std::to_string(unitLines));
    const std::string_view body = std::string_view(text).substr(0, text.find('\x1a'));
    if (body.find('\0') == std::string_view::npos && countLines(text, [](const std::string& line) { return line.find(" in '") != std::string::npos; }) > 0)
        fuzz::check(LooksLikeProject(project), "a text naming a unit file is not taken for a project");
    fuzz::check(forms <= units, "more forms than units");

    std::vector<std::string> others;
    target.add = [&](const std::string& e) {
        checkEntry(e, "resource or options entry");
        others.push_back(e);
    };
    target.missing = [](const MissingFile&) { fuzz::fail("a missing unit outside the unit scan"); };
    ScanResources(project, target);
    fuzz::check(others.size() <= kMaxResourceFiles, "more than twelve resource files");
    const std::string dir = dos::upper(dos::directoryPart(dos::expand(project)));
    for (const auto& e : others) fuzz::check(e.starts_with(dir) && dos::extensionPart(e) == ".RES", "resource " + e);
    others.clear();
    ScanOptions(project, target);
    fuzz::check(others.size() <= 1, "more than one options file");
    return 0;
}
