// The INI reader and writer: any file, then one key written and everything
// read back. The key reads back as written (up to its first line break,
// blanks around it dropped, at most 255 characters); every other section and
// key the file holds reads as before.
#include "fixture.h"

#include "platform/profile/profile.h"

#include <vector>

namespace {

std::string iniPath;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// A section or key name the program could write: letters, digits and a few
// marks, no blank at either end.
std::string name(std::string_view raw, const char* fallback)
{
    static const char alphabet[] = "ABCabcXYZ019 ._-";
    std::string out;
    for (unsigned char c : raw) out += alphabet[c % (sizeof alphabet - 1)];
    out = trim(out);
    return out.empty() ? fallback : out;
}

// Every name a line of the file could stand for, a few of each kind.
void candidates(std::string_view text, std::vector<std::string>& sections, std::vector<std::string>& keys)
{
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string line = trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line = trim(line.substr(0, line.size() - 1));
        if (line.starts_with('[')) {
            if (const std::size_t close = line.find(']'); close != std::string::npos && sections.size() < 10)
                sections.push_back(trim(line.substr(1, close - 1)));
        } else if (const std::size_t eq = line.find('='); eq != std::string::npos && keys.size() < 10) {
            keys.push_back(trim(line.substr(0, eq)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    iniPath = fuzz::makeWorkDirectory() + "/pelbury";
    fuzz::makeDirectory(iniPath);
    iniPath += "/FUZZ.INI";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes in(data, size);
    const std::string section = name(in.piece(12), "S");
    const std::string key = name(in.piece(12), "K");
    const std::string value = in.piece();
    const std::string text = in.rest();
    fuzz::writeFile(iniPath, text);

    std::vector<std::string> sections{section}, keys{key};
    candidates(text, sections, keys);
    profile::IniFile ini("FUZZ.INI");
    const std::string absent = "\x01(absent)";
    std::vector<std::string> before;
    for (const auto& s : sections)
        for (const auto& k : keys) {
            before.push_back(ini.readString(s, k, absent));
            ini.readBool(s, k, false);
        }

    try {
        ini.writeString(section, key, value);
    } catch (const profile::EIniFileException& e) {
        fuzz::fail(std::string("write refused: ") + e.what());
    }
    const std::string written = trim(value.substr(0, value.find_first_of("\r\n"))).substr(0, 255);
    std::size_t n = 0;
    for (const auto& s : sections)
        for (const auto& k : keys) {
            const std::string now = ini.readString(s, k, absent);
            const bool target = sameName(s, section) && sameName(k, key);
            const std::string& want = target ? written : before[n];
            fuzz::check(now == want, "[" + s + "] " + k + " reads \"" + now + "\", not \"" + want + "\"");
            ++n;
        }
    return 0;
}
