// Packing the entries' data: which files to store as they are, and the
// parallel deflate of every file's chunks, handed out in entry order.
#pragma once

#include "tools/pkzip/inputs.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pkzip {

// Where a failed read is remembered, so the message can name the file.
struct ReadFailure {
    std::mutex lock;
    std::string path;
    int err = 0;
    void set(const std::string& p, int e)
    {
        std::lock_guard<std::mutex> g(lock);
        if (path.empty()) {
            path = p;
            err = e;
        }
    }
};

// What a read failure's err stands for.
std::string readErrorText(int err);

// Which files to store (1) rather than deflate: those that a quick look shows
// deflating would not shrink. Looked at in parallel, one file per core at a
// time.
std::vector<char> chooseStored(const std::vector<Input>& inputs);

// Reads and deflates the files in parallel and hands the entry data to libzip
// in entry order. Each file is cut into chunks. A stored file's chunks are its
// bytes as they are. A deflated file's chunk is deflated on its own with the
// 32 KiB before it as its dictionary and ends on a byte boundary (a sync
// flush), so the chunks of a file join into one deflate stream that compresses
// like an unbroken one; a chunk that deflating does not shrink is written as
// stored deflate blocks.
class ParallelPacker {
public:
    static constexpr std::size_t chunkSize = 1 << 20;
    static constexpr std::size_t dictSize = 32 * 1024;

    ParallelPacker(const std::vector<Input>& inputs, const std::vector<char>& stored, int level, ReadFailure& failure);
    ~ParallelPacker();

    std::size_t firstJob(std::size_t file) const { return firstJob_[file]; }
    std::size_t endJob(std::size_t file) const { return firstJob_[file + 1]; }

    struct Result {
        std::vector<unsigned char> data;   // raw deflate, or the bytes themselves when stored
        std::uint32_t crc = 0;             // of the uncompressed bytes; deflated files only
        std::size_t length = 0;            // uncompressed bytes
        int err = 0;
    };

    // Waits for job j's result; the caller owns it until it gives it back.
    std::unique_ptr<Result> take(std::size_t j);

    // A result done with, whose buffer serves a later job: fresh buffers
    // would cost page faults to fill and, freed, a flush of every core's
    // address cache.
    void giveBack(std::unique_ptr<Result> r);

private:
    struct Job {
        std::size_t file;
        std::uint64_t offset;
        std::size_t length;
        bool last;
    };
    struct Deflater;

    void work();
    // Reads the job's bytes, and for a deflated file the dictionary before
    // them, into `buf`; false (with the failure noted) if that is not possible.
    bool read(const Job& job, std::vector<unsigned char>& buf, std::size_t dict, Result& r);
    void run(const Job& job, Deflater& d, std::vector<unsigned char>& in, Result& r);

    const std::vector<Input>& inputs_;
    const std::vector<char>& stored_;
    const int level_;
    ReadFailure& failure_;
    std::vector<Job> jobs_;
    std::vector<std::size_t> firstJob_;
    std::vector<std::unique_ptr<Result>> results_;
    std::vector<std::unique_ptr<Result>> spare_;
    std::mutex lock_;
    std::condition_variable wake_, ready_;
    std::size_t next_ = 0, consumed_ = 0, window_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

} // namespace pkzip
