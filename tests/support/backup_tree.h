// A fixture tree for the backup run: c/ and d/ of a fresh temporary directory
// mapped as drives C and D, plus any extra "X=/host/dir" mappings; the
// current directory is the root of C.
#pragma once

#include "support/temp_tree.h"

class BackupTree : public TempTree {
public:
    explicit BackupTree(const std::string& extraDrives = "")
        : TempTree("pelbury-backup", [&](const TempTree& t) {
              t.mkdir("c");
              t.mkdir("d");
              std::string table = "C=" + t.root() + "/c;D=" + t.root() + "/d";
              if (!extraDrives.empty()) table += ";" + extraDrives;
              return table;
          })
    {
        dos::changeDirectory("C:\\");
    }
};
