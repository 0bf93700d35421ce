#include "components/Helpers.h"

#include "components/bounded.h"
#include "platform/dos/dos.h"

#include <QLocale>

#include <memory>

namespace {

constexpr std::size_t kTextCapacity = 255;
constexpr std::int64_t kCopyBlock = 8192;

EFCreateError createError(std::string_view dest)
{
    return EFCreateError("Cannot create file " + std::string(dest));
}

EFWriteError writeError(std::string_view dest, int code)
{
    std::string message = "Cannot write file " + std::string(dest);
    if (code == dos::DiskFull) message += ", the disk is full";
    return EFWriteError(message);
}

// Until the copy has been renamed into place, the temporary file is closed
// and removed on the way out, so a failed copy leaves nothing behind.
class TempFileGuard {
public:
    TempFileGuard(dos::File& file, std::string path) : file_(file), path_(std::move(path)) {}
    ~TempFileGuard()
    {
        if (path_.empty()) return;
        file_.close();
        dos::removeFile(path_);
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    void release() { path_.clear(); }

private:
    dos::File& file_;
    std::string path_;
};

} // namespace

std::string FormatNumber(std::int64_t value, std::string_view separator)
{
    if (separator.empty()) separator = ",";
    // Through the unsigned magnitude, so the most negative value formats too.
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    if (value < 0) out += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string FormatNumber(std::int64_t value)
{
    return FormatNumber(value, QLocale::system().groupSeparator().toStdString());
}

std::string AddBackslash(std::string_view text)
{
    std::string s = cut(text, kTextCapacity);
    if (!s.empty() && s.back() == '\\') return s;
    return cut(s + '\\', kTextCapacity);
}

std::string RemoveBackslash(std::string_view text)
{
    std::string s = cut(text, kTextCapacity);
    if (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

std::int64_t FileSizeByName(std::string_view name)
{
    const auto entry = dos::findFirst(dos::expand(name), dos::faAnyFile);
    return entry ? entry->size : -1;
}

void CopyFile(std::string_view Source, std::string_view Dest)
{
    // Released last, after both files are closed.
    const auto buffer = std::make_unique<char[]>(kCopyBlock);

    dos::File source;
    if (source.open(Source, dos::File::Read) != dos::Ok)
        throw EFOpenError("Cannot open file " + std::string(Source));
    const std::int64_t sourceSize = source.size();

    // The destination is replaced by renaming, which would get past what
    // creating it in place refuses: a read-only file, a directory, or the
    // source itself under another spelling or through a link.
    if (const auto entry = dos::stat(Dest)) {
        if (entry->attr & (dos::faDirectory | dos::faReadOnly)) throw createError(Dest);
        dos::File existing;
        if (existing.open(Dest, dos::File::Read) == dos::Ok && existing.identity() == source.identity())
            throw createError(Dest);
    }

    dos::File target;
    std::string tempPath;
    if (target.createTemp(Dest, tempPath) != dos::Ok) throw createError(Dest);
    TempFileGuard guard(target, tempPath);

    std::int64_t copied = 0;
    for (;;) {
        const std::int64_t got = source.read(buffer.get(), kCopyBlock);
        if (got < 0) throw EFReadError("Error reading file " + std::string(Source));
        if (got > 0) {
            if (target.write(buffer.get(), got) != got) throw writeError(Dest, target.lastError());
            copied += got;
        }
        if (got < kCopyBlock) break;
    }
    // A short read before the end would otherwise pass as a complete copy.
    if (copied < sourceSize) throw EFReadError("Error reading file " + std::string(Source));

    // Buffered writes that fail late report it here.
    if (const int rc = target.close(); rc != dos::Ok) throw writeError(Dest, rc);
    source.close();
    if (dos::renameFile(tempPath, Dest) != dos::Ok) throw createError(Dest);
    guard.release();
}

void SetScreenCursor(ui::Cursor cursor)
{
    ui::setCursor(cursor);
}
