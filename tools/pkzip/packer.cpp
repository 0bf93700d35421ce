#include "tools/pkzip/packer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace pkzip {

namespace {

// Not an errno value: the file's size changed while it was being packed.
constexpr int fileChanged = -1;

bool readFully(int fd, unsigned char* buf, std::size_t len, off_t offset, int& err)
{
    while (len > 0) {
        ssize_t n = ::pread(fd, buf, len, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : fileChanged;   // shrank
            return false;
        }
        buf += n;
        len -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Opens a file to pack. Its access time is left as it is where the file is
// ours (the staged copies, read once): touching it would cost a write to the
// inode of every file packed.
int openToPack(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Whether the start of these bytes is spread so evenly that Huffman coding
// alone would not gain: at or above 7.5 bits of order-0 entropy a byte
// (below that it saves over 5%).
bool spreadEvenly(const unsigned char* data, std::size_t len)
{
    constexpr std::size_t slice = 4 * 1024;
    const std::size_t n = std::min(len, slice);
    if (n == 0) return false;
    std::uint32_t count[256] = {};
    for (std::size_t i = 0; i < n; ++i) ++count[data[i]];
    double bits = 0;
    for (std::uint32_t c : count)
        if (c) bits -= c * std::log2(static_cast<double>(c) / static_cast<double>(n));
    return bits >= 7.5 * static_cast<double>(n);
}

// Deflating saved less than 3%.
bool hardlyShrank(std::size_t in, std::size_t out) { return out > in - in / 32; }

// A quick look at a file in chunks before packing it, since each chunk's
// data depends on whether the file is stored. A few samples spread over the
// file are looked at. The start of a sample whose bytes are spread unevenly
// settles it: deflate. Otherwise the whole sample is deflated at level 1 to
// see whether repeats make up for it. A file is stored only when every sample
// stays incompressible, so that already-compressed data (images, archives,
// compressed resources) costs no more than copying it.
class CompressibilityProbe {
public:
    static constexpr std::size_t sampleSize = 16 * 1024;
    static constexpr std::size_t samples = 3;

    CompressibilityProbe() : out_(compressBound(sampleSize))
    {
        ready_ = deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~CompressibilityProbe()
    {
        if (ready_) deflateEnd(&z_);
    }
    CompressibilityProbe(const CompressibilityProbe&) = delete;
    CompressibilityProbe& operator=(const CompressibilityProbe&) = delete;

    // For a file larger than three samples. False for a file that cannot be
    // read: packing it reports the failure.
    bool incompressible(const std::string& path, std::uint64_t size)
    {
        if (!ready_) return false;
        const int fd = openToPack(path);
        if (fd < 0) return false;
        bool result = true;
        const std::uint64_t at[samples] = {0, (size - sampleSize) / 2, size - sampleSize};
        for (std::size_t i = 0; result && i < samples; ++i) result = sampleIncompressible(fd, at[i]);
        ::close(fd);
        return result;
    }

private:
    bool sampleIncompressible(int fd, std::uint64_t offset)
    {
        int err = 0;
        if (!readFully(fd, sample_, sampleSize, static_cast<off_t>(offset), err)) return false;
        if (!spreadEvenly(sample_, sampleSize)) return false;
        deflateReset(&z_);
        z_.next_in = sample_;
        z_.avail_in = static_cast<uInt>(sampleSize);
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
        // Output that does not fit the bound has grown: incompressible too.
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return true;
        return hardlyShrank(sampleSize, z_.total_out);
    }

    unsigned char sample_[sampleSize];
    std::vector<unsigned char> out_;
    z_stream z_ {};
    bool ready_ = false;
};

// Writes `len` bytes as stored deflate blocks, the last one final if `last`.
void storeBlocks(const unsigned char* data, std::size_t len, bool last, Buffer& out)
{
    unsigned char* p = out.reserve(len + 5 * std::max<std::size_t>(1, (len + 65534) / 65535));
    std::size_t off = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, len - off);
        const bool final = last && off + n == len;
        *p++ = final ? 1 : 0;
        *p++ = static_cast<unsigned char>(n & 0xFF);
        *p++ = static_cast<unsigned char>(n >> 8);
        *p++ = static_cast<unsigned char>(~n & 0xFF);
        *p++ = static_cast<unsigned char>((~n >> 8) & 0xFF);
        std::memcpy(p, data + off, n);
        p += n;
        off += n;
    } while (off < len);
    out.resize(static_cast<std::size_t>(p - out.data()));
}

} // namespace

std::string readErrorText(int err) { return err == fileChanged ? "it changed while being packed" : std::strerror(err); }

unsigned char* Buffer::reserve(std::size_t n)
{
    if (n > capacity_) {
        p_ = std::make_unique_for_overwrite<unsigned char[]>(n);
        capacity_ = n;
    }
    size_ = 0;
    return p_.get();
}

void Buffer::swap(Buffer& other) noexcept
{
    std::swap(p_, other.p_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
}

// A worker's packing state, each part made when it first meets work for it.
struct ParallelPacker::Worker {
    libdeflate_compressor* whole = nullptr;
    libdeflate_compressor* large = nullptr;   // for a large file packed whole
    z_stream z {};
    enum { none, ready, failed } zState = none;
    std::optional<CompressibilityProbe> probe;
    Buffer in;
    ~Worker()
    {
        if (whole) libdeflate_free_compressor(whole);
        if (large) libdeflate_free_compressor(large);
        if (zState == ready) deflateEnd(&z);
    }
};

namespace {

// Whether the large files are packed whole, each by one worker: when there
// are at least as many as workers, every worker has one, and libdeflate
// (about twice zlib's speed) does the work, not zlib's chunks. Fewer, they
// go in chunks so that every worker shares them. Never one too big to hold.
bool largeFilesWhole(const Inputs& inputs, int level, unsigned workers)
{
    if (level == 0) return false;
    std::size_t large = 0;
    for (const Input& in : inputs) {
        const std::uint64_t size = in.size;
        if (size <= ParallelPacker::chunkSize) continue;
        if (size > ParallelPacker::wholeLimit) return false;
        ++large;
    }
    return large > 0 && large >= workers;
}

} // namespace

ParallelPacker::ParallelPacker(const Inputs& inputs, int level)
    : inputs_(inputs), level_(level), stored_(inputs.size(), level == 0)
{
    const auto processors = static_cast<unsigned>(std::max<std::size_t>(workers::usableProcessors(), 1));
    const bool whole = largeFilesWhole(inputs, level, processors);
    std::vector<std::size_t> chunked;   // the files to look at before their chunks are packed
    jobs_.reserve(inputs.size());
    firstJob_.reserve(inputs.size() + 1);
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        firstJob_.push_back(jobs_.size());
        const std::uint64_t size = inputs[f].size;
        const std::uint64_t piece = whole ? std::max<std::uint64_t>(size, 1) : chunkSize;
        if (size > piece && level != 0) chunked.push_back(f);
        std::uint64_t off = 0;
        do {
            const std::uint64_t len = std::min<std::uint64_t>(piece, size - off);
            jobs_.push_back(Job{f, off, static_cast<std::size_t>(len), off + len == size});
            off += len;
        } while (off < size);
    }
    firstJob_.push_back(jobs_.size());
    const auto n = static_cast<unsigned>(std::clamp<std::size_t>(processors, 1, jobs_.size()));
    // A few jobs a worker on their way, and small ones up to a couple of
    // chunks' bytes a worker: so many small files at once that a worker
    // that finishes one finds the next waiting instead of being woken for it.
    least_ = 4 * std::size_t(n) + 4;
    budget_ = (2 * std::uint64_t(n) + 2) * chunkSize;
    // Jobs of small files are handed out a few at a time: waking a worker
    // for each would cost the adder about as much as the job.
    std::uint64_t bytes = 0;
    for (const Job& job : jobs_) bytes += job.length;
    const std::size_t perThread = bytes / std::max<std::size_t>(jobs_.size(), 1) < kSmallJob ? 4 : 0;
    pool_ = std::make_unique<workers::OrderedPool<std::unique_ptr<Result>>>(
        workers::PoolShape{n, kMostJobsAhead * n, perThread, false});
    workers_ = std::make_unique<Worker[]>(n + 1);

    // The chunked files are looked at first; no job is packed before all of
    // them are settled.
    const auto probe = [this](std::size_t f) {
        return [this, f](unsigned worker) {
            Worker& w = workers_[worker];
            if (!w.probe) w.probe.emplace();
            stored_[f] = w.probe->incompressible(inputs_.path(f), inputs_[f].size);
            return std::unique_ptr<Result>();
        };
    };
    for (std::size_t c = 0; c < chunked.size();) {
        if (pool_->add(probe(chunked[c]))) ++c;
        else pool_->take();
    }
    while (!pool_->empty()) pool_->take();
    feed();
}

ParallelPacker::~ParallelPacker() = default;

void ParallelPacker::feed()
{
    while (fed_ < jobs_.size() && (fed_ - taken_ < least_ || ahead_ + jobs_[fed_].length <= budget_)
           && pool_->add([this, j = fed_](unsigned worker) { return pack(j, workers_[worker]); }))
        ahead_ += jobs_[fed_++].length;
}

std::unique_ptr<ParallelPacker::Result> ParallelPacker::take(std::size_t j)
{
    if (j != taken_) throw std::logic_error("ParallelPacker::take: the jobs are taken in order");
    std::unique_ptr<Result> r = pool_->take();
    ahead_ -= jobs_[taken_++].length;
    feed();
    return r;
}

void ParallelPacker::giveBack(std::unique_ptr<Result> r)
{
    if (!r) return;
    const std::lock_guard<std::mutex> g(spareLock_);
    spare_.push_back(std::move(r));
}

std::unique_ptr<ParallelPacker::Result> ParallelPacker::pack(std::size_t j, Worker& w)
{
    std::unique_ptr<Result> r;
    {
        const std::lock_guard<std::mutex> g(spareLock_);
        if (!spare_.empty()) {
            r = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!r) r = std::make_unique<Result>();
    r->crc = 0;
    r->err = 0;
    r->length = jobs_[j].length;
    r->stored = stored_[jobs_[j].file] != 0;
    const Job& job = jobs_[j];
    if (job.offset == 0 && job.last) packWhole(job, w, *r);
    else packChunk(job, w, *r);
    return r;
}

bool ParallelPacker::read(const Job& job, std::uint64_t offset, std::size_t len, unsigned char* to, Result& r)
{
    const std::string path = inputs_.path(job.file);
    const int fd = openToPack(path);
    int err = 0;
    bool ok = fd >= 0 && readFully(fd, to, len, static_cast<off_t>(offset), err);
    if (ok && job.last) {
        // The file must end where it ended when it was listed.
        unsigned char extra;
        ssize_t n = ::pread(fd, &extra, 1, static_cast<off_t>(offset + len));
        if (n != 0) {
            ok = false;
            err = n < 0 ? errno : fileChanged;
        }
    }
    if (fd < 0) err = errno;
    else ::close(fd);
    if (!ok) r.err = err;
    return ok;
}

void ParallelPacker::packWhole(const Job& job, Worker& w, Result& r)
{
    const std::size_t len = job.length;
    unsigned char* data = w.in.reserve(len);
    if (!read(job, 0, len, data, r)) return;
    w.in.resize(len);
    r.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, data, len));
    if (!r.stored && len > 0) {
        // On a long file libdeflate packs some 2% looser than zlib at the
        // same level; one level more packs as tight as zlib, still faster.
        const bool large = len > chunkSize;
        libdeflate_compressor*& c = large ? w.large : w.whole;
        if (!c) c = libdeflate_alloc_compressor(large ? std::min(level_ + 1, 12) : level_);
        if (!c) {
            r.err = ENOMEM;
            return;
        }
        const std::size_t room = libdeflate_deflate_compress_bound(c, len);
        const std::size_t n = libdeflate_deflate_compress(c, data, len, r.data.reserve(room), room);
        r.data.resize(n);
        r.stored = n == 0 || (hardlyShrank(len, n) && spreadEvenly(data, len));
    }
    r.stored = r.stored || len == 0;
    if (r.stored) r.data.swap(w.in);
}

void ParallelPacker::packChunk(const Job& job, Worker& w, Result& r)
{
    if (r.stored) {
        unsigned char* data = r.data.reserve(job.length);
        if (!read(job, job.offset, job.length, data, r)) return;
        r.data.resize(job.length);
        r.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, data, job.length));
        return;
    }
    if (w.zState == Worker::none)
        w.zState = deflateInit2(&w.z, level_, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK ? Worker::ready
                                                                                              : Worker::failed;
    if (w.zState == Worker::failed) {
        r.err = ENOMEM;
        return;
    }
    const std::size_t dict = static_cast<std::size_t>(std::min<std::uint64_t>(job.offset, dictSize));
    unsigned char* in = w.in.reserve(dict + job.length);
    if (!read(job, job.offset - dict, dict + job.length, in, r)) return;
    const unsigned char* data = in + dict;
    r.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, data, job.length));

    const std::size_t storedSize = job.length + 5 * std::max<std::size_t>(1, (job.length + 65534) / 65535);
    z_stream& z = w.z;
    deflateReset(&z);
    if (dict) deflateSetDictionary(&z, in, static_cast<uInt>(dict));
    const std::size_t room = deflateBound(&z, job.length) + 16;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(job.length);
    z.next_out = r.data.reserve(room);
    z.avail_out = static_cast<uInt>(room);
    deflate(&z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
    r.data.resize(room - z.avail_out);
    // Deflate that did not finish its input, or did not shrink it: store.
    if (z.avail_in != 0 || r.data.size() >= storedSize) storeBlocks(data, job.length, job.last, r.data);
}

} // namespace pkzip
