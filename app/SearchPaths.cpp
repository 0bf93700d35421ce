/*
 * Collects the unit directories, include directories and project units that the settings files
 * beside a project name. ReadSearchPaths tries four file kinds in a fixed order; a parser for each
 * returns the paths as written, and one Collected object completes them against the project's
 * directory, drops repeats and keeps only directories that exist. The parsers touch no disk and
 * judge no path, so the rules on macros, drives and duplicates live in fullPath and Collected
 * alone.
 */
#include "app/SearchPaths.h"

#include "app/ProjectReader.h"
#include "app/SourceFiles.h"
#include "components/Helpers.h"
#include "platform/dos/dos.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <unordered_set>

namespace {

// Paths as the files write them, before they are taken against anything.
struct WrittenPaths {
    // projectUnits is filled only from .lpi files; the other parsers leave it empty.
    std::vector<std::string> units, includes, projectUnits;
};

using dos::trimmed;

// A list of paths separated by ';', each maybe in double quotes.
void addList(std::vector<std::string>& to, std::string_view list)
{
    // The list "C:\My Lib";;src gives C:\My Lib and src: quotes are dropped wherever they stand
    // and empty items skipped.
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(';'), list.size());
        std::string path;
        for (const char c : trimmed(list.substr(0, end)))
            if (c != '"') path += c;
        // Trimmed again because blanks that stood inside the quotes only reach the ends once the
        // quotes are gone.
        if (!trimmed(path).empty()) to.emplace_back(trimmed(path));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
}

// MSBuild: the elements, wherever they stand (every configuration's group).
WrittenPaths fromDproj(std::string_view bytes)
{
    WrittenPaths w;
    // fromRawData does not copy, so bytes must outlive the reader. Malformed XML makes atEnd()
    // true, which ends the loop and keeps the paths found so far.
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const bool units = xml.name() == QLatin1String("DCC_UnitSearchPath");
        if (!units && xml.name() != QLatin1String("DCC_IncludePath")) continue;
        const std::string list = xml.readElementText(QXmlStreamReader::SkipChildElements).toStdString();
        if (units) addList(w.units, list);
        // A unit search path also serves as an include path, so it goes into both lists.
        addList(w.includes, list);
    }
    return w;
}

// Lines of a text, at CR, LF or both.
template <typename Fn>
void forEachLine(std::string_view bytes, Fn fn)
{
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
        fn(bytes.substr(0, end));
        // A CR LF pair is cut at the CR and gives an extra empty line at the LF; the callers
        // ignore empty lines.
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
}

// An INI file: SearchPath= in [Directories].
WrittenPaths fromDof(std::string_view bytes)
{
    WrittenPaths w;
    bool inDirectories = false;
    forEachLine(bytes, [&](std::string_view line) {
        line = trimmed(line);
        if (line.starts_with('[')) {
            // Any other section header switches this off again, so a SearchPath key elsewhere is
            // not taken.
            inDirectories = dos::equalsNoCase(line, "[Directories]");
            return;
        }
        const std::size_t eq = line.find('=');
        if (!inDirectories || eq == std::string_view::npos) return;
        if (!dos::equalsNoCase(trimmed(line.substr(0, eq)), "SearchPath")) return;
        addList(w.units, line.substr(eq + 1));
        addList(w.includes, line.substr(eq + 1));
    });
    return w;
}

// Command-line options a line each: Delphi's -U and -I, Free Pascal's -Fu
// and -Fi (letters as written: -FU and -FI mean other things).
WrittenPaths fromCfg(std::string_view bytes)
{
    WrittenPaths w;
    forEachLine(bytes, [&](std::string_view line) {
        line = trimmed(line);
        // The tests are case-sensitive, so "-FU" and "-FI" match none of the four; a line carries
        // one option at most.
        if (line.starts_with("-Fu")) addList(w.units, line.substr(3));
        else if (line.starts_with("-Fi")) addList(w.includes, line.substr(3));
        else if (line.starts_with("-U")) addList(w.units, line.substr(2));
        else if (line.starts_with("-I")) addList(w.includes, line.substr(2));
    });
    return w;
}

// Lazarus: SearchPaths of every build mode, and the Units list, whose items
// are Unit0, Unit1, ... or, in newer files, Unit.
WrittenPaths fromLpi(std::string_view bytes)
{
    WrittenPaths w;
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    // depth counts the open elements and unitsDepth holds the depth of the open Units element, or
    // -1 outside one. With Units at depth 3, its items are at 4 and their Filename and
    // IsPartOfProject at 5.
    int depth = 0, unitsDepth = -1;
    std::string file;
    bool part = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = xml.name();
            const std::string value = xml.attributes().value(QLatin1String("Value")).toString().toStdString();
            if (name == QLatin1String("OtherUnitFiles")) {
                addList(w.units, value);
            } else if (name == QLatin1String("IncludeFiles")) {
                addList(w.includes, value);
            } else if (name == QLatin1String("Units") && unitsDepth < 0) {
                unitsDepth = depth;
            } else if (unitsDepth >= 0 && depth == unitsDepth + 1) {
                // A new item begins; values left from the previous one must not leak into an item
                // that lacks a Filename or IsPartOfProject.
                file.clear();
                part = false;
            } else if (unitsDepth >= 0 && depth == unitsDepth + 2) {
                if (name == QLatin1String("Filename")) file = value;
                if (name == QLatin1String("IsPartOfProject")) part = dos::equalsNoCase(value, "True");
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The item is judged at its end because its two child elements may come in either
            // order. depth still counts the closing element here, so it is lowered only
            // afterwards.
            if (unitsDepth >= 0 && depth == unitsDepth + 1 && part && !file.empty()) w.projectUnits.push_back(file);
            if (depth == unitsDepth) unitsDepth = -1;
            --depth;
        }
    }
    return w;
}

// A written path as a full DOS path in capitals; empty for one that names
// a macro or lies on no drive.
std::string fullPath(const std::string& written, const std::string& projectDir)
{
    // "$(BDS)\lib" gives an empty result, since macros are not expanded here; any other name
    // holding a '$' is dropped as well.
    if (written.find('$') != std::string::npos) return {};
    // A leading '/' marks a host path, which has to be translated to a drive first; CompleteIn
    // would take it as the root of the project's drive.
    if (written.starts_with('/')) {
        const std::string dos = dos::fromHost(written);
        return dos.empty() ? std::string() : EntryText(dos);
    }
    return CompleteIn(written, projectDir);
}

// Gathers the paths of several files in the order they are taken; a path named again keeps its
// first place.
class Collected {
public:
    explicit Collected(std::string projectPath)
        : project_(EntryText(projectPath)), dir_(dos::directoryPart(project_))
    {
    }

    void take(const WrittenPaths& w)
    {
        for (const auto& p : w.units) directory(paths_.units, unitSeen_, p);
        for (const auto& p : w.includes) directory(paths_.includes, includeSeen_, p);
        for (const auto& p : w.projectUnits) {
            const std::string file = fullPath(p, dir_);
            // The project's own file is left out, so the list holds only the other units.
            if (!file.empty() && file != project_ && fileSeen_.insert(file).second) paths_.projectUnits.push_back(file);
        }
    }
    // Moves the result out, so it is called once, after the last take().
    ProjectSearchPaths paths() { return std::move(paths_); }

private:
    void directory(std::vector<std::string>& to, std::unordered_set<std::string>& seen, const std::string& written)
    {
        const std::string path = fullPath(written, dir_);
        if (path.empty()) return;
        const std::string dir = AddBackslash(path);
        // The path is marked as seen before the disk is asked, so a missing directory named by
        // many configurations is looked up once per list.
        if (seen.insert(dir).second && dos::directoryExists(dir)) to.push_back(dir);
    }

    // project_ must stay declared before dir_, whose initializer reads it.
    std::string project_, dir_;
    ProjectSearchPaths paths_;
    std::unordered_set<std::string> unitSeen_, includeSeen_, fileSeen_;
};

} // namespace

ProjectSearchPaths ReadSearchPaths(const std::string& projectPath)
{
    using Reader = WrittenPaths (*)(std::string_view);
    const struct {
        const char* extension;
        Reader read;
    } kFiles[] = {{".dproj", fromDproj}, {".dof", fromDof}, {".cfg", fromCfg}, {".lpi", fromLpi}};
    // One object serves all four files, so a directory named in both the .dproj and the .cfg
    // appears once, at its .dproj place.
    Collected collected(projectPath);
    for (const auto& f : kFiles) {
        const std::string file = EntryText(ChangeExtension(dos::expand(projectPath), f.extension));
        if (!dos::fileExists(file)) continue;
        try {
            // The parser finishes before take() starts, so a file that fails to read adds nothing
            // and the paths of earlier files stay. The text lives until this statement ends, which
            // covers the parser's uncopied view of it.
            collected.take(f.read(ReadSourceText(file)));
        } catch (const EStreamError&) {
            // A file that cannot be read names no paths.
        }
    }
    return collected.paths();
}
