// The archiver's own ZIP records, read by libzip and by Pelbury's reader
// where counts, sizes and offsets pass what the plain records hold; and the
// check of a finished archive that comes before any staged file is deleted,
// which must find each kind of damage.
#include "support/temp_tree.h"
#include "support/zip_members.h"
#include "tools/pkzip/failure.h"
#include "tools/pkzip/inputs.h"
#include "tools/pkzip/zip_format.h"
#include "tools/pkzip/zip_writer.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace zf = pkzip::zip;

constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The entries' local headers and the central directory with its end
// records, written at `directory`, into a file that is sparse between them:
// the readers look at nothing else.
void writeDirectory(const std::string& path, const std::vector<zf::Entry>& entries, std::uint64_t directory)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const auto writeAt = [fd](const std::string& bytes, std::uint64_t at) {
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(at)), ssize_t(bytes.size()));
    };
    std::string central, header;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        header.clear();
        zf::appendLocalHeader(header, entries[i], "F" + std::to_string(i));
        writeAt(header, entries[i].offset);
        zf::appendCentralEntry(central, entries[i], "F" + std::to_string(i));
    }
    const std::size_t size = central.size();
    zf::appendEnd(central, entries.size(), directory, size);
    writeAt(central, directory);
    ::close(fd);
}

std::vector<zf::Entry> smallEntries(std::size_t n, zf::DosTime when)
{
    std::vector<zf::Entry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        zf::Entry& e = entries[i];
        e.offset = i * 128;
        e.size = e.compressed = i % 30;
        e.crc = std::uint32_t(i * 2654435761u);
        e.time = when.time;
        e.date = when.date;
        e.mode = 0100644;
    }
    return entries;
}

// What libzip and Pelbury's reader make of the directory: every entry, with
// its name, sizes, CRC and time.
void expectRead(const std::string& path, const std::vector<zf::Entry>& entries, std::time_t when)
{
    int err = 0;
    // Checking each local header against its central entry, at its offset.
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(za, nullptr) << err;
    ASSERT_EQ(zip_get_num_entries(za, 0), zip_int64_t(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st), 0);
        ASSERT_EQ(std::string(st.name), "F" + std::to_string(i));
        ASSERT_EQ(st.size, entries[i].size) << i;
        ASSERT_EQ(st.comp_size, entries[i].compressed) << i;
        ASSERT_EQ(st.crc, entries[i].crc) << i;
        ASSERT_EQ(st.mtime, when) << i;
    }
    zip_discard(za);

    const auto members = HostZipMembers(path);
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ((*members)[i].name, "F" + std::to_string(i));
        ASSERT_EQ((*members)[i].size, entries[i].size) << i;
        ASSERT_EQ((*members)[i].crc, entries[i].crc) << i;
    }
}

} // namespace

// More entries than the plain end record counts, in an archive of a few MB.
TEST(PkzipRecords, MoreEntriesThanThePlainEndRecordHolds)
{
    TempTree tree("pelbury-pkzip");
    const std::time_t noon = localTime(2020, 1, 15, 12, 34, 56);
    const auto entries = smallEntries(70000, zf::dosTime(noon));
    writeDirectory(tree.host("MANY.ZIP"), entries, entries.back().offset + 128);
    expectRead(tree.host("MANY.ZIP"), entries, noon);
}

// An entry of more than 4 GiB, entries and a central directory past 4 GiB
// into the archive.
TEST(PkzipRecords, SizesAndOffsetsPastFourGigabytes)
{
    TempTree tree("pelbury-pkzip");
    const std::time_t noon = localTime(2020, 1, 15, 12, 34, 56);
    auto entries = smallEntries(5, zf::dosTime(noon));
    entries[1].size = 5 * kGiB + 7;   // deflated to a little more than 4 GiB
    entries[1].compressed = 4 * kGiB + 3;
    entries[1].method = zf::kDeflated;
    entries[1].zip64Local = true;
    entries[2].offset = entries[1].offset + 5 * kGiB + 128;
    entries[3].offset = entries[2].offset + 128;
    entries[3].size = entries[3].compressed = 6 * kGiB;
    entries[3].zip64Local = true;
    entries[4].offset = entries[3].offset + 6 * kGiB + 128;
    writeDirectory(tree.host("BIG.ZIP"), entries, entries[4].offset + 128);
    expectRead(tree.host("BIG.ZIP"), entries, noon);

    // Below 4 GiB a ZIP64 size is still read as it is.
    auto small = smallEntries(3, zf::dosTime(noon));
    small[1].zip64Local = true;
    small[1].size = 1000;
    small[1].compressed = 400;
    writeDirectory(tree.host("SMALL.ZIP"), small, 1000);
    expectRead(tree.host("SMALL.ZIP"), small, noon);
}

TEST(PkzipRecords, TimesBefore1980AreTheFirstDayOf1980)
{
    TempTree tree("pelbury-pkzip");
    const auto entries = smallEntries(1, zf::dosTime(localTime(1975, 6, 1, 8, 0, 0)));
    writeDirectory(tree.host("OLD.ZIP"), entries, 128);
    expectRead(tree.host("OLD.ZIP"), entries, localTime(1980, 1, 1, 0, 0, 0));
}

namespace {

// Files of each kind the archiver packs differently: deflated whole, stored
// whole, deflated in chunks and stored in chunks.
class WrittenArchive : public ::testing::Test {
protected:
    WrittenArchive() : tree("pelbury-pkzip")
    {
        std::mt19937 rng(7);
        std::string text, noise;
        while (text.size() < 2'500'000) text += "procedure TForm" + std::to_string(rng() % 1000) + ".Click;\r\n";
        while (noise.size() < 2'300'000) noise += char(rng());
        tree.write("in/A.PAS", text.substr(0, 30000));
        tree.write("in/B.RES", noise.substr(0, 40000));
        tree.write("in/C.DFM", text);
        tree.write("in/D.RES", noise);
        opt.archive = tree.host("OUT.ZIP");
        inputs = pkzip::collectInputs(opt.archive, {tree.host("in/*.*")});
        written = pkzip::writeArchive(opt.archive, inputs, opt);
    }

    std::size_t entry(const std::string& name) const
    {
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i].name == name) return i;
        return inputs.size();
    }
    std::uint64_t dataOffset(std::size_t i) const
    {
        return written[i].offset + zf::kLocalSize + inputs[i].name.size() + (written[i].zip64Local ? zf::kLocalZip64Size : 0);
    }
    // The check's message for the archive with the byte at `at` changed.
    std::string problemWithByteChanged(std::uint64_t at)
    {
        const int fd = ::open(opt.archive.c_str(), O_RDWR);
        unsigned char b = 0;
        EXPECT_EQ(::pread(fd, &b, 1, off_t(at)), 1);
        b ^= 0x5A;
        EXPECT_EQ(::pwrite(fd, &b, 1, off_t(at)), 1);
        ::close(fd);
        return problem();
    }
    std::string problem()
    {
        try {
            pkzip::verifyArchive(opt.archive, inputs, written, opt);
        } catch (const pkzip::Failure& f) {
            return f.text;
        }
        return {};
    }

    TempTree tree;
    pkzip::Options opt;
    pkzip::Inputs inputs;
    std::vector<zf::Entry> written;
};

} // namespace

TEST_F(WrittenArchive, EachKindOfEntryIsWrittenAsItsDataCallsFor)
{
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(written[entry("A.PAS")].method, zf::kDeflated);
    EXPECT_EQ(written[entry("B.RES")].method, zf::kStored);
    EXPECT_EQ(written[entry("C.DFM")].method, zf::kDeflated);
    EXPECT_EQ(written[entry("D.RES")].method, zf::kStored);
    EXPECT_EQ(problem(), "");
}

TEST_F(WrittenArchive, TheCheckFindsDamageAnywhere)
{
    struct Damage {
        const char* what;
        std::function<std::uint64_t()> at;
        const char* named;   // what the message names
    };
    const std::vector<Damage> damages = {
        {"deflated data", [&] { return dataOffset(entry("A.PAS")) + 100; }, "A.PAS"},
        {"stored data", [&] { return dataOffset(entry("B.RES")) + 39999; }, "B.RES"},
        {"a deflated chunk past the first", [&] { return dataOffset(entry("C.DFM")) + written[entry("C.DFM")].compressed - 10; }, "C.DFM"},
        {"a stored chunk past the first", [&] { return dataOffset(entry("D.RES")) + 2'200'000; }, "D.RES"},
        {"a name in a local header", [&] { return written[entry("C.DFM")].offset + zf::kLocalSize; }, "C.DFM"},
        {"a CRC in the central directory",
         [&] {
             const std::size_t last = inputs.size() - 1;
             return dataOffset(last) + written[last].compressed + 16;
         },
         "A.PAS"},
    };
    for (const Damage& d : damages) {
        const std::uint64_t at = d.at();
        const std::string text = problemWithByteChanged(at);
        EXPECT_NE(text.find("check of " + opt.archive + " failed"), std::string::npos) << d.what << ": " << text;
        EXPECT_NE(text.find(d.named), std::string::npos) << d.what << ": " << text;
        problemWithByteChanged(at);   // as it was
        EXPECT_EQ(problem(), "") << d.what;
    }
    ASSERT_EQ(::truncate(opt.archive.c_str(), off_t(written.back().offset)), 0);
    EXPECT_NE(problem(), "") << "a truncated archive";
}

TEST(PkzipNames, UnicodeNamesWithControlCharactersPassTheCheckAndOpenInLibzip)
{
    // libzip refuses a whole archive whose UTF-8 flag stands on a name it
    // does not take for UTF-8 (one with a control character).
    TempTree tree("pelbury-pkzip-names");
    const std::vector<std::string> names = {"\t\xc3\xa9t\xc3\xa9\x05.txt", "\xc3\xa9t\xc3\xa9.pas", "caf\xe9.pas",
                                            "\xff\xfe"};
    for (const std::string& n : names) tree.write("in/" + n, n);
    pkzip::Options opt;
    opt.archive = tree.host("OUT.ZIP");
    const auto inputs = pkzip::collectInputs(opt.archive, {tree.host("in/*.*")});
    ASSERT_EQ(inputs.size(), names.size());
    const auto written = pkzip::writeArchive(opt.archive, inputs, opt);
    EXPECT_NO_THROW(pkzip::verifyArchive(opt.archive, inputs, written, opt));
    int err = 0;
    zip_t* za = zip_open(opt.archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(za, nullptr) << "libzip error " << err;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        const std::string name = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    zip_discard(za);
    // The UTF-8 name still says so; the one with a control character and
    // those that are no UTF-8 do not.
    for (const std::string& n : names)
        EXPECT_EQ((zf::flagsFor(n, zf::kStored, 0) & 0x0800) != 0, n == "\xc3\xa9t\xc3\xa9.pas") << n;
}

namespace {

// Every member's bytes as libzip inflates them.
std::vector<std::string> memberBytes(const std::string& archive)
{
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    std::vector<std::string> bytes;
    for (zip_int64_t i = 0; za && i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        std::string b(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!f || zip_fread(f, b.data(), st.size) != zip_int64_t(st.size)) b = "unreadable";
        if (f) zip_fclose(f);
        bytes.push_back(b);
    }
    if (za) zip_discard(za);
    return bytes;
}

} // namespace

// Large files packed whole, when there are as many as workers (here on one
// processor), hold what they hold in chunks on every processor: the same
// bytes, each kind of data as it calls for, the text as tightly packed.
TEST(PkzipLargeFiles, PackedWholeOnFewProcessorsAsInChunksOnMany)
{
    TempTree tree("pelbury-pkzip");
    std::mt19937 rng(11);
    std::string text, noise;
    while (text.size() < 3'000'000)
        text += "  if Form" + std::to_string(rng() % 5000) + ".Visible then Total := Total + " + std::to_string(rng() % 997)
                + ";\r\n";
    while (noise.size() < 2'300'000) noise += char(rng());
    tree.write("in/BIG.PAS", text);
    tree.write("in/BIG.RES", noise);
    tree.write("in/SMALL.PAS", text.substr(0, 5000));
    pkzip::Options opt;
    const pkzip::Inputs inputs = pkzip::collectInputs(tree.host("x.zip"), {tree.host("in/*.*")});
    struct Packed {
        std::vector<zf::Entry> entries;
        std::vector<std::string> bytes;
    };
    const auto pack = [&](const char* name, bool oneProcessor) {
        cpu_set_t all, one;
        EXPECT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &one);
                break;
            }
        if (oneProcessor) {
            EXPECT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        }
        opt.archive = tree.host(name);
        Packed p{pkzip::writeArchive(opt.archive, inputs, opt), {}};
        EXPECT_NO_THROW(pkzip::verifyArchive(opt.archive, inputs, p.entries, opt));
        ::sched_setaffinity(0, sizeof all, &all);
        p.bytes = memberBytes(opt.archive);
        return p;
    };
    const Packed whole = pack("WHOLE.ZIP", true), chunked = pack("CHUNKED.ZIP", false);
    EXPECT_EQ(whole.bytes, (std::vector<std::string>{text, noise, text.substr(0, 5000)}));
    EXPECT_EQ(chunked.bytes, whole.bytes);
    ASSERT_EQ(whole.entries.size(), 3u);
    EXPECT_EQ(whole.entries[0].method, zf::kDeflated);
    EXPECT_EQ(whole.entries[1].method, zf::kStored);
    EXPECT_LE(double(whole.entries[0].compressed), 1.01 * double(chunked.entries[0].compressed));
}
