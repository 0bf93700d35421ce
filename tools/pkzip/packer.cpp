#include "tools/pkzip/packer.h"

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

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

// A quick look at a file before packing it. libzip fixes an entry's method
// before it writes the entry, so whether to store a file has to be known before
// its deflated data exists. A few samples spread over the file are looked at
// (a small file is one sample). The start of a sample whose bytes are spread
// unevenly enough for Huffman coding to gain settles it: deflate. Otherwise the
// whole sample is deflated at level 1 to see whether repeats make up for it. A
// file is stored only when every sample stays incompressible, so that
// already-compressed data (images, archives, compressed resources) costs no
// more than copying it.
class CompressibilityProbe {
public:
    static constexpr std::size_t sampleSize = 16 * 1024;
    static constexpr std::size_t samples = 3;
    static constexpr std::size_t sliceSize = 4 * 1024;

    CompressibilityProbe()
        : sample_(samples * sampleSize), out_(compressBound(samples * sampleSize))
    {
        ready_ = deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~CompressibilityProbe()
    {
        if (ready_) deflateEnd(&z_);
    }
    CompressibilityProbe(const CompressibilityProbe&) = delete;
    CompressibilityProbe& operator=(const CompressibilityProbe&) = delete;

    // False for a file that cannot be read: packing it reports the failure.
    bool incompressible(const Input& in)
    {
        const auto size = static_cast<std::uint64_t>(in.st.st_size);
        if (!ready_ || size == 0) return false;
        int fd = ::open(in.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        bool result = true;
        if (size <= sample_.size()) {
            result = sampleIncompressible(fd, 0, static_cast<std::size_t>(size));
        } else {
            const std::uint64_t at[samples] = {0, (size - sampleSize) / 2, size - sampleSize};
            for (std::size_t i = 0; result && i < samples; ++i) result = sampleIncompressible(fd, at[i], sampleSize);
        }
        ::close(fd);
        return result;
    }

private:
    bool sampleIncompressible(int fd, std::uint64_t offset, std::size_t len)
    {
        int err = 0;
        const std::size_t slice = std::min(len, sliceSize);
        if (!readFully(fd, sample_.data(), slice, static_cast<off_t>(offset), err)) return false;
        // Below 7.5 bits of order-0 entropy a byte, Huffman coding alone saves
        // over 5%.
        std::uint32_t count[256] = {};
        for (std::size_t i = 0; i < slice; ++i) ++count[sample_[i]];
        double bits = 0;
        for (std::uint32_t c : count)
            if (c) bits -= c * std::log2(static_cast<double>(c) / static_cast<double>(slice));
        if (bits < 7.5 * static_cast<double>(slice)) return false;

        if (!readFully(fd, sample_.data() + slice, len - slice, static_cast<off_t>(offset + slice), err)) return false;
        deflateReset(&z_);
        z_.next_in = sample_.data();
        z_.avail_in = static_cast<uInt>(len);
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
        // Output that does not fit the bound has grown: incompressible too.
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return true;
        return z_.total_out > len - len / 32;   // saves less than 3%
    }

    std::vector<unsigned char> sample_, out_;
    z_stream z_ {};
    bool ready_ = false;
};

// Writes `len` bytes as stored deflate blocks, the last one final if `last`.
void storeBlocks(const unsigned char* data, std::size_t len, bool last, std::vector<unsigned char>& out)
{
    out.clear();
    std::size_t off = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, len - off);
        const bool final = last && off + n == len;
        out.push_back(final ? 1 : 0);
        out.push_back(static_cast<unsigned char>(n & 0xFF));
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(~n & 0xFF));
        out.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
        out.insert(out.end(), data + off, data + off + n);
        off += n;
    } while (off < len);
}

} // namespace

std::string readErrorText(int err) { return err == fileChanged ? "it changed while being packed" : std::strerror(err); }

std::vector<char> chooseStored(const std::vector<Input>& inputs)
{
    std::vector<char> stored(inputs.size(), 0);
    std::atomic<std::size_t> next {0};
    auto work = [&] {
        CompressibilityProbe probe;
        for (std::size_t f; (f = next++) < inputs.size();) stored[f] = probe.incompressible(inputs[f]);
    };
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    n = static_cast<unsigned>(std::min<std::size_t>(n, inputs.size()));
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < n; ++i) helpers.emplace_back(work);
    work();
    for (auto& t : helpers) t.join();
    return stored;
}

// A worker's deflate state, made when it first meets a file to deflate.
struct ParallelPacker::Deflater {
    z_stream z {};
    enum { none, ready, failed } state = none;
    ~Deflater()
    {
        if (state == ready) deflateEnd(&z);
    }
};

ParallelPacker::ParallelPacker(const std::vector<Input>& inputs, const std::vector<char>& stored, int level,
                               ReadFailure& failure)
    : inputs_(inputs), stored_(stored), level_(level), failure_(failure)
{
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        firstJob_.push_back(jobs_.size());
        const auto size = static_cast<std::uint64_t>(inputs[f].st.st_size);
        std::uint64_t off = 0;
        do {
            const std::uint64_t len = std::min<std::uint64_t>(chunkSize, size - off);
            jobs_.push_back(Job{f, off, static_cast<std::size_t>(len), off + len == size});
            off += len;
        } while (off < size);
    }
    firstJob_.push_back(jobs_.size());
    results_.resize(jobs_.size());
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    n = static_cast<unsigned>(std::min<std::size_t>(n, jobs_.size()));
    window_ = 2 * n + 2;
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
}

ParallelPacker::~ParallelPacker()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

std::unique_ptr<ParallelPacker::Result> ParallelPacker::take(std::size_t j)
{
    std::unique_lock<std::mutex> g(lock_);
    ready_.wait(g, [&] { return results_[j] != nullptr; });
    std::unique_ptr<Result> r = std::move(results_[j]);
    ++consumed_;
    wake_.notify_all();
    return r;
}

void ParallelPacker::giveBack(std::unique_ptr<Result> r)
{
    if (!r) return;
    std::lock_guard<std::mutex> g(lock_);
    spare_.push_back(std::move(r));
}

void ParallelPacker::work()
{
    Deflater d;
    std::vector<unsigned char> in;
    for (;;) {
        std::size_t j;
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait(g, [&] { return stop_ || (next_ < jobs_.size() && next_ < consumed_ + window_); });
            if (stop_) break;
            j = next_++;
        }
        std::unique_ptr<Result> r;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!spare_.empty()) {
                r = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (r) *r = Result{std::move(r->data)};
        else r = std::make_unique<Result>();
        run(jobs_[j], d, in, *r);
        {
            std::lock_guard<std::mutex> g(lock_);
            results_[j] = std::move(r);
        }
        ready_.notify_all();
    }
}

bool ParallelPacker::read(const Job& job, std::vector<unsigned char>& buf, std::size_t dict, Result& r)
{
    const Input& file = inputs_[job.file];
    buf.resize(dict + job.length);
    int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    int err = 0;
    bool ok = fd >= 0 && readFully(fd, buf.data(), buf.size(), static_cast<off_t>(job.offset - dict), err);
    if (ok && job.last) {
        // The file must end where it ended when it was listed.
        unsigned char extra;
        ssize_t n = ::pread(fd, &extra, 1, static_cast<off_t>(job.offset + job.length));
        if (n != 0) {
            ok = false;
            err = n < 0 ? errno : fileChanged;
        }
    }
    if (fd < 0) err = errno;
    else ::close(fd);
    if (!ok) {
        failure_.set(file.path, err);
        r.err = err;
    }
    return ok;
}

void ParallelPacker::run(const Job& job, Deflater& d, std::vector<unsigned char>& in, Result& r)
{
    r.length = job.length;
    if (stored_[job.file]) {
        // libzip reckons the CRC of stored data itself.
        read(job, r.data, 0, r);
        return;
    }
    if (d.state == Deflater::none)
        d.state = deflateInit2(&d.z, level_, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK ? Deflater::ready
                                                                                             : Deflater::failed;
    if (d.state == Deflater::failed) {
        r.err = ENOMEM;
        return;
    }
    const std::size_t dict = static_cast<std::size_t>(std::min<std::uint64_t>(job.offset, dictSize));
    if (!read(job, in, dict, r)) return;
    const unsigned char* data = in.data() + dict;
    r.crc = static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(job.length)));

    const std::size_t storedSize = job.length + 5 * std::max<std::size_t>(1, (job.length + 65534) / 65535);
    z_stream& z = d.z;
    deflateReset(&z);
    if (dict) deflateSetDictionary(&z, in.data(), static_cast<uInt>(dict));
    r.data.resize(deflateBound(&z, job.length) + 16);
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(job.length);
    z.next_out = r.data.data();
    z.avail_out = static_cast<uInt>(r.data.size());
    deflate(&z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
    r.data.resize(r.data.size() - z.avail_out);
    // Deflate that did not finish its input, or did not shrink it: store.
    if (z.avail_in != 0 || r.data.size() >= storedSize) storeBlocks(data, job.length, job.last, r.data);
}

} // namespace pkzip
