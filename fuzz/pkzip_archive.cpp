// The archiver end to end on files the fuzzer makes up (any bytes in their
// names and contents, some over a megabyte), every compression option, with
// and without moving: the archive holds exactly the matching files, by name
// and content; nothing else is left beside it; moved files are gone, others
// stay.
#include "fixture.h"
#include "platform/dos/dos.h"
#include "tools/pkzip/failure.h"
#include "tools/pkzip/inputs.h"
#include "tools/pkzip/options.h"
#include "tools/pkzip/run.h"

#include <zip.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace {

using pkzip::Failure;
using pkzip::Options;
using pkzip::parseArgs;
using pkzip::run;

// Set once at start-up and used by every input. The archive gets a directory of its own, so that a
// listing of it shows whatever else a run leaves there.
std::string staging, output;

std::string fileName(std::string raw)
{
    // A slash would lead into another directory and a NUL would end the host name early: "a/b"
    // becomes "a_b".
    for (char& c : raw)
        if (c == '/' || c == '\0') c = '_';
    // These three cannot name a file inside the directory.
    if (raw.empty() || raw == "." || raw == "..") raw = "F";
    return raw;
}

std::map<std::string, std::string> readArchive(const std::string& path)
{
    std::map<std::string, std::string> out;
    int err = 0;
    // ZIP_CHECKCONS makes libzip apply stricter consistency checks, so a damaged structure fails
    // here.
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    fuzz::check(za != nullptr, "the archive does not open: " + std::to_string(err));
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        // Raw names come back as the stored bytes; a conversion would keep names with arbitrary
        // bytes from comparing equal.
        const char* name = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        fuzz::check(name && f, "an entry does not open");
        std::string content;
        char buf[65536];
        zip_int64_t got;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0) content.append(buf, std::size_t(got));
        // The loop ends on 0 at the end of the data and on a negative result for an error; this
        // tells them apart.
        fuzz::check(got == 0, std::string("an entry does not read back: ") + name);
        zip_fclose(f);
        // The map alone would hide a duplicate entry, so a refused emplace is a failure.
        fuzz::check(out.emplace(name, std::move(content)).second, std::string("a name twice: ") + name);
    }
    zip_discard(za);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string work = fuzz::makeWorkDirectory();
    staging = work + "/temp";
    output = work + "/out";
    fuzz::makeDirectory(staging);
    fuzz::makeDirectory(output);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes in(data, size);
    const std::uint8_t flags = in.byte();
    // Bit 0 of flags asks for moving, bit 4 for a mask from the input, and the bits above bit 0
    // pick the method. With 0x13 all three apply: -m, a made-up mask, and 9 % 5 = 4, which is -e0.
    // fileName keeps slashes out of the mask, so the pattern stays within staging.
    const std::string mask = (flags & 0x10) ? fileName(in.piece(16)) : "*.*";
    // The options through the parser, as PKZ.BAT hands them over.
    static const char* const kMethods[] = {"-ex", "-ef", "-ei", "-es", "-e0"};
    std::string move = "-m", method = kMethods[(flags >> 1) % 5], archive = output + "/ARCHIVE.ZIP",
                pattern = staging + "/" + mask;
    // The arguments are pointers into the local strings above, which must stay unchanged while
    // they are in use.
    std::vector<char*> args{const_cast<char*>("PKZIP.EXE")};
    if (flags & 1) args.push_back(move.data());
    for (std::string* a : {&method, &archive, &pattern}) args.push_back(a->data());
    Options opt;
    fuzz::check(parseArgs(int(args.size()), args.data(), opt), "a good command line was refused");

    std::map<std::string, std::string> files;
    const int count = in.byte() % 6;
    for (int i = 0; i < count && !in.empty(); ++i) {
        const std::string name = fileName(in.piece(32));
        std::string content = in.piece();
        // Now and then a file over the deflater's 1 MiB chunk, compressible or not.
        if ((in.byte() & 0x1F) == 0x1F) {
            std::string big;
            // This generator would stay at zero for ever if it started there. The length adds at
            // most 255, too little to wrap the sum to zero.
            std::uint32_t x = 2463534242u + std::uint32_t(content.size());
            // An odd first byte, or no content, gives noise; an even one repeats the content until
            // the size is reached.
            const bool noisy = content.empty() || content[0] & 1;
            while (big.size() < (1u << 20) + 300000) {
                if (noisy) {
                    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                    big += char(x);
                } else {
                    big += content.empty() ? "x" : content;
                }
            }
            content = std::move(big);
        }
        // A repeated name replaces the earlier content. Files are written only once the map is
        // complete, so disk and map agree.
        files[name] = std::move(content);
    }
    for (const auto& [name, content] : files) fuzz::writeFile(staging + "/" + name, content);

    std::map<std::string, std::string> matching;
    for (const auto& [name, content] : files)
        if (dos::matchesPattern(name, mask)) matching.emplace(name, content);

    bool failed = false;
    try {
        fuzz::check(run(opt) == 0, "the run reports a failure");
    } catch (const Failure& f) {
        failed = true;
        // The only failure accepted is the one for no matching files, and only when none was
        // expected.
        fuzz::check(matching.empty() && f.text.starts_with("no files match"), "the run failed: " + f.text);
    }

    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(output)) left.insert(e.path().filename().string());
    std::string listing;
    for (const auto& name : left) listing += " " + name;
    if (failed) {
        fuzz::check(left.empty(), "a failed run left" + listing);
    } else {
        fuzz::check(left == std::set<std::string>{"ARCHIVE.ZIP"}, "the output directory holds" + listing);
        fuzz::check(readArchive(opt.archive) == matching, "the archive does not hold the matching files");
    }
    for (const auto& [name, content] : files) {
        const bool there = std::filesystem::exists(staging + "/" + name);
        // A staged file may be gone only if moving was asked for, the run succeeded and the name
        // matched; in every other case it must still exist.
        fuzz::check(there == !(opt.move && !failed && matching.count(name)), "staged file " + name);
    }
    // The next input runs in the same process: a leftover file could match its mask and turn up in
    // its archive.
    fuzz::emptyDirectory(staging);
    fuzz::emptyDirectory(output);
    return 0;
}
