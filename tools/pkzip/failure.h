// A failure that stops a run of the archiver; its text names the file
// concerned.
#pragma once

#include <cstring>
#include <string>

namespace pkzip {

struct Failure {
    std::string text;
};

inline std::string errnoText(int err) { return std::strerror(err); }

} // namespace pkzip
