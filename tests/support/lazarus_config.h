// A Lazarus configuration of the test's own (PELBURY_LAZARUS_CONFIG) whose
// environmentoptions.xml names a Lazarus directory of the test's own, so that
// no scan sees the machine's Lazarus.
#pragma once

#include "support/temp_tree.h"

#include <cstdlib>
#include <string>

class LazarusConfig : public TempTree {
public:
    // The Lazarus directory is "lazarus" below the tree, made only when written to.
    LazarusConfig() : TempTree("pelbury-lazarus")
    {
        write("config/environmentoptions.xml",
              "<?xml version=\"1.0\"?>\n<CONFIG>\n  <EnvironmentOptions>\n    <LazarusDirectory Value=\""
                  + lazarusDir() + "/\"/>\n  </EnvironmentOptions>\n</CONFIG>\n");
        ::setenv("PELBURY_LAZARUS_CONFIG", host("config").c_str(), 1);
    }
    ~LazarusConfig() { ::unsetenv("PELBURY_LAZARUS_CONFIG"); }

    std::string lazarusDir() const { return host("lazarus"); }
    // The user's package links: each name with the host path of its .lpk.
    void links(const std::vector<std::pair<std::string, std::string>>& packages) const
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<CONFIG>\n  <UserPkgLinks Version=\"3\" Count=\""
                          + std::to_string(packages.size()) + "\">\n";
        for (std::size_t i = 0; i < packages.size(); ++i)
            xml += "    <Item" + std::to_string(i + 1) + ">\n      <Name Value=\"" + packages[i].first
                   + "\"/>\n      <Filename Value=\"" + packages[i].second + "\"/>\n    </Item" + std::to_string(i + 1)
                   + ">\n";
        write("config/packagefiles.xml", xml + "  </UserPkgLinks>\n</CONFIG>\n");
    }
};
