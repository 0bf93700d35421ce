// Fault injection for tests: read and write calls through the DOS layer's File
// made to fail, by the fault hook this installs.
#pragma once

namespace dos {

// Makes the n-th (1-based) read or write call through File from now on fail
// with `error` (DiskFull, ReadFault, ...). 0 turns it off. Counts every File.
// A failed read returns -1 at once. A write whose bytes go into the buffer is
// accepted and fails when the buffer reaches the host (a later write, flush
// or close), as a real deferred write does.
void injectWriteFault(int nth, int error);
void injectReadFault(int nth, int error);
void clearFaults();

} // namespace dos
