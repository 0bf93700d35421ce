#include "core/project/SearchPaths.h"

#include "core/project/LazarusFiles.h"
#include "core/project/ProjectReader.h"
#include "core/project/SourceFiles.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <unordered_set>
#include <utility>

namespace {

// Paths as Delphi's files write them, before they are taken against anything.
struct WrittenPaths {
    std::vector<std::string> units, includes;
};

using dos::trimmed;

// A list of paths separated by ';', each maybe in double quotes.
void addList(std::vector<std::string>& to, std::string_view list)
{
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(';'), list.size());
        std::string path;
        for (const char c : trimmed(list.substr(0, end)))
            if (c != '"') path += c;
        if (!trimmed(path).empty()) to.emplace_back(trimmed(path));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
}

// MSBuild: the elements, wherever they stand (every configuration's group).
WrittenPaths fromDproj(std::string_view bytes)
{
    WrittenPaths w;
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const bool units = xml.name() == QLatin1String("DCC_UnitSearchPath");
        if (!units && xml.name() != QLatin1String("DCC_IncludePath")) continue;
        const std::string list = xml.readElementText(QXmlStreamReader::SkipChildElements).toStdString();
        if (units) addList(w.units, list);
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
        if (line.starts_with("-Fu")) addList(w.units, line.substr(3));
        else if (line.starts_with("-Fi")) addList(w.includes, line.substr(3));
        else if (line.starts_with("-U")) addList(w.units, line.substr(2));
        else if (line.starts_with("-I")) addList(w.includes, line.substr(2));
    });
    return w;
}

// A written path as a full DOS path in capitals; empty for one that names
// a macro or lies on no drive.
std::string fullPath(const std::string& written, const std::string& dir)
{
    if (written.find('$') != std::string::npos) return {};
    if (written.starts_with('/')) {
        const std::string dos = dos::fromHost(written);
        return dos.empty() ? std::string() : EntryText(dos);
    }
    return CompleteBelow(written, dir);
}

// Paths gathered from one file or several: directories that exist, each once.
class Collected {
public:
    explicit Collected(std::string dir, std::string lazarusDir = {})
        : dir_(std::move(dir)), lazarusDir_(std::move(lazarusDir))
    {
    }

    void units(const std::string& written) { directory(paths_.units, unitSeen_, written); }
    void includes(const std::string& written) { directory(paths_.includes, includeSeen_, written); }
    void file(const std::string& written, std::size_t line)
    {
        const std::string file = fullPath(written, dir_);
        if (!file.empty() && fileSeen_.insert(file).second) paths_.files.push_back({file, line});
    }
    const std::string& dir() const { return dir_; }
    BuildPaths& paths() { return paths_; }

private:
    void directory(std::vector<std::string>& to, std::unordered_set<std::string>& seen, const std::string& written)
    {
        const std::string path = fullPath(written, dir_);
        if (path.empty()) return;
        const std::string dir = AddBackslash(path);
        if (!lazarusDir_.empty() && dir.starts_with(lazarusDir_)) return;
        if (seen.insert(dir).second && dos::directoryExists(dir)) to.push_back(dir);
    }

    std::string dir_, lazarusDir_;
    BuildPaths paths_;
    std::unordered_set<std::string> unitSeen_, includeSeen_, fileSeen_;
};

// The Lazarus installation as a DOS directory ending in '\', in capitals.
std::string lazarusDirectory(const LazarusMachine& machine)
{
    if (machine.lazarusDir.empty()) return {};
    const std::string dir = dos::fromHost(machine.lazarusDir);
    return dir.empty() ? std::string() : AddBackslash(EntryText(dir));
}

// What a .lpi or .lpk says, its macros expanded: `file` is its DOS path,
// `dirMacro` and `outMacro` the names of its own directory and output directory.
class LazarusPaths {
public:
    LazarusPaths(const std::string& file, const LazarusFile& written, LazarusMacros macros, const char* dirMacro,
                 const char* outMacro, Collected& collected)
        : file_(file), written_(written), macros_(std::move(macros)), collected_(collected)
    {
        macros_.addLiteral(dirMacro, collected.dir());
        for (const auto& out : written.outputDirectories) macros_.add(outMacro, out.text);
        if (written.outputDirectories.empty()) macros_.add(outMacro, "lib/$(TargetCPU)-$(TargetOS)");
        for (const auto& mode : written.buildModes) macros_.add("BuildMode", mode);
        for (const auto& v : written.macroValues) macros_.add(v.name, v.value);
    }

    void take(bool allUnits)
    {
        for (const auto& list : written_.unitPaths)
            forEachPath(list, [this](const std::string& p) { collected_.units(p); });
        for (const auto& list : written_.includePaths)
            forEachPath(list, [this](const std::string& p) { collected_.includes(p); });
        for (const auto& unit : written_.units) {
            if (!allUnits && !unit.part) continue;
            const auto texts = expanded({unit.file, unit.line});
            if (!texts.empty()) collected_.file(texts.front(), unit.line);
        }
        for (const auto& dependency : written_.required) {
            RequiredPackage package{dependency.name, {}, dependency.fpmake, file_, dependency.line};
            if (!dependency.defaultFile.empty())
                for (const auto& text : expanded({dependency.defaultFile, dependency.line}))
                    if (std::string full = fullPath(text, collected_.dir()); !full.empty())
                        package.defaultFiles.push_back(std::move(full));
            collected_.paths().packages.push_back(std::move(package));
        }
    }

private:
    template <typename Fn>
    void forEachPath(const LazarusValue& list, Fn fn)
    {
        std::vector<std::string> written;
        addList(written, list.text);
        for (const auto& w : written)
            for (const auto& text : expanded({w, list.line})) fn(text);
    }

    std::vector<std::string> expanded(const LazarusValue& value)
    {
        return macros_.expand(value.text, [&](const std::string& macro) {
            if (!told_.insert(dos::upper(macro)).second) return;
            collected_.paths().unknown.push_back(
                {MissingFile::Unknown, "The macro " + macro + " cannot be expanded: the paths that use it are left out",
                 file_, value.line});
        });
    }

    const std::string& file_;
    const LazarusFile& written_;
    LazarusMacros macros_;
    Collected& collected_;
    std::unordered_set<std::string> told_;
};

LazarusFile readLazarus(const std::string& file)
{
    return ReadLazarusFile(ReadTextOrNothing(file));
}

} // namespace

ProjectSearchPaths ReadSearchPaths(const std::string& projectPath, const LazarusMachine& machine)
{
    using Reader = WrittenPaths (*)(std::string_view);
    const struct {
        const char* extension;
        Reader read;
    } kFiles[] = {{".dproj", fromDproj}, {".dof", fromDof}, {".cfg", fromCfg}};
    const std::string project = EntryText(projectPath);
    Collected collected(dos::directoryPart(project), lazarusDirectory(machine));
    for (const auto& f : kFiles) {
        const std::string file = EntryText(ChangeExtension(dos::expand(projectPath), f.extension));
        if (!dos::fileExists(file)) continue;
        const WrittenPaths w = f.read(ReadTextOrNothing(file));
        for (const auto& p : w.units) collected.units(p);
        for (const auto& p : w.includes) collected.includes(p);
    }
    ProjectSearchPaths paths;
    paths.lpi = LpiOf(projectPath);
    if (!paths.lpi.empty()) {
        const LazarusFile lpi = readLazarus(paths.lpi);
        LazarusPaths(paths.lpi, lpi, LazarusMacros(machine), "ProjPath", "ProjOutDir", collected).take(false);
        paths.macroValues = lpi.macroValues;
    }
    static_cast<BuildPaths&>(paths) = std::move(collected.paths());
    std::erase_if(paths.files, [&](const NamedFile& f) { return f.file == project; });
    return paths;
}

BuildPaths ReadPackagePaths(const std::string& lpk, const LazarusMachine& machine,
                            const std::vector<LazarusMacroValue>& project)
{
    Collected collected(dos::directoryPart(lpk), lazarusDirectory(machine));
    LazarusMacros macros(machine);
    for (const auto& v : project) macros.add(v.name, v.value);
    const LazarusFile written = readLazarus(lpk);
    LazarusPaths(lpk, written, std::move(macros), "PkgDir", "PkgOutDir", collected).take(true);
    return std::move(collected.paths());
}

namespace {

// The program a .lpi builds, as a full DOS path; empty when it names none.
std::string mainUnitOf(const std::string& lpi)
{
    const LazarusFile written = readLazarus(lpi);
    if (written.mainUnit >= written.units.size()) return {};
    return fullPath(written.units[written.mainUnit].file, dos::directoryPart(lpi));
}

} // namespace

std::string LpiOf(const std::string& projectPath)
{
    const std::string project = EntryText(projectPath);
    const std::string same = cut(ChangeExtension(project, ".LPI"), kEntryLength);
    if (dos::fileExists(same)) return same;
    const std::string dir = dos::directoryPart(project);
    for (const auto& match : dos::findAll(dir + "*.lpi", 0))
        if (const std::string lpi = EntryText(dir + match.name); mainUnitOf(lpi) == project) return lpi;
    return {};
}

std::string ProjectOfLpi(const std::string& lpi)
{
    const std::string entry = EntryText(lpi);
    if (std::string main = mainUnitOf(entry); !main.empty() && dos::fileExists(main)) return main;
    return cut(ChangeExtension(entry, ".LPR"), kEntryLength);
}
