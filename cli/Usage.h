// What the command line says when it is used wrongly, and its help text.
#pragma once

#include <string>

namespace cli {

// The usage text of --help.
std::string usage();

// Says "pelbury: MESSAGE" and where help is, and gives exit code 2.
int badUsage(const std::string& message);

} // namespace cli
