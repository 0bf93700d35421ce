// A fresh temporary directory mapped as drive C.
#pragma once

#include "support/temp_tree.h"

class MappedDrive : public TempTree {
public:
    MappedDrive() : TempTree("pelbury-drive", [](const TempTree& t) { return "C=" + t.root(); }) {}
};
