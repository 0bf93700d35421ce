#include "app/CompleteList.h"

#include "app/PascalSource.h"
#include "app/SearchPaths.h"
#include "app/SourceFiles.h"
#include "components/bounded.h"
#include "platform/dos/dos.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view kFormExtensions[] = {".DFM", ".LFM", ".FMX", ".XFM"};
constexpr std::string_view kCompanionExtensions[] = {".DPROJ", ".DOF", ".CFG", ".RES", ".LPI"};
constexpr std::string_view kUnitExtensions[] = {".PAS", ".PP"};
constexpr std::string_view kIncludeExtensions[] = {".INC", ".PAS", ".PP"};
// Files whose text names more files.
constexpr std::string_view kSourceExtensions[] = {".PAS", ".PP", ".P", ".INC", ".DPR", ".LPR"};
// Enough of an expression to tell which one it is.
constexpr std::size_t kExpressionShown = 100;

template <std::size_t N>
bool extensionIn(std::string_view path, const std::string_view (&extensions)[N])
{
    const std::string ext = dos::upper(dos::extensionPart(path));
    return std::find(std::begin(extensions), std::end(extensions), ext) != std::end(extensions);
}

bool hasWildcards(std::string_view path)
{
    return dos::fileNamePart(path).find_first_of("*?") != std::string::npos;
}

std::string baseName(std::string_view path)
{
    const std::string name = dos::fileNamePart(path);
    return name.substr(0, name.size() - dos::extensionPart(name).size());
}

// A resource's name with each '*' standing for the naming file's name.
std::string starsReplaced(std::string_view name, const std::string& base)
{
    std::string out;
    for (const char c : name) {
        if (c == '*') out += base;
        else out += c;
    }
    return out;
}

// The first of `names` that is an ordinary file, each tried in one
// directory before the next; empty for none.
std::string firstFile(const std::vector<std::string>& dirs, const std::vector<std::string>& names)
{
    for (const auto& dir : dirs)
        for (const auto& name : names)
            if (const std::string file = CompleteIn(name, dir); dos::fileExists(file)) return file;
    return {};
}

// The directories in order, each once.
std::vector<std::string> directories(const std::string& first, const std::vector<std::string>& rest)
{
    std::vector<std::string> dirs{first};
    for (const auto& d : rest)
        if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    return dirs;
}

class CompleteScan {
public:
    CompleteScan(const std::string& projectPath, const ScanTarget& target)
        : target_(target),
          project_(EntryText(projectPath)),
          dir_(dos::directoryPart(project_)),
          paths_(ReadSearchPaths(projectPath)),
          unitDirs_(directories(dir_, paths_.units)),
          includeDirs_(directories(dir_, paths_.includes))
    {
    }

    void run(const std::string& projectPath, std::string_view projectText)
    {
        followed_.insert(project_);
        for (const auto& file : paths_.projectUnits)
            if (extensionIn(file, kUnitExtensions)) units_.emplace(baseName(file), dos::fileExists(file) ? file : "");
        take(ReadPascalSource(projectText), project_);
        for (const auto& file : paths_.projectUnits) {
            if (!dos::fileExists(file)) warnOnce(file);
            else if (extensionIn(file, kSourceExtensions)) listUnit(file);
            else add(file);
        }
        while (!pending_.empty()) {
            const std::vector<SourceToRead> round = std::move(pending_);
            pending_.clear();
            const auto facts = ReadSources(round);
            for (std::size_t i = 0; i < round.size(); ++i)
                if (facts[i]) take(*facts[i], round[i].path);
        }
        const ScanTarget once{[this](const std::string& entry) { add(entry); }, target_.missingUnit};
        ScanResources(projectPath, once);
        ScanOptions(projectPath, once);
        for (const auto ext : kCompanionExtensions) addFile(cut(ChangeExtension(project_, ext), kEntryLength));
    }

    void add(const std::string& entry)
    {
        if (listed_.insert(dos::upper(entry)).second) target_.add(entry);
    }

private:
    // Whether an ordinary file of that name is there; listed when it is.
    bool addFile(const std::string& entry)
    {
        if (!dos::fileExists(entry)) return false;
        add(entry);
        return true;
    }

    // `name` (wildcards matched) against `dir`; whether anything matched.
    bool addMatches(std::string_view name, const std::string& dir)
    {
        const std::string full = CompleteIn(name, dir);
        if (!hasWildcards(full)) return addFile(full);
        const std::string where = dos::directoryPart(full);
        const auto matches = dos::findAll(full, 0);
        for (const auto& m : matches) add(EntryText(where + m.name));
        return !matches.empty();
    }

    void warnOnce(const std::string& name)
    {
        if (!warned_.insert(name).second) return;
        target_.missingUnit(name);
        batch_.recheck();   // the report may have waited for the user
    }

    // A source to read in the next round, once.
    void follow(const std::string& entry, bool inUses)
    {
        if (followed_.insert(inUses ? entry + '\n' : entry).second) pending_.push_back({entry, inUses});
    }

    void listUnit(const std::string& entry)
    {
        if (!unitsListed_.insert(entry).second) return;
        add(entry);
        for (const auto ext : kFormExtensions) addFile(cut(ChangeExtension(entry, ext), kEntryLength));
        follow(entry, false);
    }

    std::string findUnit(const std::string& name)
    {
        const std::string key = dos::upper(name);
        if (const auto known = units_.find(key); known != units_.end()) return known->second;
        std::vector<std::string> names;
        for (const auto ext : kUnitExtensions) names.push_back(key + std::string(ext));
        return units_.emplace(key, firstFile(unitDirs_, names)).first->second;
    }

    std::string findInclude(const std::string& name, const std::string& dir)
    {
        const std::string key = dir + '\n' + name;
        if (const auto known = includes_.find(key); known != includes_.end()) return known->second;
        std::vector<std::string> names{name};
        if (dos::extensionPart(name).empty()) {
            names.clear();
            for (const auto ext : kIncludeExtensions) names.push_back(name + std::string(ext));
        }
        return includes_.emplace(key, firstFile(directories(dir, includeDirs_), names)).first->second;
    }

    void take(const SourceFacts& facts, const std::string& source)
    {
        const std::string dir = dos::directoryPart(source);
        takeUnits(facts.units, dir);
        for (const auto& inc : facts.includes) {
            const std::string file = findInclude(inc.name, dir);
            if (file.empty()) continue;
            add(file);
            follow(file, inc.inUses);
        }
        for (const auto& written : facts.resources) {
            std::string name = starsReplaced(written, baseName(source));
            if (dos::extensionPart(name).empty()) name += ".res";
            if (!addMatches(name, dir)) addMatches(name, dir_);
        }
        for (const auto& name : facts.backups) addMatches(name, dir);
    }

    void takeUnits(const std::vector<UsedUnit>& units, const std::string& dir)
    {
        // Units named with a path are known by that path to every clause,
        // wherever it stands.
        std::vector<std::string> files(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (!units[i].path) continue;
            const std::string& path = *units[i].path;
            files[i] = CompleteIn(dos::extensionPart(path).empty() ? path + ".pas" : path, dir);
            units_.emplace(dos::upper(units[i].name), dos::fileExists(files[i]) ? files[i] : "");
        }
        for (std::size_t i = 0; i < units.size(); ++i) {
            const UsedUnit& u = units[i];
            if (u.expression) {
                warnOnce(ExpressionPathName(u.name, *u.expression));
            } else if (u.path) {
                if (dos::fileExists(files[i])) listUnit(files[i]);
                else warnOnce(files[i]);
            } else if (const std::string file = findUnit(u.name); !file.empty()) {
                listUnit(file);
            }
        }
    }

    dos::ReadBatch batch_;
    const ScanTarget& target_;
    const std::string project_, dir_;
    const ProjectSearchPaths paths_;
    const std::vector<std::string> unitDirs_, includeDirs_;
    std::unordered_set<std::string> listed_, warned_, unitsListed_;
    // Sources read or to be read: their entries, with a line feed after those
    // read as the inside of a uses clause.
    std::unordered_set<std::string> followed_;
    // Unit names in capitals, and include names in the directory of the
    // file that names them, with the files found for them (empty for none).
    std::unordered_map<std::string, std::string> units_, includes_;
    std::vector<SourceToRead> pending_;
};

} // namespace

void ScanComplete(const std::string& projectPath, bool includeProject, const std::string& projectEntry,
                  const ScanTarget& target, const ScanMoments& moments)
{
    const std::string text = ReadSourceText(projectPath, moments.opened);
    CompleteScan scan(projectPath, target);
    scan.run(projectPath, text);
    if (moments.scanned) moments.scanned();
    if (includeProject) scan.add(projectEntry);
}

std::string ExpressionPathName(std::string_view unit, std::string_view expression)
{
    std::string shown = cut(expression, kExpressionShown);
    if (shown.size() < expression.size()) shown += "...";
    return "of unit " + std::string(unit) + ", whose path is the expression " + shown + ",";
}
