// The archiver's own source, compiled into a fuzz target so that its
// internal functions (pattern matching, archive writing) can be called
// directly; its main() is renamed out of the way of libFuzzer's.
#pragma once

#define main pkzip_main
#include "tools/pkzip/pkzip.cpp"
#undef main
