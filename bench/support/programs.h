// What the benchmarks of whole runs share: where the built programs are, the
// median of paired ratios, the processors the runs may use, and the options
// that choose rounds, processors and the large sets.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sched.h>
#include <string>
#include <vector>

// $PELBURY_PROGRAM_DIR, else the build tree's program directory beside the
// benchmark.
inline std::filesystem::path programDir(const char* argv0)
{
    if (const char* dir = std::getenv("PELBURY_PROGRAM_DIR"); dir && *dir) return dir;
    return std::filesystem::canonical(std::filesystem::path(argv0)).parent_path().parent_path() / "pelbury";
}

// The program directory, once each of `names` is found there; the
// benchmark ends when one is missing.
inline std::filesystem::path builtPrograms(const char* argv0, std::initializer_list<const char*> names)
{
    const std::filesystem::path dir = programDir(argv0);
    for (const char* name : names)
        if (!std::filesystem::exists(dir / name)) {
            std::fprintf(stderr, "no %s in %s\n", name, dir.c_str());
            std::exit(1);
        }
    return dir;
}

inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Programs started while it lives run on processors 0 and 1 only, as under
// `taskset -c 0,1`: the affinity is inherited by every child.
class TwoProcessors {
public:
    TwoProcessors()
    {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(0, &two);
        CPU_SET(1, &two);
        if (sched_setaffinity(0, sizeof two, &two) != 0) {
            std::perror("sched_setaffinity 0,1");
            std::exit(1);
        }
    }
    ~TwoProcessors() { sched_setaffinity(0, sizeof saved_, &saved_); }
    TwoProcessors(const TwoProcessors&) = delete;
    TwoProcessors& operator=(const TwoProcessors&) = delete;

private:
    cpu_set_t saved_;
};

inline int usableProcessorCount()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

//   [ROUNDS] [--cores=all|2|both] [--large] [--sets=NAME,...]
struct BenchOptions {
    int rounds;
    std::vector<bool> twoProcessors;   // the passes to make: false on every processor, true on two
    bool large = false;                // also the large sets, which take minutes
    std::vector<std::string> sets;     // only the sets of these names, when given (a large one too)
    bool runs(const std::string& set, bool isLarge) const
    {
        if (sets.empty()) return !isLarge || large;
        return std::find(sets.begin(), sets.end(), set) != sets.end();
    }
};

inline BenchOptions benchOptions(int argc, char** argv, int rounds, const char* cores)
{
    BenchOptions o {rounds, {}, false, {}};
    std::string which = cores;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--large") o.large = true;
        else if (a.rfind("--cores=", 0) == 0) which = a.substr(8);
        else if (a.rfind("--sets=", 0) == 0) {
            for (std::size_t at = 7; at <= a.size();) {
                const std::size_t comma = std::min(a.find(',', at), a.size());
                if (comma > at) o.sets.push_back(a.substr(at, comma - at));
                at = comma + 1;
            }
        }
        else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos) o.rounds = std::max(1, std::atoi(a.c_str()));
        else which = "?";
    }
    if (which == "all" || which == "both") o.twoProcessors.push_back(false);
    if (which == "2" || which == "both") o.twoProcessors.push_back(true);
    if (o.twoProcessors.empty()) {
        std::fprintf(stderr, "usage: %s [ROUNDS] [--cores=all|2|both] [--large] [--sets=NAME,...]\n", argv[0]);
        std::exit(2);
    }
    return o;
}
