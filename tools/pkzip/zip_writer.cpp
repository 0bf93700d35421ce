#include "tools/pkzip/zip_writer.h"

#include "tools/pkzip/failure.h"
#include "tools/pkzip/packer.h"
#include "tools/pkzip/progress.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

// libzip reckons the CRC of every stored entry, and checks that of every entry
// read back, itself: with zlib's crc32, on the one thread that writes the
// archive, the slowest step of storing a file. The dynamic linker binds those
// calls to this definition, which works out the same function with
// libdeflate's carry-less multiplication, several times faster. It lives
// beside writeArchive so that every program that writes an archive links it.
extern "C" uLong crc32(uLong crc, const Bytef* buf, uInt len)
{
    if (!buf) return 0;   // zlib's rule: the initial value
    return libdeflate_crc32(static_cast<std::uint32_t>(crc), buf, len);
}

namespace pkzip {

namespace {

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
            if (!ended_) entryWritten(static_cast<std::uint64_t>(in_.st.st_size));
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

} // namespace

void guardTemporary(const std::string& path)
{
    std::snprintf(temporaryName, sizeof temporaryName, "%s", path.c_str());
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, removeTemporaryAndDie);
}

void forgetTemporary() { temporaryNamed = 0; }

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
    std::uint64_t bytes = 0;
    for (const Input& in : inputs) bytes += static_cast<std::uint64_t>(in.st.st_size);
    startProgress(inputs.size(), bytes);
    if (zip_close(za) != 0) {
        zip_error_t* e = zip_get_error(za);
        std::string text = failure.path.empty()
            ? "cannot write " + opt.archive + ": " + zipErrorText(e)
            : "cannot read " + failure.path + ": " + readErrorText(failure.err);
        zip_discard(za);
        throw Failure{text};
    }
}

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

} // namespace pkzip
