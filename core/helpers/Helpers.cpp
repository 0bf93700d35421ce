#include "core/helpers/Helpers.h"

#include "core/helpers/bounded.h"
#include "platform/dos/dos.h"

#include <QLocale>

#include <algorithm>

namespace {

constexpr std::size_t kTextCapacity = 255;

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

namespace {

std::int64_t sizeOfFirstMatch(std::string_view fullName)
{
    const auto entry = dos::findFirst(fullName, dos::faAnyFile);
    return entry ? entry->size : -1;
}

} // namespace

std::int64_t FileSizeByName(std::string_view name)
{
    // A plain name's size needs no attributes.
    const std::string full = dos::expand(name);
    return dos::namesOneEntry(full) ? dos::fileSize(full) : sizeOfFirstMatch(full);
}

std::int64_t TotalSizeByName(std::span<const std::string_view> names)
{
    std::int64_t total = 0;
    for (const std::int64_t size : dos::firstMatchSizes(names)) total += std::max<std::int64_t>(size, 0);
    return total;
}

std::int64_t TotalSizeByName(const std::vector<std::string>& names)
{
    const std::vector<std::string_view> views(names.begin(), names.end());
    return TotalSizeByName(views);
}

std::int64_t TotalSizeByName(const std::vector<std::string>& names, std::span<const std::int64_t> sizes)
{
    std::int64_t total = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string full = dos::expand(names[i]);
        total += std::max<std::int64_t>(dos::namesOneEntry(full) ? sizes[i] : sizeOfFirstMatch(full), 0);
    }
    return total;
}
