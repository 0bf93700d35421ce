#include "core/project/CompleteList.h"

#include "core/project/LazarusPackages.h"
#include "core/project/PascalSource.h"
#include "core/project/SearchPaths.h"
#include "core/project/SourceFiles.h"
#include "core/helpers/Helpers.h"
#include "core/helpers/bounded.h"
#include "platform/dos/dos.h"

#include <algorithm>
#include <array>
#include <deque>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view kFormExtensions[] = {".DFM", ".LFM", ".FMX", ".XFM"};
constexpr std::string_view kCompanionExtensions[] = {".DPROJ", ".DOF", ".CFG", ".RES"};
using Extensions = std::span<const std::string_view>;
// A unit's file: Delphi knows only ".pas"; Free Pascal looks for ".pp" first.
constexpr std::string_view kDelphiUnitExtensions[] = {".PAS"};
constexpr std::string_view kLazarusUnitExtensions[] = {".PP", ".PAS"};
constexpr std::string_view kIncludeExtensions[] = {".INC", ".PAS", ".PP"};
// The kinds of files a directory is asked whether it holds any of: forms and units.
constexpr std::string_view kKnownKinds[] = {".DFM", ".LFM", ".FMX", ".XFM", ".PP", ".PAS"};
// Files whose text names more files.
constexpr std::string_view kSourceExtensions[] = {".PAS", ".PP", ".P", ".INC", ".DPR", ".LPR"};
// Enough of an expression to tell which one it is.
constexpr std::size_t kExpressionShown = 100;

std::string shownExpression(std::string_view expression)
{
    std::string shown = cut(expression, kExpressionShown);
    if (shown.size() < expression.size()) shown += "...";
    return shown;
}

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

// The first of `names` in `dir` that is an ordinary file; empty for none.
std::string firstFile(const std::string& dir, const std::vector<std::string>& names)
{
    for (const auto& name : names)
        if (std::string file = CompleteBelow(name, dir); dos::fileExists(file)) return file;
    return {};
}

// The file of an "in" path: as written, or with ".pas" added when it has no
// extension and no file has that name.
std::string unitFile(const std::string& path, const std::string& dir)
{
    std::string file = CompleteBelow(path, dir);
    if (dos::extensionPart(path).empty() && !dos::fileExists(file)) return CompleteBelow(path + ".pas", dir);
    return file;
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
          machine_(ThisLazarusMachine()),
          paths_(ReadSearchPaths(projectPath, machine_)),
          packages_(machine_, projectPath)
    {
        const bool lazarus = dos::extensionPart(project_) == ".LPR";
        addContext(dir_, paths_, lazarus ? Extensions(kLazarusUnitExtensions) : Extensions(kDelphiUnitExtensions));
    }

    void run(const std::string& projectPath, std::string_view projectText)
    {
        Context& project = contexts_.front();
        files_[project_].unit = true;   // read already
        const std::vector<bool> there = knownUnits(project, paths_.files);
        for (const auto& package : paths_.packages) require(package, {&project});
        take(ReadPascalSource(projectText), project_, {&project, interned(dir_), true});
        takeFiles(project, paths_.files, there, paths_.lpi);
        for (const auto& unknown : paths_.unknown) warnOnce(unknown);
        drain();
        const ScanTarget once{[this](const std::string& entry) { add(entry); }, target_.missing};
        ScanResources(projectPath, once);
        ScanOptions(projectPath, once);
        for (const auto ext : kCompanionExtensions) addFile(cut(ChangeExtension(project_, ext), kEntryLength));
        if (!paths_.lpi.empty()) addFile(paths_.lpi);
    }

    // The project's own entry keeps the case it was chosen in.
    void addProjectEntry(const std::string& entry) { add(entry, dos::upper(entry)); }

private:
    struct Context;
    // Where a source is read: its run, the directory of the unit or program
    // being compiled, and whether what it defines counts for the project's
    // "in" paths (the project file and its include files).
    struct Place {
        Context* context = nullptr;
        const std::string* unitDir = nullptr;   // interned
        bool defines = false;
        bool operator==(const Place&) const = default;
    };
    // An include file read once for each way of reading it (inside a uses
    // clause or not), queued when first named, and taken in once for each
    // place that names it: most are named in one place only.
    struct AsInclude {
        const std::optional<SourceFacts>* facts = nullptr;   // once read
        Place first;
        std::vector<Place> more, waiting;
        bool taken(const Place& place) const
        {
            return place == first || std::find(more.begin(), more.end(), place) != more.end();
        }
    };
    // What the scan knows of a file, by its entry.
    struct Known {
        bool listed = false;
        bool unit = false;   // its forms are looked for, its text is followed
        std::uint32_t asInclude[2] = {0, 0};   // outside a uses clause and in one: 1 + the index in includes_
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
    // Where a compiler run looks: the project's, or a package's.
    struct Context {
        std::string dir;
        std::vector<std::string> unitDirs, includeDirs;   // `dir` first
        Extensions unitExtensions;
        // Unit names in capitals, and include names by the directories they
        // are looked up from, with the files found for them.
        std::unordered_map<std::string, Found> units;
        std::unordered_map<std::string, std::unordered_map<std::string, Found>> includes;
    };
    // What a source queued for reading is, in the queue's order.
    struct Queued {
        Known* include = nullptr;   // for an include file: its file's
        bool inUses = false;
        Place place;
    };
    struct Ready {
        const SourceFacts* facts;
        const std::string* path;   // the file's entry, which stays in place
        Place place;
    };
    // A unit whose path is joined from strings and names, worked out once
    // everything the project defines is known.
    struct Joined {
        UsedUnit unit;
        std::string source;
        Place place;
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
        const std::string full = CompleteBelow(name, dir);
        if (!hasWildcards(full)) return addFile(full);
        const std::string where = dos::directoryPart(full);
        const auto matches = dos::findAll(full, 0);
        for (const auto& m : matches) add(EntryText(where + m.name));
        return !matches.empty();
    }

    void warnOnce(const MissingFile& missing)
    {
        std::string key = std::to_string(int(missing.kind)) + missing.name;
        if (missing.kind == MissingFile::Unknown) key += "\n" + missing.namedIn;
        if (!warned_.insert(std::move(key)).second) return;
        target_.missing(missing);
        batch_.recheck();   // the report may have waited for the user
    }

    const std::string* interned(const std::string& dir) { return &*dirs_.insert(dir).first; }

    // The line of `source` at `offset`, for a report: its text is read
    // again, once, as reports are few.
    std::size_t lineIn(const std::string& source, std::size_t offset)
    {
        auto [lines, added] = lines_.try_emplace(source, std::string_view());
        if (added) {
            try {
                lines->second = LineIndex(ReadSourceText(source));
            } catch (const EStreamError&) {
                lines_.erase(lines);
                return 0;
            }
        }
        return lines->second.lineAt(offset);
    }

    Context& addContext(const std::string& dir, const BuildPaths& paths, Extensions unitExtensions)
    {
        Context& context = contexts_.emplace_back();
        context.dir = dir;
        context.unitDirs = directories(dir, paths.units);
        context.includeDirs = directories(dir, paths.includes);
        context.unitExtensions = unitExtensions;
        return context;
    }

    void queue(const std::string& entry, bool inUses, Queued queued)
    {
        sources_.add(entry, inUses);
        queue_.push_back(std::move(queued));
    }

    // Sources in the order they were named, until none is left.
    void drain()
    {
        for (;;) {
            if (!ready_.empty()) {
                Ready r = std::move(ready_.front());
                ready_.pop_front();
                take(*r.facts, *r.path, r.place);
            } else if (!sources_.empty()) {
                const auto source = sources_.take();
                Queued queued = std::move(queue_.front());
                queue_.pop_front();
                if (queued.include) {
                    AsInclude& as = asInclude(*queued.include, queued.inUses);
                    as.facts = &source.facts;
                    if (source.facts)
                        for (const auto& place : as.waiting) ready_.push_back({&*source.facts, &source.path, place});
                    as.waiting.clear();
                }
                if (source.facts) take(*source.facts, source.path, queued.place);
            } else if (!joined_.empty()) {
                workOutJoined();
            } else {
                return;
            }
        }
    }

    AsInclude& asInclude(Known& known, bool inUses) { return includes_[known.asInclude[inUses] - 1]; }

    void followInclude(Known& known, const std::string& entry, bool inUses, const Place& place)
    {
        std::uint32_t& index = known.asInclude[inUses];
        if (index == 0) {
            includes_.emplace_back().first = place;
            index = std::uint32_t(includes_.size());
            queue(entry, inUses, {&known, inUses, place});
            return;
        }
        AsInclude& as = includes_[index - 1];
        if (as.taken(place)) return;
        as.more.push_back(place);
        if (!as.facts) as.waiting.push_back(place);
        else if (*as.facts) ready_.push_back({&**as.facts, &files_.find(entry)->first, place});
    }

    void listUnit(const std::string& entry, Context& context) { listUnit(files_[entry], entry, context); }
    void listUnit(Known& known, const std::string& entry, Context& context)
    {
        if (known.unit) return;
        known.unit = true;
        list(known, entry);
        const std::string dir = dos::directoryPart(entry);
        std::string form = entry.substr(0, entry.size() - dos::extensionPart(entry).size());
        const std::size_t stem = form.size();
        Kinds& kinds = kindsOf(dir);
        for (const auto ext : kFormExtensions) {
            if (!holds(kinds, dir, ext)) continue;
            form.resize(stem);
            form += ext;
            if (dos::fileExists(form)) add(cut(form, kEntryLength));
        }
        queue(entry, false, {nullptr, false, {&context, interned(dir), false}});
    }
    void listUnit(Found& unit, Context& context)
    {
        if (!unit.file.empty()) listUnit(unit.of(files_), unit.file, context);
    }

    // Whether a directory holds files of a kind (form or unit) at all, asked
    // once each: most hold one kind of form or none, and no .pp files, and a
    // search of the directory costs less than looking for every name in it
    // with each of the other kinds.
    using Kinds = std::array<signed char, std::size(kKnownKinds)>;   // -1 until asked
    Kinds& kindsOf(const std::string& dir)
    {
        const auto [it, added] = kinds_.try_emplace(dir);
        if (added) it->second.fill(-1);
        return it->second;
    }
    static bool holds(Kinds& kinds, const std::string& dir, std::string_view ext)
    {
        const auto k = std::find(std::begin(kKnownKinds), std::end(kKnownKinds), ext) - std::begin(kKnownKinds);
        signed char& held = kinds[std::size_t(k)];
        if (held < 0) held = dos::findFirst(dir + "*" + std::string(ext), 0).has_value();
        return held > 0;
    }

    Found& findUnit(const std::string& name, Context& context)
    {
        const std::string key = dos::upper(name);
        if (const auto known = context.units.find(key); known != context.units.end()) return known->second;
        std::string file;
        for (const auto& dir : context.unitDirs) {
            Kinds& kinds = kindsOf(dir);
            for (const auto ext : context.unitExtensions) {
                if (!holds(kinds, dir, ext)) continue;
                file.assign(dir).append(key).append(ext);
                if (file.size() <= kEntryLength && dos::fileExists(file))
                    return context.units.emplace(key, Found{std::move(file)}).first->second;
            }
        }
        return context.units.emplace(key, Found{}).first->second;
    }

    // The directories a file named from `dir` is looked for in, as the
    // compilers look: there, beside the unit being compiled, in the run's
    // directory, on the include path.
    template <typename Fn>
    bool firstOf(const std::string& dir, const Place& place, Fn found)
    {
        const std::string& unitDir = *place.unitDir;
        if (found(dir)) return true;
        if (unitDir != dir && found(unitDir)) return true;
        for (const auto& d : place.context->includeDirs)
            if (d != dir && d != unitDir && found(d)) return true;
        return false;
    }

    Found& findInclude(const std::string& name, const std::string& dir, const Place& place)
    {
        auto& known = dir == *place.unitDir ? place.context->includes[dir]
                                            : place.context->includes[dir + '\n' + *place.unitDir];
        if (const auto it = known.find(name); it != known.end()) return it->second;
        // A name without an extension as Free Pascal takes it: as written,
        // then with each extension.
        std::vector<std::string> names{name};
        if (dos::extensionPart(name).empty())
            for (const auto ext : kIncludeExtensions) names.push_back(name + std::string(ext));
        std::string file;
        firstOf(dir, place, [&](const std::string& d) { return !(file = firstFile(d, names)).empty(); });
        return known.emplace(name, Found{std::move(file)}).first->second;
    }

    void take(const SourceFacts& facts, const std::string& source, const Place& place)
    {
        const std::string dir = dos::directoryPart(source);
        if (place.defines && std::find(definers_.begin(), definers_.end(), source) == definers_.end())
            definers_.push_back(source);
        takeUnits(facts.units, source, dir, place);
        for (const auto& inc : facts.includes) {
            Found& found = findInclude(inc.name, dir, place);
            if (found.file.empty()) {
                warnOnce({MissingFile::Include, CompleteBelow(inc.name, dir), source, lineIn(source, inc.offset)});
                continue;
            }
            Known& known = found.of(files_);
            list(known, found.file);
            followInclude(known, found.file, inc.inUses, place);
        }
        for (const auto& resource : facts.resources) {
            std::string name = starsReplaced(resource.name, baseName(source));
            if (dos::extensionPart(name).empty()) name += ".res";
            if (firstOf(dir, place, [&](const std::string& d) { return addMatches(name, d); })) continue;
            const std::string file = CompleteBelow(name, dir);
            if (!resource.made && !madeByTheBuild(file, source) && !formOfTheOtherCompiler(file))
                warnOnce({MissingFile::Resource, file, source, lineIn(source, resource.offset)});
        }
        for (const auto& name : facts.backups) addMatches(name, dir);
    }

    // The project's own resource: Lazarus and MSBuild make it from the
    // project's .lpi or .dproj.
    bool madeByTheBuild(const std::string& file, const std::string& source) const
    {
        return source == project_ && file == cut(ChangeExtension(project_, ".RES"), kEntryLength)
               && (!paths_.lpi.empty() || dos::fileExists(ChangeExtension(project_, ".DPROJ")));
    }

    // "{$R *.dfm}" of a unit that has its form as a .lfm: the branch of the
    // other compiler, read through as every branch is.
    static bool formOfTheOtherCompiler(const std::string& file)
    {
        if (!extensionIn(file, kFormExtensions)) return false;
        for (const auto ext : kFormExtensions)
            if (std::string other = ChangeExtension(file, ext); other != file && dos::fileExists(other)) return true;
        return false;
    }

    void takeUnits(const std::vector<UsedUnit>& units, const std::string& source, const std::string& dir,
                   const Place& place)
    {
        Context& context = *place.context;
        // Units named with a path are known by that path to every clause,
        // wherever it stands.
        std::vector<std::pair<std::string, bool>> named;   // the files of those, and whether they are there
        for (const auto& u : units) {
            if (!u.path) continue;
            std::string file = unitFile(*u.path, dir);
            const bool there = dos::fileExists(file);
            context.units.emplace(dos::upper(u.name), Found{there ? file : ""});
            named.emplace_back(std::move(file), there);
        }
        auto next = named.begin();
        for (const auto& u : units) {
            if (u.expression) {
                joined_.push_back({u, source, place});
            } else if (u.path) {
                const auto& [file, there] = *next++;
                if (there) listUnit(file, context);
                else warnOnce({MissingFile::Unit, file, source, lineIn(source, u.offset)});
            } else {
                listUnit(findUnit(u.name, context), context);
            }
        }
    }

    // What the project file and its include files define, read when a path
    // first needs it.
    const std::unordered_map<std::string, std::string>& defined()
    {
        for (; definersRead_ < definers_.size(); ++definersRead_)
            for (auto& d : ReadDefinitions(ReadTextOrNothing(definers_[definersRead_])))
                defined_.emplace(std::move(d.name), std::move(d.value));
        return defined_;
    }

    // Paths joined from strings and names, with what the project defines.
    void workOutJoined()
    {
        const std::vector<Joined> joined = std::move(joined_);
        joined_.clear();
        for (const auto& [u, source, place] : joined) {
            const auto unknown = [&, &u = u, &source = source](const std::string& why) {
                warnOnce({MissingFile::Unknown, "The file of unit " + u.name + " cannot be known" + why, source,
                          lineIn(source, u.offset)});
            };
            if (u.parts.empty()) {
                unknown(": its path is the expression " + shownExpression(*u.expression));
                continue;
            }
            std::string path;
            const PathPart* undefined = nullptr;
            for (const auto& part : u.parts) {
                const auto& names = part.isName ? defined() : defined_;
                const auto value = part.isName ? names.find(dos::upper(part.text)) : names.end();
                if (part.isName && value == names.end()) {
                    undefined = &part;
                    break;
                }
                path += part.isName ? value->second : part.text;
            }
            if (undefined) {
                unknown(" without the definition of " + undefined->text);
                continue;
            }
            const std::string file = unitFile(path, dos::directoryPart(source));
            if (dos::fileExists(file)) listUnit(file, *place.context);
            else warnOnce({MissingFile::Unit, file, source, lineIn(source, u.offset)});
        }
    }

    // The units a project or package file names are those units wherever
    // the clauses of its run, and of the runs in `requiring`, name them.
    // Whether each file is there.
    std::vector<bool> knownUnits(Context& context, const std::vector<NamedFile>& files,
                                 const std::vector<Context*>& requiring = {})
    {
        std::vector<bool> there;
        for (const auto& f : files) {
            there.push_back(dos::fileExists(f.file));
            if (!there.back() || !extensionIn(f.file, kLazarusUnitExtensions)) continue;
            const std::string name = baseName(f.file);
            context.units.emplace(name, Found{f.file});
            for (Context* user : requiring) user->units.emplace(name, Found{f.file});
        }
        return there;
    }

    // The files a .lpi or .lpk names, with whether each is there. A unit
    // not where the file says is looked for as a unit of a uses clause is.
    void takeFiles(Context& context, const std::vector<NamedFile>& files, const std::vector<bool>& there,
                   const std::string& namedIn)
    {
        for (std::size_t i = 0; i < files.size(); ++i) {
            const NamedFile& f = files[i];
            const bool include = dos::extensionPart(f.file) == ".INC";
            if (there[i]) {
                if (extensionIn(f.file, kSourceExtensions) && !include) listUnit(f.file, context);
                else add(f.file);
                continue;
            }
            if (!extensionIn(f.file, kSourceExtensions)) continue;
            if (!include) {
                Found& unit = findUnit(baseName(f.file), context);
                if (!unit.file.empty()) {
                    listUnit(unit, context);
                    continue;
                }
            }
            warnOnce({include ? MissingFile::Include : MissingFile::Unit, f.file, namedIn, f.line});
        }
    }

    // A package the project or a package requires, each once, with what it holds.
    // Its units are known by their names to every run that requires it, as
    // the compiler finds them through the package's output.
    void require(const RequiredPackage& package, std::vector<Context*> requiring)
    {
        if (!required_.insert(dos::upper(package.name)).second) return;
        const PackageFinder::Found found = packages_.find(package);
        if (found.kind == PackageFinder::Found::Library) return;
        if (found.kind == PackageFinder::Found::Nowhere) {
            warnOnce({MissingFile::Package, package.name, package.namedIn, package.line});
            return;
        }
        if (!addFile(found.file)) return;
        const BuildPaths paths = ReadPackagePaths(found.file, machine_, paths_.macroValues);
        const std::string dir = dos::directoryPart(found.file);
        Context& context = addContext(dir, paths, Extensions(kLazarusUnitExtensions));
        for (const auto& unknown : paths.unknown) warnOnce(unknown);
        // Lazarus writes the package's own unit itself; a copy of it may be there.
        addFile(cut(ChangeExtension(found.file, ".PAS"), kEntryLength));
        takeFiles(context, paths.files, knownUnits(context, paths.files, requiring), found.file);
        requiring.push_back(&context);
        for (const auto& next : paths.packages) require(next, requiring);
    }

    dos::ReadBatch batch_;
    const ScanTarget& target_;
    const std::string project_, dir_;
    const LazarusMachine machine_;
    const ProjectSearchPaths paths_;
    PackageFinder packages_;
    std::deque<Context> contexts_;   // elements stay in place as more join
    std::deque<AsInclude> includes_;
    std::unordered_set<std::string> dirs_;   // the directories places name
    std::unordered_map<std::string, LineIndex> lines_;   // of sources that reports name
    // Entries in capitals.
    std::unordered_map<std::string, Known> files_;
    std::unordered_set<std::string> warned_, required_;
    std::vector<std::string> definers_;   // the project file and its include files, in order
    std::size_t definersRead_ = 0;
    std::unordered_map<std::string, std::string> defined_;   // by name in capitals
    std::unordered_map<std::string, Kinds> kinds_;   // by directory
    std::vector<Joined> joined_;
    SourceQueue sources_;
    std::deque<Queued> queue_;   // what each source of `sources_` is, in its order
    std::deque<Ready> ready_;    // include files read already, to be taken in elsewhere
};

} // namespace

void ScanComplete(const std::string& projectPath, const std::string& projectEntry, const ScanTarget& target,
                  const ScanMoments& moments)
{
    const std::string text = ReadSourceText(projectPath, moments.opened);
    CompleteScan scan(projectPath, target);
    scan.run(projectPath, text);
    if (moments.scanned) moments.scanned();
    scan.addProjectEntry(projectEntry);
}
