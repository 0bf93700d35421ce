// What the benchmarks of whole runs share: where the built programs are, and
// the median of paired ratios.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

// $PELBURY_PROGRAM_DIR, else the build tree's program directory beside the
// benchmark.
inline std::filesystem::path programDir(const char* argv0)
{
    if (const char* dir = std::getenv("PELBURY_PROGRAM_DIR"); dir && *dir) return dir;
    return std::filesystem::canonical(std::filesystem::path(argv0)).parent_path().parent_path() / "pelbury";
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
