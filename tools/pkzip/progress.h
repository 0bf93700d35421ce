// How far the archive is, told to the program that started the archiver
// rather than to the terminal: when PKZIP_PROGRESS_FD names an open
// descriptor, one line "FILES TOTAL-FILES BYTES TOTAL-BYTES" goes to it
// after each entry written. A reader that does not keep up misses lines; it
// never holds the archiver up.
#pragma once

#include <cstddef>
#include <cstdint>

// A descriptor the starting program handed over, its number in environment
// variable `variable`; -1 when there is none. Not passed on further.
int handedDescriptor(const char* variable);

void startProgress(std::size_t files, std::uint64_t bytes);
// An entry of `bytes` bytes (uncompressed) is in the archive.
void entryWritten(std::uint64_t bytes);
