#include "tools/pkzip/zip_writer.h"

#include "tools/pkzip/archive_file.h"
#include "tools/pkzip/failure.h"
#include "tools/pkzip/packer.h"
#include "tools/pkzip/progress.h"

#include "platform/workers/workers.h"
#include "platform/zip/data.h"

#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace pkzip {

namespace {

void check(const ParallelPacker::Result& r, const Inputs& inputs, std::size_t f)
{
    if (r.err) throw Failure{"cannot read " + inputs.path(f) + ": " + readErrorText(r.err)};
}

// Writes the central directory of the entries written and its end records,
// a block at a time: a long archive's directory is never held whole.
void writeDirectory(ArchiveFile& out, const Inputs& inputs, const std::vector<zip::Entry>& entries)
{
    constexpr std::size_t block = 1 << 20;
    const std::uint64_t directory = out.offset();
    std::string central;
    central.reserve(block);
    for (std::size_t f = 0; f < entries.size(); ++f) {
        zip::appendCentralEntry(central, entries[f], inputs[f].name);
        if (central.size() < block) continue;
        out.write(central);
        central.clear();
    }
    const std::uint64_t directorySize = out.offset() + central.size() - directory;
    zip::appendEnd(central, entries.size(), directory, directorySize);
    out.write(central);
}

// Reads back one entry of the finished archive: its local header byte for
// byte as it was meant to be written, and its data to the recorded size and
// CRC. Each worker has one; its buffers serve every entry it checks.
class EntryCheck {
public:
    explicit EntryCheck(int fd) : fd_(fd) {}

    // What is wrong with the entry; empty when nothing is.
    std::string problem(const Inputs& inputs, std::size_t f, const zip::Entry& e)
    {
        expected_.clear();
        zip::appendLocalHeader(expected_, e, inputs[f].name);
        const std::uint64_t data = e.offset + expected_.size();
        // A small entry comes in one read, its header and data together.
        const bool inOne = e.compressed <= ParallelPacker::chunkSize;
        const std::size_t first = expected_.size() + (inOne ? std::size_t(e.compressed) : 0);
        unsigned char* head = read_.reserve(first);
        if (!zipread::readFully(fd_, head, first, e.offset) || std::memcmp(head, expected_.data(), expected_.size()) != 0)
            return "its local header is not the one written";
        const auto crc = inOne ? data_.crcOf(head + expected_.size(), std::size_t(e.compressed), e.size, e.method)
                               : data_.crcAt(fd_, data, e.compressed, e.size, e.method);
        if (!crc) return "its data does not read back to " + std::to_string(e.size) + " bytes";
        if (*crc != e.crc) return "its data does not read back as it was read from " + inputs.path(f);
        return {};
    }

private:
    const int fd_;
    std::string expected_;
    Buffer read_;
    zipread::DataReader data_;
};

// The central directory as libzip reads it says what was written.
std::string directoryProblem(const std::string& path, const Inputs& inputs,
                             const std::vector<zip::Entry>& written)
{
    int zerr = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &zerr);
    if (!za) return "it does not open as a ZIP archive";
    std::string problem;
    if (zip_get_num_entries(za, 0) != static_cast<zip_int64_t>(inputs.size())) problem = "wrong number of entries";
    for (std::size_t i = 0; problem.empty() && i < inputs.size(); ++i) {
        zip_stat_t st;
        const zip::Entry& e = written[i];
        if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st) != 0 || !st.name || inputs[i].name != st.name)
            problem = "entry " + inputs[i].name + " missing";
        else if (st.size != e.size || st.comp_size != e.compressed || st.crc != e.crc || st.comp_method != e.method)
            problem = "entry " + inputs[i].name + " is not listed as it was written";
    }
    zip_discard(za);
    return problem;
}

} // namespace

std::vector<zip::Entry> writeArchive(const std::string& path, const Inputs& inputs, const Options& opt)
{
    ArchiveFile out(path, opt.archive);
    const int level = opt.method == ZIP_CM_STORE ? 0 : static_cast<int>(opt.level);
    ParallelPacker packer(inputs, level);
    std::vector<zip::Entry> entries(inputs.size());
    std::string header;
    std::uint64_t bytes = 0;
    for (const Input& in : inputs) bytes += in.size;
    startProgress(inputs.size(), bytes);
    std::time_t lastTime = 0;
    zip::DosTime lastDos = zip::dosTime(lastTime);
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        const Input& in = inputs[f];
        zip::Entry& e = entries[f];
        e.offset = out.offset();
        e.size = in.size;
        e.mode = in.mode;
        // Staged files mostly share a few times: each worked out once.
        if (in.mtime != lastTime) lastDos = zip::dosTime(lastTime = std::time_t(in.mtime));
        e.time = lastDos.time;
        e.date = lastDos.date;

        std::size_t j = packer.firstJob(f);
        const std::size_t end = packer.endJob(f);
        const bool chunked = end - j > 1;
        std::unique_ptr<ParallelPacker::Result> r = packer.take(j);
        check(*r, inputs, f);
        e.method = r->stored ? zip::kStored : zip::kDeflated;
        e.flags = zip::flagsFor(in.name, e.method, level);
        // An entry in chunks gets its CRC and size once all are written.
        e.zip64Local = chunked && zip::mayNeedZip64(e.size);
        e.crc = chunked ? 0 : r->crc;
        e.compressed = chunked ? 0 : r->data.size();
        header.clear();
        zip::appendLocalHeader(header, e, in.name);
        out.write(header);
        for (;;) {
            check(*r, inputs, f);
            if (chunked) {
                e.crc = static_cast<std::uint32_t>(crc32_combine(e.crc, r->crc, static_cast<z_off_t>(r->length)));
                e.compressed += r->data.size();
            }
            out.write(r->data.data(), r->data.size());
            packer.giveBack(std::move(r));
            if (++j == end) break;
            r = packer.take(j);
        }
        if (chunked) {
            header.clear();
            zip::appendLocalHeader(header, e, in.name);
            out.rewrite(e.offset, header);
        }
        entryWritten(e.size);
    }
    writeDirectory(out, inputs, entries);
    out.commit();
    return entries;
}

void verifyArchive(const std::string& path, const Inputs& inputs, const std::vector<zip::Entry>& written,
                   const Options& opt)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure{"cannot read back " + opt.archive + ": " + errnoText(errno)};

    // The entries on all processors; their problems come back in entry order,
    // the first one kept.
    const auto n = std::clamp<std::size_t>(workers::usableProcessors(), 1, std::max<std::size_t>(inputs.size(), 1));
    workers::OrderedPool<std::string> pool({unsigned(n - 1), SIZE_MAX, 0, true});
    std::vector<std::optional<EntryCheck>> checks(pool.threads() + 1);
    for (std::size_t i = 0; i < inputs.size(); ++i)
        pool.add([&, i](unsigned worker) {
            if (!checks[worker]) checks[worker].emplace(fd);
            return checks[worker]->problem(inputs, i, written[i]);
        });
    const std::string listed = directoryProblem(path, inputs, written);
    std::string problem;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (std::string p = pool.take(); problem.empty() && !p.empty()) problem = "entry " + inputs[i].name + ": " + p;
    ::close(fd);
    if (!listed.empty()) problem = listed;
    if (!problem.empty()) throw Failure{"check of " + opt.archive + " failed: " + problem};
}

} // namespace pkzip
