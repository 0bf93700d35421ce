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
// time. It is written under a temporary name beside ARCHIVE and renamed when
// complete, so a failed run leaves no partial archive and an older archive of
// that name as it was. Exit status 0 on success, 1 on any failure (named on
// standard error), 2 for a bad command line.
//
// Files are deflated in parallel, one chunk per core at a time, and written in
// entry order through libzip, which lays out the archive (ZIP64 where sizes
// need it, UTF-8 flags for names that are not plain ASCII).
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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
            bool seen = std::any_of(inputs.begin(), inputs.end(), [&](const Input& o) {
                return o.st.st_dev == in.st.st_dev && o.st.st_ino == in.st.st_ino;
            });
            if (!seen) inputs.push_back(std::move(in));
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

// Deflates the files in parallel and hands the raw deflate data to libzip in
// entry order. Each file is cut into chunks; a chunk is deflated on its own
// with the 32 KiB before it as its dictionary and ends on a byte boundary (a
// sync flush), so the chunks of a file join into one deflate stream that
// compresses like an unbroken one. A chunk that deflating does not shrink is
// written as stored deflate blocks; once a file's first chunk showed that, the
// rest of the file is stored without trying.
class ParallelDeflater {
public:
    static constexpr std::size_t chunkSize = 1 << 20;
    static constexpr std::size_t dictSize = 32 * 1024;

    ParallelDeflater(const std::vector<Input>& inputs, int level, ReadFailure& failure)
        : inputs_(inputs), level_(level), failure_(failure), incompressible_(inputs.size())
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

    ~ParallelDeflater()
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
        std::vector<unsigned char> data;   // raw deflate
        std::uint32_t crc = 0;
        std::size_t length = 0;            // uncompressed bytes
        int err = 0;
    };

    // Waits for job j's result; the caller owns it from then on.
    std::unique_ptr<Result> take(std::size_t j)
    {
        std::unique_lock<std::mutex> g(lock_);
        ready_.wait(g, [&] { return results_[j] != nullptr; });
        std::unique_ptr<Result> r = std::move(results_[j]);
        ++consumed_;
        wake_.notify_all();
        return r;
    }

private:
    struct Job {
        std::size_t file;
        std::uint64_t offset;
        std::size_t length;
        bool last;
    };

    void work()
    {
        z_stream z {};
        bool zready = deflateInit2(&z, level_, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
        std::vector<unsigned char> in;
        for (;;) {
            std::size_t j;
            {
                std::unique_lock<std::mutex> g(lock_);
                wake_.wait(g, [&] { return stop_ || (next_ < jobs_.size() && next_ < consumed_ + window_); });
                if (stop_) break;
                j = next_++;
            }
            auto r = std::make_unique<Result>();
            if (!zready) r->err = ENOMEM;
            else run(jobs_[j], z, in, *r);
            {
                std::lock_guard<std::mutex> g(lock_);
                results_[j] = std::move(r);
            }
            ready_.notify_all();
        }
        if (zready) deflateEnd(&z);
    }

    void run(const Job& job, z_stream& z, std::vector<unsigned char>& in, Result& r)
    {
        const Input& file = inputs_[job.file];
        const std::size_t dict = static_cast<std::size_t>(std::min<std::uint64_t>(job.offset, dictSize));
        in.resize(dict + job.length);
        int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        int err = 0;
        bool ok = fd >= 0 && readFully(fd, in.data(), in.size(), static_cast<off_t>(job.offset - dict), err);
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
            return;
        }
        const unsigned char* data = in.data() + dict;
        r.length = job.length;
        r.crc = static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(job.length)));

        const std::size_t storedSize = job.length + 5 * std::max<std::size_t>(1, (job.length + 65534) / 65535);
        const bool firstChunk = job.offset == 0;
        if (!firstChunk && incompressible_[job.file].load()) {
            storeBlocks(data, job.length, job.last, r.data);
            return;
        }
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
        if (z.avail_in != 0 || r.data.size() >= storedSize) {
            if (firstChunk && job.length >= 4096) incompressible_[job.file] = true;
            storeBlocks(data, job.length, job.last, r.data);
        }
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
    const int level_;
    ReadFailure& failure_;
    std::vector<std::atomic<bool>> incompressible_;
    std::vector<Job> jobs_;
    std::vector<std::size_t> firstJob_;
    std::vector<std::unique_ptr<Result>> results_;
    std::mutex lock_;
    std::condition_variable wake_, ready_;
    std::size_t next_ = 0, consumed_ = 0, window_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

// A libzip source for one entry: the raw deflate data of one file from the
// parallel deflater, or, for stored entries, the file itself.
class EntrySource {
public:
    EntrySource(const Input& in, ReadFailure& failure, ParallelDeflater* deflater, std::size_t file, int level)
        : in_(in), failure_(failure), deflater_(deflater), file_(file),
          levelFlags_(level >= 8 ? 0x0002 : level <= 2 ? 0x0004 : 0)
    {
        zip_error_init(&error_);
    }
    ~EntrySource()
    {
        if (fd_ >= 0) ::close(fd_);
        zip_error_fini(&error_);
    }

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

    zip_int64_t readDeflated(void* data, zip_uint64_t len)
    {
        while (!chunk_ || pos_ == chunk_->data.size()) {
            if (job_ == deflater_->endJob(file_)) return 0;
            chunk_ = deflater_->take(job_++);
            pos_ = 0;
            if (chunk_->err) return fail(ZIP_ER_READ, chunk_->err);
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
            if (deflater_) {
                job_ = deflater_->firstJob(file_);
                return 0;
            }
            fd_ = ::open(in_.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) return fail(ZIP_ER_OPEN, errno);
            ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
            return 0;
        case ZIP_SOURCE_READ:
            if (deflater_) return readDeflated(data, len);
            for (;;) {
                ssize_t n = ::read(fd_, data, len);
                if (n >= 0) return n;
                if (errno != EINTR) return fail(ZIP_ER_READ, errno);
            }
        case ZIP_SOURCE_CLOSE:
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            chunk_.reset();
            ended_ = deflater_ != nullptr;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error_);
            if (!st) return -1;
            zip_stat_init(st);
            st->size = static_cast<zip_uint64_t>(in_.st.st_size);
            st->mtime = in_.st.st_mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            if (deflater_) {
                st->comp_method = ZIP_CM_DEFLATE;
                st->valid |= ZIP_STAT_COMP_METHOD;
                if (ended_) {
                    st->size = size_;
                    st->crc = crc_;
                    st->valid |= ZIP_STAT_CRC;
                }
            }
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            // Deflate data made here: say which level made it (the
            // general-purpose bits that unzip shows as X, N or F).
            auto* a = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &error_);
            if (!a) return -1;
            if (deflater_) {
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
    ParallelDeflater* deflater_;
    const std::size_t file_;
    const zip_uint16_t levelFlags_;
    zip_error_t error_;
    int fd_ = -1;
    std::size_t job_ = 0;
    std::unique_ptr<ParallelDeflater::Result> chunk_;
    std::size_t pos_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
    bool ended_ = false;
};

std::string zipErrorText(zip_error_t* e) { return zip_error_strerror(e); }

// Writes the archive at `path`, which must not exist yet.
void writeArchive(const std::string& path, const std::vector<Input>& inputs, const Options& opt)
{
    int zerr = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &zerr);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        std::string text = "cannot create " + opt.archive + ": " + zipErrorText(&e);
        zip_error_fini(&e);
        throw Failure{text};
    }
    ReadFailure failure;
    std::unique_ptr<ParallelDeflater> deflater;
    if (opt.method == ZIP_CM_DEFLATE) deflater = std::make_unique<ParallelDeflater>(inputs, static_cast<int>(opt.level), failure);
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        const Input& in = inputs[f];
        auto* fs = new EntrySource(in, failure, deflater.get(), f, static_cast<int>(opt.level));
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
        if (zip_set_file_compression(za, i, opt.method, opt.level) != 0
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
    try {
        writeArchive(temp, inputs, opt);
        if (opt.move) verifyArchive(temp, inputs, opt);
        syncPath(temp, O_RDONLY);
        if (::rename(temp.c_str(), opt.archive.c_str()) != 0)
            throw Failure{"cannot replace " + opt.archive + ": " + errnoText(errno)};
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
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
