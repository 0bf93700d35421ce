// Where the Lazarus of this machine finds a package that a project or a
// package requires: the DefaultFilename the dependency gives, the user's
// package links (packagefiles.xml in the configuration directory), the
// global links of the installation (packager/globallinks/*.lpl), and last a
// .lpk of that name in the project's own tree (below the nearest folder
// above the project that holds .git, .hg or .svn; without one, below the
// folder two levels above the project's; the shallower first, at most some
// thousands of folders). Each is read once per finder.
#pragma once

#include "core/project/LazarusMacros.h"
#include "core/project/SearchPaths.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class PackageFinder {
public:
    PackageFinder(const LazarusMachine& machine, const std::string& projectPath);

    struct Found {
        enum Kind { Listed, Library, Nowhere };
        Kind kind = Nowhere;
        std::string file;   // the .lpk, a full DOS path in capitals; empty for Nowhere
    };
    // A package of the Lazarus or Free Pascal installation is a Library.
    Found find(const RequiredPackage& package);

private:
    std::string userLink(const std::string& key);
    bool globalLink(const std::string& key);
    std::string inTree(const std::string& key);
    Found found(std::string file) const;

    const LazarusMachine& machine_;
    const std::string project_;
    std::string lazarusDir_;   // DOS, capitals, ending in '\'
    // By package name in capitals, read when first asked.
    std::optional<std::unordered_map<std::string, std::vector<std::string>>> userLinks_, tree_;
    std::optional<std::unordered_map<std::string, bool>> globalLinks_;
};
