// Packing the entries' data: every file read once and packed on one of the
// workers, many files at once, the results handed out in entry order through
// a bounded window.
#pragma once

#include "tools/pkzip/inputs.h"

#include "platform/workers/workers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pkzip {

// What a read failure's err stands for.
std::string readErrorText(int err);

// Bytes kept from one job to the next: growing it does not clear them, and
// it is given back rather than freed, so that packing a file allocates
// nothing once the first few are done.
class Buffer {
public:
    unsigned char* data() { return p_.get(); }
    const unsigned char* data() const { return p_.get(); }
    std::size_t size() const { return size_; }
    // Room for n bytes, the contents not kept; the size is then 0.
    unsigned char* reserve(std::size_t n);
    // Within the room reserved.
    void resize(std::size_t n) { size_ = n; }
    void swap(Buffer& other) noexcept;

private:
    std::unique_ptr<unsigned char[]> p_;
    std::size_t capacity_ = 0, size_ = 0;
};

// Reads and packs the files on a pool of workers (as many as the processors
// this process may run on) and hands the results out in entry order, at most
// a few jobs, or a couple of chunks' bytes, per worker ahead of the one taken.
//
// A file of up to chunkSize bytes is one job: read whole, its CRC reckoned,
// deflated whole, and stored as it is instead when its bytes are spread too
// evenly for Huffman coding to gain and deflating them does not shrink them
// (already-compressed data). A larger file is cut into chunks, stored or
// deflated as a quick look at a few samples of it says beforehand; a deflated
// chunk is deflated on its own with the 32 KiB before it as its dictionary
// and ends on a byte boundary (a sync flush), so the chunks of a file join
// into one deflate stream that compresses like an unbroken one; a chunk that
// deflating does not shrink is written as stored deflate blocks. When there
// are at least as many large files as workers, and none is over wholeLimit,
// each is one job instead, packed whole as a small file is.
class ParallelPacker {
public:
    static constexpr std::size_t chunkSize = 1 << 20;
    static constexpr std::uint64_t wholeLimit = 256 << 20;
    static constexpr std::size_t dictSize = 32 * 1024;

    // level 0 stores every file; 1 to 9 deflate at that level.
    ParallelPacker(const Inputs& inputs, int level);
    ~ParallelPacker();
    ParallelPacker(const ParallelPacker&) = delete;
    ParallelPacker& operator=(const ParallelPacker&) = delete;

    std::size_t firstJob(std::size_t file) const { return firstJob_[file]; }
    std::size_t endJob(std::size_t file) const { return firstJob_[file + 1]; }

    struct Result {
        Buffer data;               // raw deflate, or the bytes themselves when stored
        std::uint32_t crc = 0;     // of the uncompressed bytes
        std::size_t length = 0;    // uncompressed bytes
        bool stored = false;       // the file is kept as it is
        int err = 0;               // reading the file failed: why (readErrorText)
    };

    // Waits for job j's result, the jobs taken in order; the caller owns it
    // until it gives it back.
    std::unique_ptr<Result> take(std::size_t j);
    // A result done with, whose buffer serves a later job.
    void giveBack(std::unique_ptr<Result> r);

private:
    struct Job {
        std::size_t file;
        std::uint64_t offset;
        std::size_t length;
        bool last;
    };
    struct Worker;

    // Adds the jobs that the window has room for.
    void feed();
    std::unique_ptr<Result> pack(std::size_t j, Worker& w);
    // Reads `len` bytes of the job's file from `offset` into `to`, and
    // checks that the file ends where it did when listed when the job is
    // its last; false (with r.err set) if that is not possible.
    bool read(const Job& job, std::uint64_t offset, std::size_t len, unsigned char* to, Result& r);
    void packWhole(const Job& job, Worker& w, Result& r);
    void packChunk(const Job& job, Worker& w, Result& r);

    const Inputs& inputs_;
    const int level_;
    std::vector<char> stored_;            // per file, for its chunks
    std::vector<Job> jobs_;
    std::vector<std::size_t> firstJob_;
    // Jobs on their way at most, for each worker.
    static constexpr std::size_t kMostJobsAhead = 64;
    // Jobs this small on average are handed to the workers in batches.
    static constexpr std::uint64_t kSmallJob = 64 * 1024;
    std::size_t fed_ = 0;                 // jobs added to the pool
    std::size_t taken_ = 0;
    std::uint64_t ahead_ = 0;             // the bytes of the jobs fed and not taken
    std::size_t least_ = 0;               // jobs on their way whatever their bytes
    std::uint64_t budget_ = 0;            // bytes on their way past those
    std::mutex spareLock_;
    std::vector<std::unique_ptr<Result>> spare_;
    std::unique_ptr<Worker[]> workers_;   // one a worker, for the state it keeps
    // Last, so that it ends before what its workers use.
    std::unique_ptr<workers::OrderedPool<std::unique_ptr<Result>>> pool_;
};

} // namespace pkzip
