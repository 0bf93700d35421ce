#include "core/project/LazarusPackages.h"

#include "core/project/ProjectReader.h"
#include "core/project/SourceFiles.h"
#include "core/project/XmlElements.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"


#include <deque>
#include <set>

namespace {

// At most this many folders of a tree are read: a project without a
// repository may lie two levels below the home directory.
constexpr std::size_t kMostFolders = 20000;

// The user's links: the Name and Filename of each item of UserPkgLinks.
std::unordered_map<std::string, std::vector<std::string>> readUserLinks(const std::string& bytes)
{
    std::unordered_map<std::string, std::vector<std::string>> links;
    XmlElements xml(bytes);
    int depth = 0, userDepth = -1;
    std::string name, file;
    for (XmlElements::Event e = xml.next(); e != XmlElements::Done; e = xml.next()) {
        if (e == XmlElements::Start) {
            ++depth;
            if (xml.name() == "UserPkgLinks") userDepth = depth;
            else if (userDepth > 0 && depth == userDepth + 1) name.clear(), file.clear();
            else if (userDepth > 0 && depth == userDepth + 2 && xml.name() == "Name") name = xml.attribute("Value");
            else if (userDepth > 0 && depth == userDepth + 2 && xml.name() == "Filename") file = xml.attribute("Value");
        } else {
            if (userDepth > 0 && depth == userDepth + 1 && !name.empty() && !file.empty())
                links[dos::upper(name)].push_back(file);
            if (depth == userDepth) userDepth = -1;
            --depth;
        }
    }
    return links;
}

// The folder whose tree is searched for packages: the nearest one holding a
// repository, the project's own included, else two levels up; never above
// the drive's root.
std::string treeRoot(const std::string& project)
{
    std::string dir = RemoveBackslash(dos::directoryPart(project));
    for (std::string d = dir;; d = RemoveBackslash(dos::directoryPart(d))) {
        for (const char* mark : {"\\.git", "\\.hg", "\\.svn"})
            if (dos::stat(d + mark)) return AddBackslash(d);
        if (d.size() <= 3) break;   // "C:\"
    }
    for (int up = 0; up < 2 && dir.size() > 3; ++up) dir = RemoveBackslash(dos::directoryPart(dir));
    return AddBackslash(dir);
}

// Every .lpk below `root`, by name, the shallower first: each folder read
// once, a link that leads back to a folder seen not followed again.
std::unordered_map<std::string, std::vector<std::string>> indexTree(const std::string& root)
{
    std::unordered_map<std::string, std::vector<std::string>> index;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::deque<std::string> folders{root};
    for (std::size_t read = 0; !folders.empty() && read < kMostFolders; ++read) {
        const std::string dir = std::move(folders.front());
        folders.pop_front();
        if (!seen.insert(dos::fileIdentity(dir)).second) continue;
        for (const auto& entry : dos::findAll(dir + "*", dos::faDirectory)) {
            if (entry.attr & dos::faDirectory) {
                if (!entry.name.starts_with('.')) folders.push_back(dir + entry.name + "\\");
            } else if (dos::equalsNoCase(dos::extensionPart(entry.name), ".lpk")) {
                const std::string name = entry.name.substr(0, entry.name.size() - 4);
                index[dos::upper(name)].push_back(EntryText(dir + entry.name));
            }
        }
    }
    return index;
}

} // namespace

PackageFinder::PackageFinder(const LazarusMachine& machine, const std::string& projectPath)
    : machine_(machine), project_(EntryText(projectPath))
{
    if (!machine.lazarusDir.empty())
        if (const std::string dir = dos::fromHost(machine.lazarusDir); !dir.empty())
            lazarusDir_ = AddBackslash(EntryText(dir));
}

PackageFinder::Found PackageFinder::found(std::string file) const
{
    if (!lazarusDir_.empty() && file.starts_with(lazarusDir_)) return {Found::Library, std::move(file)};
    return {Found::Listed, std::move(file)};
}

PackageFinder::Found PackageFinder::find(const RequiredPackage& package)
{
    if (package.fpmake) return {Found::Library, {}};
    for (const auto& file : package.defaultFiles)
        if (dos::fileExists(file)) return found(file);
    const std::string key = dos::upper(package.name);
    if (std::string file = userLink(key); !file.empty()) return found(std::move(file));
    if (globalLink(key)) return {Found::Library, {}};
    if (std::string file = inTree(key); !file.empty()) return found(std::move(file));
    return {};
}

std::string PackageFinder::userLink(const std::string& key)
{
    if (!userLinks_) {
        const std::string file = dos::fromHost(machine_.configDir + "/packagefiles.xml");
        userLinks_ = file.empty() || !dos::fileExists(file) ? decltype(userLinks_)::value_type{}
                                                             : readUserLinks(ReadTextOrNothing(file));
    }
    if (const auto it = userLinks_->find(key); it != userLinks_->end()) {
        for (const auto& host : it->second) {
            const std::string file = dos::fromHost(host);
            if (!file.empty() && dos::fileExists(file)) return EntryText(file);
        }
    }
    return {};
}

// A global link is named NAME-VERSION.lpl; what it points to is part of the
// installation whether it is there or not.
bool PackageFinder::globalLink(const std::string& key)
{
    if (!globalLinks_) {
        globalLinks_.emplace();
        if (!lazarusDir_.empty())
            for (const auto& link : dos::findAll(lazarusDir_ + "PACKAGER\\GLOBALLINKS\\*.lpl", 0)) {
                const std::string base = link.name.substr(0, link.name.size() - 4);
                (*globalLinks_)[dos::upper(base.substr(0, std::min(base.rfind('-'), base.size())))] = true;
            }
    }
    return globalLinks_->contains(key);
}

std::string PackageFinder::inTree(const std::string& key)
{
    if (!tree_) tree_ = indexTree(treeRoot(project_));
    if (const auto it = tree_->find(key); it != tree_->end()) return it->second.front();
    return {};
}
