// PKZIP.EXE: packs the files that match a DOS wildcard into one ZIP archive.
//
//   PKZIP.EXE [-m] [-ex|-ef|-ei|-es|-e0] ARCHIVE PATTERN...
//
//   -m    move: delete each packed file once the archive is complete and every
//         entry has been read back with its CRC checked
//   -ex   maximum compression     -ef, -ei  normal (the default)
//   -es   fastest                 -e0       no compression (stored)
//
// ARCHIVE and PATTERN are host paths; the last part of a pattern is a DOS
// wildcard ("*.*" is every file) matched without regard to case; directories
// are skipped. Entries are named by the bare file names, in name order.
//
// The archive is always made afresh from the matching files (an existing one
// of that name is replaced, not added to): the caller stages the full set each
// time. It is written under a temporary name beside ARCHIVE, flushed to the
// disk and renamed when complete, so a failed run leaves no partial archive and
// an older archive of that name as it was. Exit status 0 on success, 1 on any
// failure (named on standard error), 2 for a bad command line.
//
// Files are deflated in parallel, one chunk per core at a time, and written in
// entry order through libzip, which lays out the archive (ZIP64 where sizes
// need it, UTF-8 flags for names that are not plain ASCII). A file that a quick
// look shows deflating would not shrink (already-compressed data) is stored as
// it is, whatever the option.
#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// libzip reckons the CRC of every stored entry, and checks that of every entry
// read back, itself: with zlib's crc32, on the one thread that writes the
// archive, the slowest step of storing a file. The dynamic linker binds those
// calls to this definition, which works out the same function with
// libdeflate's carry-less multiplication, several times faster.
extern "C" uLong crc32(uLong crc, const Bytef* buf, uInt len)
{
    if (!buf) return 0;   // zlib's rule: the initial value
    return libdeflate_crc32(static_cast<std::uint32_t>(crc), buf, len);
}

namespace {

struct Options {
    bool move = false;
    zip_int32_t method = ZIP_CM_DEFLATE;
    zip_uint32_t level = 6;
    std::string archive;
    std::vector<std::string> patterns;
};

struct Input {
    std::string path;   // host path
    std::string name;   // entry name: the bare file name
    struct stat st {};
};

// A failure that stops the run; its text names the file concerned.
struct Failure {
    std::string text;
};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// '*' any run of characters, '?' any one character, letters without case.
bool wildMatch(const char* name, const char* pat)
{
    const char* starPat = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pat == '*') {
            starPat = ++pat;
            starName = name;
        } else if (*pat == '?' || (*pat && lowerAscii(*pat) == lowerAscii(*name))) {
            ++pat;
            ++name;
        } else if (starPat) {
            pat = starPat;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pat == '*') ++pat;
    return *pat == '\0';
}

// DOS rules on top: "NAME.*" also matches "NAME" without any extension, so
// "*.*" is every file.
bool matchesPattern(const std::string& name, const std::string& pattern)
{
    if (wildMatch(name.c_str(), pattern.c_str())) return true;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0
        && name.find('.') == std::string::npos)
        return wildMatch(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str());
    return false;
}

bool nameLess(const Input& a, const Input& b)
{
    const std::string& x = a.name;
    const std::string& y = b.name;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        char p = lowerAscii(x[i]), q = lowerAscii(y[i]);
        if (p != q) return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    }
    if (x.size() != y.size()) return x.size() < y.size();
    return x < y;
}

std::string directoryOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string errnoText(int err) { return std::strerror(err); }

void usage()
{
    std::fprintf(stderr, "usage: PKZIP.EXE [-m] [-ex|-ef|-ei|-es|-e0] ARCHIVE PATTERN...\n");
}

bool parseArgs(int argc, char** argv, Options& opt)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        std::string a = argv[i];
        if (equalsNoCase(a, "-m")) opt.move = true;
        else if (equalsNoCase(a, "-ex")) { opt.method = ZIP_CM_DEFLATE; opt.level = 9; }
        else if (equalsNoCase(a, "-ef") || equalsNoCase(a, "-ei")) { opt.method = ZIP_CM_DEFLATE; opt.level = 6; }
        else if (equalsNoCase(a, "-es")) { opt.method = ZIP_CM_DEFLATE; opt.level = 1; }
        else if (equalsNoCase(a, "-e0")) { opt.method = ZIP_CM_STORE; opt.level = 0; }
        else {
            std::fprintf(stderr, "PKZIP: unknown option %s\n", argv[i]);
            return false;
        }
    }
    if (argc - i < 2) return false;
    opt.archive = argv[i++];
    for (; i < argc; ++i) opt.patterns.push_back(argv[i]);
    return true;
}

// Every ordinary file that a pattern matches, the archive itself excepted.
std::vector<Input> collectInputs(const Options& opt)
{
    struct stat archiveSt {};
    const bool archiveExists = ::stat(opt.archive.c_str(), &archiveSt) == 0;

    std::vector<Input> inputs;
    std::set<std::pair<dev_t, ino_t>> seen;   // a file that two patterns match is packed once
    for (const std::string& pattern : opt.patterns) {
        auto slash = pattern.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
        const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        const std::string prefix = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);

        DIR* d = ::opendir(dir.c_str());
        if (!d) throw Failure{"cannot read directory " + dir + ": " + errnoText(errno)};
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || !matchesPattern(name, mask)) continue;
            Input in;
            in.path = prefix + name;
            in.name = name;
            if (::stat(in.path.c_str(), &in.st) != 0 || !S_ISREG(in.st.st_mode)) continue;
            if (archiveExists && in.st.st_dev == archiveSt.st_dev && in.st.st_ino == archiveSt.st_ino) continue;
            if (seen.insert({in.st.st_dev, in.st.st_ino}).second) inputs.push_back(std::move(in));
        }
        ::closedir(d);
    }
    std::sort(inputs.begin(), inputs.end(), nameLess);
    return inputs;
}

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

// Not an errno value: the file's size changed while it was being packed.
constexpr int fileChanged = -1;

std::string readErrorText(int err) { return err == fileChanged ? "it changed while being packed" : std::strerror(err); }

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

// Which files to store, looked at in parallel, one file per core at a time.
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

    ParallelPacker(const std::vector<Input>& inputs, const std::vector<char>& stored, int level, ReadFailure& failure)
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

    ~ParallelPacker()
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : workers_) t.join();
    }

    std::size_t firstJob(std::size_t file) const { return firstJob_[file]; }
    std::size_t endJob(std::size_t file) const { return firstJob_[file + 1]; }

    struct Result {
        std::vector<unsigned char> data;   // raw deflate, or the bytes themselves when stored
        std::uint32_t crc = 0;             // of the uncompressed bytes; deflated files only
        std::size_t length = 0;            // uncompressed bytes
        int err = 0;
    };

    // Waits for job j's result; the caller owns it until it gives it back.
    std::unique_ptr<Result> take(std::size_t j)
    {
        std::unique_lock<std::mutex> g(lock_);
        ready_.wait(g, [&] { return results_[j] != nullptr; });
        std::unique_ptr<Result> r = std::move(results_[j]);
        ++consumed_;
        wake_.notify_all();
        return r;
    }

    // A result done with, whose buffer serves a later job: fresh buffers
    // would cost page faults to fill and, freed, a flush of every core's
    // address cache.
    void giveBack(std::unique_ptr<Result> r)
    {
        if (!r) return;
        std::lock_guard<std::mutex> g(lock_);
        spare_.push_back(std::move(r));
    }

private:
    struct Job {
        std::size_t file;
        std::uint64_t offset;
        std::size_t length;
        bool last;
    };

    // A worker's deflate state, made when it first meets a file to deflate.
    struct Deflater {
        z_stream z {};
        enum { none, ready, failed } state = none;
        ~Deflater()
        {
            if (state == ready) deflateEnd(&z);
        }
    };

    void work()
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

    // Reads the job's bytes, and for a deflated file the dictionary before
    // them, into `buf`; false (with the failure noted) if that is not possible.
    bool read(const Job& job, std::vector<unsigned char>& buf, std::size_t dict, Result& r)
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

    void run(const Job& job, Deflater& d, std::vector<unsigned char>& in, Result& r)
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

    static void storeBlocks(const unsigned char* data, std::size_t len, bool last, std::vector<unsigned char>& out)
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

// A libzip source for one entry: the file's data from the parallel packer,
// raw deflate or, for a stored entry, the bytes as they are.
class EntrySource {
public:
    EntrySource(const Input& in, ReadFailure& failure, ParallelPacker& packer, std::size_t file, bool stored, int level)
        : in_(in), failure_(failure), packer_(packer), file_(file), stored_(stored),
          levelFlags_(level >= 8 ? 0x0002 : level <= 2 ? 0x0004 : 0)
    {
        zip_error_init(&error_);
    }
    ~EntrySource() { zip_error_fini(&error_); }

    static zip_int64_t callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<EntrySource*>(userdata)->handle(data, len, cmd);
    }

private:
    zip_int64_t fail(int zipError, int err)
    {
        failure_.set(in_.path, err);
        zip_error_set(&error_, zipError, err);
        return -1;
    }

    zip_int64_t read(void* data, zip_uint64_t len)
    {
        while (!chunk_ || pos_ == chunk_->data.size()) {
            if (job_ == packer_.endJob(file_)) return 0;
            packer_.giveBack(std::move(chunk_));
            chunk_ = packer_.take(job_++);
            pos_ = 0;
            if (chunk_->err) return fail(ZIP_ER_READ, chunk_->err);
            if (!stored_)
                crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, chunk_->crc, static_cast<z_off_t>(chunk_->length)));
            size_ += chunk_->length;
        }
        const std::size_t n = std::min<std::size_t>(len, chunk_->data.size() - pos_);
        std::memcpy(data, chunk_->data.data() + pos_, n);
        pos_ += n;
        return static_cast<zip_int64_t>(n);
    }

    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            job_ = packer_.firstJob(file_);
            return 0;
        case ZIP_SOURCE_READ:
            return read(data, len);
        case ZIP_SOURCE_CLOSE:
            packer_.giveBack(std::move(chunk_));
            ended_ = true;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error_);
            if (!st) return -1;
            zip_stat_init(st);
            st->size = static_cast<zip_uint64_t>(in_.st.st_size);
            st->mtime = in_.st.st_mtime;
            st->comp_method = stored_ ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
            if (!stored_ && ended_) {
                st->size = size_;
                st->crc = crc_;
                st->valid |= ZIP_STAT_CRC;
            }
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            // Deflate data made here: say which level made it (the
            // general-purpose bits that unzip shows as X, N or F).
            auto* a = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &error_);
            if (!a) return -1;
            if (!stored_) {
                a->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
                a->general_purpose_bit_flags = levelFlags_;
                a->general_purpose_bit_mask = 0x0006;
            }
            return 0;
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error_, data, len);
        case ZIP_SOURCE_FREE:
            delete this;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        default:
            zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    const Input& in_;
    ReadFailure& failure_;
    ParallelPacker& packer_;
    const std::size_t file_;
    const bool stored_;
    const zip_uint16_t levelFlags_;
    zip_error_t error_;
    std::size_t job_ = 0;
    std::unique_ptr<ParallelPacker::Result> chunk_;
    std::size_t pos_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
    bool ended_ = false;
};

// The temporary name of the archive being written, removed again when a
// signal ends the run before the archive has its own name.
char temporaryName[4096];
volatile std::sig_atomic_t temporaryNamed = 0;

void removeTemporaryAndDie(int sig)
{
    if (temporaryNamed) ::unlink(temporaryName);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void nameTemporary(const std::string& path)
{
    std::snprintf(temporaryName, sizeof temporaryName, "%s", path.c_str());
}

// The file that libzip writes the archive into: a file of our own with no
// name until it is complete (where the host allows; else the temporary name
// from the start), with no temporary of libzip's own, in large writes, with
// write-back to the disk started as it fills so that the fsync before it
// takes the temporary name has little left to wait for. Only a fresh archive
// is written through here; nothing reads it back through this source.
class ArchiveFile {
public:
    explicit ArchiveFile(std::string path) : path_(std::move(path)) { zip_error_init(&error_); }
    ~ArchiveFile()
    {
        if (fd_ >= 0) ::close(fd_);
        zip_error_fini(&error_);
    }

    static zip_int64_t callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<ArchiveFile*>(userdata)->handle(data, len, cmd);
    }

private:
    static constexpr std::size_t bufferSize = 1 << 20;

    zip_int64_t fail(int zipError, int err)
    {
        zip_error_set(&error_, zipError, err);
        return -1;
    }

    // Writes out the buffer, which covers the file from base_ on; the next
    // write goes where the cursor stood.
    bool flush()
    {
        for (std::size_t done = 0; done < len_;) {
            ssize_t n = ::pwrite(fd_, buf_.data() + done, len_ - done, static_cast<off_t>(base_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fail(ZIP_ER_WRITE, n < 0 ? errno : ENOSPC);
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
#ifdef SYNC_FILE_RANGE_WRITE
        if (len_ > 0) ::sync_file_range(fd_, static_cast<off_t>(base_), static_cast<off_t>(len_), SYNC_FILE_RANGE_WRITE);
#endif
        base_ += pos_;
        pos_ = len_ = 0;
        return true;
    }

    zip_int64_t write(const unsigned char* data, std::size_t n)
    {
        const std::size_t total = n;
        while (n > 0) {
            if (pos_ == buf_.size() && !flush()) return -1;
            const std::size_t m = std::min(n, buf_.size() - pos_);
            std::memcpy(buf_.data() + pos_, data, m);
            pos_ += m;
            data += m;
            n -= m;
            len_ = std::max(len_, pos_);
        }
        size_ = std::max(size_, base_ + pos_);
        return static_cast<zip_int64_t>(total);
    }

    // libzip goes back to finish each entry's header, then on at the end.
    zip_int64_t seek(void* data, zip_uint64_t len)
    {
        const zip_int64_t to = zip_source_seek_compute_offset(base_ + pos_, size_, data, len, &error_);
        if (to < 0) return -1;
        const auto target = static_cast<std::uint64_t>(to);
        if (target >= base_ && target <= base_ + len_) {
            pos_ = static_cast<std::size_t>(target - base_);
        } else {
            if (!flush()) return -1;
            base_ = target;
        }
        return 0;
    }

    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_BEGIN_WRITE:
            unnamed_ = true;
            fd_ = ::open(directoryOf(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                unnamed_ = false;
                temporaryNamed = 1;
                fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            }
            if (fd_ < 0) {
                temporaryNamed = 0;
                return fail(ZIP_ER_TMPOPEN, errno);
            }
            buf_.resize(bufferSize);
            return 0;
        case ZIP_SOURCE_WRITE:
            return write(static_cast<const unsigned char*>(data), static_cast<std::size_t>(len));
        case ZIP_SOURCE_SEEK_WRITE:
            return seek(data, len);
        case ZIP_SOURCE_TELL_WRITE:
            return static_cast<zip_int64_t>(base_ + pos_);
        case ZIP_SOURCE_COMMIT_WRITE: {
            if (!flush()) return -1;
            if (::fsync(fd_) != 0) return fail(ZIP_ER_WRITE, errno);
            if (unnamed_ && !giveName()) return fail(ZIP_ER_WRITE, errno);
            const int fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0) return fail(ZIP_ER_WRITE, errno);
            return 0;
        }
        case ZIP_SOURCE_ROLLBACK_WRITE:
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            if (!unnamed_) ::unlink(path_.c_str());
            temporaryNamed = 0;
            return 0;
        case ZIP_SOURCE_REMOVE:
            if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return fail(ZIP_ER_REMOVE, errno);
            return 0;
        case ZIP_SOURCE_STAT:
            // What libzip asks to learn whether there is an archive to read.
            return fail(ZIP_ER_READ, ENOENT);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error_, data, len);
        case ZIP_SOURCE_FREE:
            delete this;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    // The complete archive takes the temporary name, through its descriptor.
    bool giveName()
    {
        temporaryNamed = 1;
        if (::linkat(fd_, "", AT_FDCWD, path_.c_str(), AT_EMPTY_PATH) == 0) return true;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        temporaryNamed = 0;
        return false;
    }

    const std::string path_;
    zip_error_t error_;
    int fd_ = -1;
    bool unnamed_ = false;
    std::vector<unsigned char> buf_;
    std::uint64_t base_ = 0;           // file offset of buf_[0]
    std::size_t pos_ = 0, len_ = 0;    // cursor and filled part of buf_
    std::uint64_t size_ = 0;           // file length, buffer included
};

std::string zipErrorText(zip_error_t* e) { return zip_error_strerror(e); }

// Writes the archive at `path`, which must not exist yet.
void writeArchive(const std::string& path, const std::vector<Input>& inputs, const Options& opt)
{
    zip_error_t error;
    zip_error_init(&error);
    auto* file = new ArchiveFile(path);
    zip_source_t* out = zip_source_function_create(ArchiveFile::callback, file, &error);
    zip_t* za = out ? zip_open_from_source(out, ZIP_CREATE, &error) : nullptr;
    if (!za) {
        std::string text = "cannot create " + opt.archive + ": " + zipErrorText(&error);
        if (out) zip_source_free(out);
        else delete file;
        zip_error_fini(&error);
        throw Failure{text};
    }
    zip_error_fini(&error);

    const std::vector<char> stored = opt.method == ZIP_CM_STORE ? std::vector<char>(inputs.size(), 1) : chooseStored(inputs);
    ReadFailure failure;
    ParallelPacker packer(inputs, stored, static_cast<int>(opt.level), failure);
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        const Input& in = inputs[f];
        auto* fs = new EntrySource(in, failure, packer, f, stored[f] != 0, static_cast<int>(opt.level));
        zip_source_t* src = zip_source_function(za, EntrySource::callback, fs);
        if (!src) {
            delete fs;
            zip_discard(za);
            throw Failure{"out of memory adding " + in.path};
        }
        zip_int64_t idx = zip_file_add(za, in.name.c_str(), src, ZIP_FL_ENC_GUESS);
        if (idx < 0) {
            std::string text = "cannot add " + in.path + ": " + zip_strerror(za);
            zip_source_free(src);
            zip_discard(za);
            throw Failure{text};
        }
        auto i = static_cast<zip_uint64_t>(idx);
        const bool store = stored[f] != 0;
        if (zip_set_file_compression(za, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : opt.level) != 0
            || zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX,
                                                static_cast<zip_uint32_t>(in.st.st_mode & 0xFFFF) << 16) != 0) {
            std::string text = "cannot add " + in.path + ": " + zip_strerror(za);
            zip_discard(za);
            throw Failure{text};
        }
    }
    if (zip_close(za) != 0) {
        zip_error_t* e = zip_get_error(za);
        std::string text = failure.path.empty()
            ? "cannot write " + opt.archive + ": " + zipErrorText(e)
            : "cannot read " + failure.path + ": " + readErrorText(failure.err);
        zip_discard(za);
        throw Failure{text};
    }
}

// Reads every entry back; libzip checks each entry's CRC at its end.
void verifyArchive(const std::string& path, const std::vector<Input>& inputs, const Options& opt)
{
    int zerr = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!za) throw Failure{"cannot read back " + opt.archive};
    std::vector<char> buf(1 << 20);
    std::string problem;
    if (zip_get_num_entries(za, 0) != static_cast<zip_int64_t>(inputs.size()))
        problem = "wrong number of entries";
    for (std::size_t i = 0; problem.empty() && i < inputs.size(); ++i) {
        const char* name = zip_get_name(za, i, ZIP_FL_ENC_RAW);
        zip_file_t* f = zip_fopen_index(za, i, 0);
        if (!name || inputs[i].name != name || !f) {
            problem = "entry " + inputs[i].name + " missing";
            if (f) zip_fclose(f);
            break;
        }
        zip_int64_t n;
        zip_uint64_t total = 0;
        while ((n = zip_fread(f, buf.data(), buf.size())) > 0) total += static_cast<zip_uint64_t>(n);
        if (n < 0) problem = "entry " + inputs[i].name + ": " + zip_file_strerror(f);
        else if (total != static_cast<zip_uint64_t>(inputs[i].st.st_size))
            problem = "entry " + inputs[i].name + " has the wrong size";
        zip_fclose(f);
    }
    zip_discard(za);
    if (!problem.empty()) throw Failure{"check of " + opt.archive + " failed: " + problem};
}

void syncPath(const std::string& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

int run(const Options& opt)
{
    std::vector<Input> inputs = collectInputs(opt);
    if (inputs.empty()) {
        std::string list;
        for (const auto& p : opt.patterns) list += (list.empty() ? "" : " ") + p;
        throw Failure{"no files match " + list};
    }

    const std::string dir = directoryOf(opt.archive);
    struct stat dst {};
    if (::stat(dir.c_str(), &dst) != 0) throw Failure{"cannot create " + opt.archive + ": " + errnoText(errno)};
    if (!S_ISDIR(dst.st_mode)) throw Failure{"cannot create " + opt.archive + ": " + errnoText(ENOTDIR)};

    const std::string temp = opt.archive + "." + std::to_string(::getpid()) + ".tmp";
    nameTemporary(temp);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, removeTemporaryAndDie);
    try {
        writeArchive(temp, inputs, opt);
        if (opt.move) verifyArchive(temp, inputs, opt);
        if (::rename(temp.c_str(), opt.archive.c_str()) != 0)
            throw Failure{"cannot replace " + opt.archive + ": " + errnoText(errno)};
    } catch (...) {
        ::unlink(temp.c_str());
        temporaryNamed = 0;
        throw;
    }
    temporaryNamed = 0;
    syncPath(dir, O_RDONLY | O_DIRECTORY);

    int status = 0;
    if (opt.move) {
        for (const Input& in : inputs) {
            if (::unlink(in.path.c_str()) != 0) {
                std::fprintf(stderr, "PKZIP: cannot delete %s: %s\n", in.path.c_str(), std::strerror(errno));
                status = 1;
            }
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!parseArgs(argc, argv, opt)) {
        usage();
        return 2;
    }
    try {
        return run(opt);
    } catch (const Failure& f) {
        std::fprintf(stderr, "PKZIP: %s\n", f.text.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PKZIP: %s\n", e.what());
        return 1;
    }
}
