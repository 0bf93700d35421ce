#include "app/CompleteList.h"

#include "app/PascalSource.h"
#include "app/SearchPaths.h"
#include "app/SourceFiles.h"
#include "components/bounded.h"
#include "platform/dos/dos.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view kFormExtensions[] = {".DFM", ".LFM", ".FMX", ".XFM"};
constexpr std::string_view kCompanionExtensions[] = {".DPROJ", ".DOF", ".CFG", ".RES", ".LPI"};
using Extensions = std::span<const std::string_view>;
// A unit's file: Delphi knows only ".pas"; Free Pascal looks for ".pp" first.
constexpr std::string_view kDelphiUnitExtensions[] = {".PAS"};
constexpr std::string_view kLazarusUnitExtensions[] = {".PP", ".PAS"};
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

// True for a name below a directory with nothing to fold: no drive, no
// root, no empty, "." or ".." part.
bool isPlainRelative(std::string_view name)
{
    if (name.find(':') != std::string_view::npos) return false;
    for (;;) {
        const std::size_t end = std::min(name.find_first_of("\\/"), name.size());
        const std::string_view part = name.substr(0, end);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == name.size()) return true;
        name.remove_prefix(end + 1);
    }
}

// CompleteIn, for a plain relative name at the cost of joining two texts:
// a scan completes many thousands.
std::string inDirectory(std::string_view name, const std::string& dir)
{
    if (!isPlainRelative(name)) return CompleteIn(name, dir);
    std::string full = dir + dos::upper(name);
    std::replace(full.begin() + std::ptrdiff_t(dir.size()), full.end(), '/', '\\');
    if (full.size() > kEntryLength) full.resize(kEntryLength);
    return full;
}

// The first of `names` in `dir` that is an ordinary file; empty for none.
std::string firstFile(const std::string& dir, const std::vector<std::string>& names)
{
    for (const auto& name : names)
        if (std::string file = inDirectory(name, dir); dos::fileExists(file)) return file;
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
          unitExtensions_(dos::extensionPart(project_) == ".LPR" ? Extensions(kLazarusUnitExtensions)
                                                                 : Extensions(kDelphiUnitExtensions)),
          unitDirs_(directories(dir_, paths_.units)),
          includeDirs_(directories(dir_, paths_.includes))
    {
    }

    void run(const std::string& projectPath, std::string_view projectText)
    {
        files_[project_].followed = true;   // read already
        for (const auto& file : paths_.projectUnits)
            if (extensionIn(file, kLazarusUnitExtensions))
                units_.emplace(baseName(file), Found{dos::fileExists(file) ? file : ""});
        take(ReadPascalSource(projectText), project_);
        for (const auto& file : paths_.projectUnits) {
            if (!dos::fileExists(file)) warnOnce(file);
            else if (extensionIn(file, kSourceExtensions)) listUnit(file);
            else add(file);
        }
        while (!sources_.empty()) {
            const auto source = sources_.take();
            if (source.facts) take(*source.facts, source.path);
        }
        const ScanTarget once{[this](const std::string& entry) { add(entry); }, target_.missingUnit};
        ScanResources(projectPath, once);
        ScanOptions(projectPath, once);
        for (const auto ext : kCompanionExtensions) addFile(cut(ChangeExtension(project_, ext), kEntryLength));
    }

    // The project's own entry keeps the case it was chosen in.
    void addProjectEntry(const std::string& entry) { add(entry, dos::upper(entry)); }

private:
    // What the scan knows of a file, by its entry.
    struct Known {
        bool listed = false;
        bool unit = false;   // its forms are looked for, its text is followed
        bool followed = false, followedInUses = false;
    };
    // A unit or an include file found by its name.
    struct Found {
        std::string file;         // empty when found nowhere
        Known* known = nullptr;   // its file's, once listed; stays in place as more files join
        Known& of(std::unordered_map<std::string, Known>& files)
        {
            if (!known) known = &files[file];
            return *known;
        }
    };

    // `entry` is in capitals unless `key` gives them.
    void add(const std::string& entry, const std::string& key) { list(files_[key], entry); }
    void add(const std::string& entry) { add(entry, entry); }
    void list(Known& known, const std::string& entry)
    {
        if (known.listed) return;
        known.listed = true;
        target_.add(entry);
    }

    // Whether an ordinary file of that name is there; listed when it is.
    bool addFile(const std::string& entry)
    {
        if (const auto known = files_.find(entry); known != files_.end() && known->second.listed) return true;
        if (!dos::fileExists(entry)) return false;
        add(entry);
        return true;
    }

    // `name` (wildcards matched) against `dir`; whether anything matched.
    bool addMatches(std::string_view name, const std::string& dir)
    {
        const std::string full = inDirectory(name, dir);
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

    // A source to read, once.
    void follow(Known& known, const std::string& entry, bool inUses)
    {
        bool& followed = inUses ? known.followedInUses : known.followed;
        if (followed) return;
        followed = true;
        sources_.add(entry, inUses);
    }

    void listUnit(const std::string& entry) { listUnit(files_[entry], entry); }
    void listUnit(Known& known, const std::string& entry)
    {
        if (known.unit) return;
        known.unit = true;
        list(known, entry);
        const std::string dir = dos::directoryPart(entry);
        const FormKinds& kinds = formKinds(dir);
        std::string form = entry.substr(0, entry.size() - dos::extensionPart(entry).size());
        const std::size_t stem = form.size();
        for (std::size_t k = 0; k < std::size(kFormExtensions); ++k) {
            if (!kinds[k]) continue;
            form.resize(stem);
            form += kFormExtensions[k];
            if (dos::fileExists(form)) add(cut(form, kEntryLength));
        }
        follow(known, entry, false);
    }

    // Which kinds of form files a directory holds at all: most hold one kind
    // or none, and a search of the directory costs less than looking for
    // every unit's forms of the other kinds one by one.
    using FormKinds = std::array<bool, std::size(kFormExtensions)>;
    const FormKinds& formKinds(const std::string& dir)
    {
        const auto [it, added] = formKinds_.try_emplace(dir);
        if (added)
            for (std::size_t k = 0; k < std::size(kFormExtensions); ++k)
                it->second[k] = dos::findFirst(dir + "*" + std::string(kFormExtensions[k]), 0).has_value();
        return it->second;
    }
    void listUnit(Found& unit)
    {
        if (!unit.file.empty()) listUnit(unit.of(files_), unit.file);
    }

    Found& findUnit(const std::string& name)
    {
        const std::string key = dos::upper(name);
        if (const auto known = units_.find(key); known != units_.end()) return known->second;
        std::string file;
        for (const auto& dir : unitDirs_) {
            for (const auto ext : unitExtensions_) {
                file.assign(dir).append(key).append(ext);
                if (file.size() <= kEntryLength && dos::fileExists(file))
                    return units_.emplace(key, Found{std::move(file)}).first->second;
            }
        }
        return units_.emplace(key, Found{}).first->second;
    }

    // Beside the naming file, then in the project's directory, then on the
    // include path.
    Found& findInclude(const std::string& name, const std::string& dir)
    {
        auto& known = includes_[dir];
        if (const auto it = known.find(name); it != known.end()) return it->second;
        std::vector<std::string> names{name};
        if (dos::extensionPart(name).empty()) {
            names.clear();
            for (const auto ext : kIncludeExtensions) names.push_back(name + std::string(ext));
        }
        std::string found = firstFile(dir, names);
        for (const auto& d : includeDirs_)
            if (found.empty() && d != dir) found = firstFile(d, names);
        return known.emplace(name, Found{std::move(found)}).first->second;
    }

    void take(const SourceFacts& facts, const std::string& source)
    {
        const std::string dir = dos::directoryPart(source);
        takeUnits(facts.units, dir);
        for (const auto& inc : facts.includes) {
            Found& found = findInclude(inc.name, dir);
            if (found.file.empty()) continue;
            Known& known = found.of(files_);
            list(known, found.file);
            follow(known, found.file, inc.inUses);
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
        std::vector<std::pair<std::string, bool>> named;   // the files of those, and whether they are there
        for (const auto& u : units) {
            if (!u.path) continue;
            const std::string& path = *u.path;
            std::string file = inDirectory(dos::extensionPart(path).empty() ? path + ".pas" : path, dir);
            const bool there = dos::fileExists(file);
            units_.emplace(dos::upper(u.name), Found{there ? file : ""});
            named.emplace_back(std::move(file), there);
        }
        auto next = named.begin();
        for (const auto& u : units) {
            if (u.expression) {
                warnOnce(ExpressionPathName(u.name, *u.expression));
            } else if (u.path) {
                const auto& [file, there] = *next++;
                if (there) listUnit(file);
                else warnOnce(file);
            } else {
                listUnit(findUnit(u.name));
            }
        }
    }

    dos::ReadBatch batch_;
    const ScanTarget& target_;
    const std::string project_, dir_;
    const ProjectSearchPaths paths_;
    const Extensions unitExtensions_;
    const std::vector<std::string> unitDirs_, includeDirs_;
    // Entries in capitals.
    std::unordered_map<std::string, Known> files_;
    std::unordered_set<std::string> warned_;
    // Unit names in capitals, and include names by the directory of the file
    // that names them, with the files found for them.
    std::unordered_map<std::string, Found> units_;
    std::unordered_map<std::string, std::unordered_map<std::string, Found>> includes_;
    std::unordered_map<std::string, FormKinds> formKinds_;   // by directory
    SourceQueue sources_;
};

} // namespace

void ScanComplete(const std::string& projectPath, bool includeProject, const std::string& projectEntry,
                  const ScanTarget& target, const ScanMoments& moments)
{
    const std::string text = ReadSourceText(projectPath, moments.opened);
    CompleteScan scan(projectPath, target);
    scan.run(projectPath, text);
    if (moments.scanned) moments.scanned();
    if (includeProject) scan.addProjectEntry(projectEntry);
}

std::string ExpressionPathName(std::string_view unit, std::string_view expression)
{
    std::string shown = cut(expression, kExpressionShown);
    if (shown.size() < expression.size()) shown += "...";
    return "of unit " + std::string(unit) + ", whose path is the expression " + shown + ",";
}
