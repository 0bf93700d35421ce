// A fresh temporary directory mapped as drive C, the current directory at
// its root.
#pragma once

#include "support/temp_tree.h"

class MappedDrive : public TempTree {
public:
    MappedDrive() : TempTree("pelbury-drive", driveC) { dos::changeDirectory("C:\\"); }
};
