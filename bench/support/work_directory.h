// A fresh directory of the benchmark's own below $TMPDIR (or /tmp); the
// benchmark ends when none can be made.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

inline std::filesystem::path workDirectory(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string where = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelbury-bench-" + name + "-XXXXXX";
    if (!::mkdtemp(where.data())) {
        std::perror(where.c_str());
        std::exit(1);
    }
    return where;
}
