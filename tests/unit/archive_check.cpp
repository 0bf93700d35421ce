// Reading what a ZIP archive holds, and checking it, every member read
// back, against the bytes that were staged.
#include "core/backup/ArchiveCheck.h"
#include "support/backup_tree.h"
#include "support/zip_members.h"

#include "platform/zip/data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace backup;

namespace {

class ArchiveTree : public ::testing::Test {
protected:
    ArchiveTree()
    {
        tree.write("d/in/UNIT1.PAS", "unit one");
        tree.write("d/in/FORM1.DFM", std::string(70000, 'f'));
        tree.write("d/in/README", "");
    }
    // `zip` run in the directory of the inputs, so members have bare names.
    void zip(const std::string& options, const std::string& archive, const std::string& names)
    {
        const std::string command = "cd '" + tree.host("d/in") + "' && zip -q " + options + " '" + tree.host(archive)
                                    + "' " + names;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    BackupTree tree;
};

std::uint32_t crcOf(const std::string& bytes)
{
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

StagedFile staged(const std::string& name, const std::string& bytes)
{
    return {name, std::int64_t(bytes.size()), crcOf(bytes), false};
}

const std::vector<StagedFile> kStaged = {staged("FORM1.DFM", std::string(70000, 'f')), staged("README", ""),
                                         staged("UNIT1.PAS", "unit one")};

} // namespace

TEST_F(ArchiveTree, TheCentralDirectoryListsEveryMember)
{
    zip("", "d/plain.zip", "UNIT1.PAS FORM1.DFM README");
    zip("-fz", "d/zip64.zip", "UNIT1.PAS FORM1.DFM README");
    for (const char* archive : {"D:\\PLAIN.ZIP", "D:\\zip64.zip"}) {
        SCOPED_TRACE(archive);
        const auto members = ZipMembers(archive);
        ASSERT_TRUE(members);
        ASSERT_EQ(members->size(), 3u);
        EXPECT_EQ((*members)[0].name, "UNIT1.PAS");
        EXPECT_EQ((*members)[0].size, 8u);
        EXPECT_EQ((*members)[1].size, 70000u);
        EXPECT_EQ((*members)[2].name, "README");
        EXPECT_EQ((*members)[0].crc, 0x5CAD9F65u);   // crc32 of "unit one"
    }

    // The end record's counts given over to the ZIP64 record, as an archive
    // of more than 65,535 members has them.
    std::string bytes = tree.read("d/zip64.zip");
    const std::size_t end = bytes.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    bytes.replace(end + 8, 12, std::string(12, '\xFF'));
    tree.write("d/forced.zip", bytes);
    const auto members = ZipMembers("D:\\FORCED.ZIP");
    ASSERT_TRUE(members);
    EXPECT_EQ(members->size(), 3u);

    // A comment holding the end record's signature does not mislead it.
    bytes = tree.read("d/plain.zip");
    std::string comment = "PK\x05\x06 not the end";
    bytes.replace(bytes.size() - 2, 2, std::string{char(comment.size()), '\0'} + comment);
    tree.write("d/comment.zip", bytes);
    const auto commented = ZipMembers("D:\\COMMENT.ZIP");
    ASSERT_TRUE(commented);
    EXPECT_EQ(commented->size(), 3u);
}

// A directory of many members, longer than the reader takes at once, reads
// as Python's zipfile wrote it, members of every length across the joins;
// one whose last member runs past the directory's recorded end is none.
TEST_F(ArchiveTree, ALongCentralDirectoryReadsWholeAcrossItsBlocks)
{
    const std::string listing = tree.host("d/long.txt");
    const std::string make = "python3 -c \"\n"
                             "import zipfile\n"
                             "with zipfile.ZipFile('" + tree.host("d/long.zip") + "', 'w') as z:\n"
                             "    for i in range(12000):\n"
                             "        info = zipfile.ZipInfo('F%d_' % i + 'n' * (i % 250) + '.PAS')\n"
                             "        if i % 3 == 0: info.extra = b'\\xfe\\xca' + bytes([i % 40, 0]) + b'x' * (i % 40)\n"
                             "        if i % 5 == 0: info.comment = b'c' * (i % 70)\n"
                             "        z.writestr(info, 'unit %d' % i)\n"
                             "with zipfile.ZipFile('" + tree.host("d/long.zip") + "') as z, open('" + listing + "', 'w') as out:\n"
                             "    for i in z.infolist(): out.write('%s %d %d %d\\n' % (i.filename, i.file_size, i.CRC, i.header_offset))\n"
                             "\"";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const auto members = ZipMembers("D:\\LONG.ZIP");
    ASSERT_TRUE(members);
    std::string read;
    for (const zipread::Member& m : *members)
        read += m.name + " " + std::to_string(m.size) + " " + std::to_string(m.crc) + " " + std::to_string(m.offset) + "\n";
    EXPECT_EQ(read, tree.read("d/long.txt"));

    // The end record's directory size a byte short of its entries.
    std::string bytes = tree.read("d/long.zip");
    const std::size_t end = bytes.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | std::uint8_t(bytes[end + 12 + std::size_t(i)]);
    ASSERT_GT(size, 2u << 20);
    --size;
    for (int i = 0; i < 4; ++i) bytes[end + 12 + std::size_t(i)] = char(size >> (8 * i));
    tree.write("d/short.zip", bytes);
    EXPECT_FALSE(ZipMembers("D:\\SHORT.ZIP"));
}

TEST_F(ArchiveTree, WhatIsNoArchiveReadsAsNone)
{
    zip("", "d/plain.zip", "UNIT1.PAS FORM1.DFM README");
    const std::string good = tree.read("d/plain.zip");
    const std::string cases[] = {
        "",
        "not a zip archive at all",
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        good.substr(good.size() - 22),   // an end record pointing before its file
        std::string(100000, '\0'),
    };
    for (const std::string& bytes : cases) {
        tree.write("d/bad.zip", bytes);
        EXPECT_FALSE(ZipMembers("D:\\BAD.ZIP")) << bytes.size();
    }
    EXPECT_FALSE(ZipMembers("D:\\MISSING.ZIP"));
}

TEST_F(ArchiveTree, TheArchiveMustHoldExactlyWhatWasStaged)
{
    struct Case {
        const char* names;
        std::vector<StagedFile> staged;
        const char* problem;
    };
    StagedFile larger = kStaged[0];
    ++larger.size;
    const Case cases[] = {
        {"UNIT1.PAS FORM1.DFM README", kStaged, ""},
        {"UNIT1.PAS README", kStaged, "it lacks FORM1.DFM"},
        {"UNIT1.PAS FORM1.DFM README", {kStaged[0], kStaged[2]}, "it holds README, which was not staged"},
        {"UNIT1.PAS FORM1.DFM README", {larger, kStaged[1], kStaged[2]},
         "it holds FORM1.DFM with 70,000 bytes instead of 70,001"},
        {"UNIT1.PAS FORM1.DFM README UNIT1.PAS", kStaged, ""},   // zip takes a name once
        // Bytes other than those staged, of the same size, under a CRC of their own.
        {"UNIT1.PAS FORM1.DFM README", {kStaged[0], kStaged[1], staged("UNIT1.PAS", "unit two")},
         "its member UNIT1.PAS does not hold the bytes staged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        std::remove(tree.host("d/a.zip").c_str());
        zip("", "d/a.zip", c.names);
        EXPECT_EQ(ArchiveProblem("D:\\A.ZIP", c.staged), c.problem);
    }
    // The same name twice, written by hand: Python's zipfile allows it.
    const std::string twice = "python3 -c \"import zipfile; z = zipfile.ZipFile('" + tree.host("d/twice.zip")
                              + "', 'w'); z.writestr('README', ''); z.writestr('README', '')\" 2>/dev/null";
    ASSERT_EQ(std::system(twice.c_str()), 0);
    EXPECT_EQ(ArchiveProblem("D:\\TWICE.ZIP", {kStaged[1]}), "it holds README twice");
    tree.write("d/bad.zip", "no archive");
    EXPECT_EQ(ArchiveProblem("D:\\BAD.ZIP", kStaged), "it cannot be read as a ZIP archive");
}

// Headers that say all is well do not make a member whole: its data is read
// back and inflated, and must come to the bytes staged.
TEST_F(ArchiveTree, MembersWhoseDataIsDamagedFailTheCheck)
{
    zip("-0", "d/stored.zip", "UNIT1.PAS FORM1.DFM README");
    zip("-9", "d/deflated.zip", "UNIT1.PAS FORM1.DFM README");
    for (const char* name : {"stored", "deflated"}) {
        SCOPED_TRACE(name);
        const std::string good = tree.read(std::string("d/") + name + ".zip");
        const auto members = ZipMembers(std::string("D:\\") + name + ".ZIP");
        ASSERT_TRUE(members);
        const auto form = std::find_if(members->begin(), members->end(), [](const auto& m) { return m.name == "FORM1.DFM"; });
        ASSERT_NE(form, members->end());
        const auto field = [&](std::size_t at) { return std::size_t(std::uint8_t(good[at]) | std::uint8_t(good[at + 1]) << 8); };
        const std::size_t data = form->offset + 30 + field(form->offset + 26) + field(form->offset + 28);
        ASSERT_LT(data + form->compressed, good.size());
        // Whether it no longer inflates or inflates to other bytes, the member is named.
        const auto damaged = [&](const std::string& bytes, const char* problem) {
            tree.write("d/damaged.zip", bytes);
            const std::string found = ArchiveProblem("D:\\DAMAGED.ZIP", kStaged);
            EXPECT_TRUE(found == problem || found == "its member FORM1.DFM does not hold the bytes staged") << found;
        };
        std::string flipped = good;
        flipped[data + form->compressed / 2] ^= 0x01;
        damaged(flipped, "its member FORM1.DFM does not read back to 70,000 bytes");
        std::string zeros = good;
        std::fill_n(zeros.begin() + std::ptrdiff_t(data), form->compressed, '\0');
        damaged(zeros, "its member FORM1.DFM does not read back to 70,000 bytes");
        std::string moved = good;
        moved[form->offset] = 'X';   // the local header is not where the directory says
        tree.write("d/damaged.zip", moved);
        EXPECT_EQ(ArchiveProblem("D:\\DAMAGED.ZIP", kStaged), "its member FORM1.DFM does not read back to 70,000 bytes");
    }
}

// Read back whole or piece by piece, stored or deflated, a member comes to
// its bytes under their CRC, on one reader and on several workers alike; a
// reader told to stop gets nothing.
TEST_F(ArchiveTree, MembersReadBackToTheirBytesWhateverTheirSizeAndMethod)
{
    std::string big;
    for (int line = 0; big.size() < 3 * 1024 * 1024 + 17; ++line) big += "line " + std::to_string(line) + "\n";
    tree.write("d/in/BIG.RES", big);
    const std::map<std::string, std::string> bytes = {
        {"BIG.RES", big}, {"FORM1.DFM", std::string(70000, 'f')}, {"UNIT1.PAS", "unit one"}};
    for (const char* option : {"-0", "-9"}) {
        SCOPED_TRACE(option);
        const std::string archive = std::string("d/") + (option[1] == '0' ? "stored" : "deflated") + ".zip";
        zip(option, archive, "BIG.RES FORM1.DFM UNIT1.PAS");
        const int fd = ::open(tree.host(archive).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto members = zipread::readDirectory(fd);
        ASSERT_TRUE(members);
        ASSERT_EQ(members->size(), bytes.size());
        const auto crcs = zipread::readMembers(fd, *members, 4);
        zipread::DataReader reader;
        for (std::size_t i = 0; i < members->size(); ++i) {
            const zipread::Member& m = (*members)[i];
            const std::string& want = bytes.at(m.name);
            EXPECT_EQ(reader.memberCrc(fd, m), crcOf(want)) << m.name;
            EXPECT_EQ(crcs[i], crcOf(want)) << m.name;
            std::string got;
            const auto crc = reader.memberData(fd, m, [&](const unsigned char* p, std::size_t n) {
                got.append(reinterpret_cast<const char*>(p), n);
                return true;
            });
            EXPECT_EQ(crc, crcOf(want)) << m.name;
            EXPECT_TRUE(got == want) << m.name << ": " << got.size() << " bytes of " << want.size();
            if (!want.empty()) {
                EXPECT_EQ(reader.memberData(fd, m, [](const unsigned char*, std::size_t) { return false; }), std::nullopt)
                    << m.name;
            }
        }
        ::close(fd);
    }
}
