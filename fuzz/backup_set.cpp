// The backup-set reader on arbitrary bytes, against the rules of the file
// written out here once more: a line ends at CR, CR LF or a lone LF, Ctrl-Z
// ends the file, header lines are cut to 128, 255 and 50, entries to 128, and
// at least one entry is read. What was read, saved again and read back is the
// same set. The commands' reader takes the same set, or refuses it exactly
// when a line holds a NUL or the third does not begin with a digit.
#include "fixture.h"

#include "core/project/BackupList.h"
#include "core/project/BackupSet.h"
#include "core/project/SourceRecognition.h"
#include "platform/dos/dos.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

BackupSetData expected(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t i = 0;
    const std::size_t end = std::min(text.find('\x1a'), text.size());
    auto readLine = [&](std::size_t capacity) {
        std::string line;
        while (i < end && text[i] != '\r' && text[i] != '\n') {
            if (line.size() < capacity) line += text[i];
            ++i;
        }
        if (i < end && text[i++] == '\r' && i < end && text[i] == '\n') ++i;
        return line;
    };
    BackupSetData d;
    d.setName = readLine(kSetNameLength);
    d.projectFile = readLine(kSetProjectLength);
    d.date = readLine(kSetDateLength);
    do {
        d.entries.push_back(readLine(kSetEntryLength));
    } while (i < end);
    return d;
}

bool same(const BackupSetData& a, const BackupSetData& b)
{
    return a.setName == b.setName && a.projectFile == b.projectFile && a.date == b.date && a.entries == b.entries;
}

bool holdsNul(const BackupSetData& d)
{
    const auto nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
    return nul(d.setName) || nul(d.projectFile) || nul(d.date) || std::any_of(d.entries.begin(), d.entries.end(), nul);
}

// The date's first byte past blanks, 0 when there is none.
unsigned char dateStart(const std::string& date)
{
    const std::size_t first = date.find_first_not_of(" \t");
    return first == std::string::npos ? 0 : static_cast<unsigned char>(date[first]);
}

const char* const kIn = "C:\\SETS\\IN.DBB";
const char* const kOut = "C:\\SETS\\OUT.DBB";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string root = fuzz::makeWorkDirectory() + "/c";
    fuzz::makeDirectory(root + "/SETS");
    fuzz::mapDrives("C=" + root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile(dos::toHost(kIn), text);
    const BackupSetData read = ReadBackupSet(kIn);
    fuzz::check(same(read, expected(text)), "the set read differs from the file's rules");
    // An ASCII digit makes a date, any other ASCII byte none; a byte past
    // ASCII may begin a digit of another script.
    const unsigned char start = dateStart(read.date);
    try {
        const BackupSetData recognised = ReadRecognisedBackupSet(kIn);
        fuzz::check(same(recognised, read), "the commands read the set differently");
        fuzz::check(!holdsNul(read) && (std::isdigit(start) || start >= 0x80), "a set was taken that is none");
    } catch (const EUnrecognisedFile&) {
        fuzz::check(holdsNul(read) || !std::isdigit(start), "a set was refused");
    }

    SortedStringList list;
    for (const auto& e : read.entries) list.add(e);
    fuzz::check(WriteBackupSet(kOut, read.setName, read.projectFile, read.date, list) == dos::Ok, "save failed");
    BackupSetData again = ReadBackupSet(kOut);
    BackupSetData sorted = read;
    std::sort(sorted.entries.begin(), sorted.entries.end());
    std::sort(again.entries.begin(), again.entries.end());
    fuzz::check(same(again, sorted), "a saved set reads back differently");
    return 0;
}
