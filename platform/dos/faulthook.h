// Where a test makes the layer's reads and writes fail: a hook of its own
// installed here (the testing library's fault injection). The program itself
// installs none, and then nothing fails that the host did not fail.
#pragma once

namespace dos {

class FaultHook {
public:
    // Counts one read (write) call through File; the DOS error that call is
    // to fail with, or Ok.
    virtual int read() = 0;
    virtual int write() = 0;
    // True while a fault waits for its call.
    virtual bool armed() const = 0;

protected:
    ~FaultHook() = default;
};

// Installs `hook` (nullptr: none) for every thread.
void setFaultHook(FaultHook* hook);

} // namespace dos
