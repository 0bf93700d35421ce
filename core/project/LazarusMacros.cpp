#include "core/project/LazarusMacros.h"

#include "core/project/XmlElements.h"

#include "platform/dos/dos.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A macro's value may hold macros; a cycle ends here.
constexpr int kMostNesting = 8;
// Beyond this many texts a path's macros stand for, the rest are left out.
constexpr std::size_t kMostTexts = 64;

#if defined(__x86_64__)
constexpr const char* kTargetCPU = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kTargetCPU = "aarch64";
#elif defined(__i386__)
constexpr const char* kTargetCPU = "i386";
#elif defined(__arm__)
constexpr const char* kTargetCPU = "arm";
#elif defined(__powerpc64__)
constexpr const char* kTargetCPU = "powerpc64";
#elif defined(__riscv)
constexpr const char* kTargetCPU = "riscv64";
#else
constexpr const char* kTargetCPU = "";
#endif

#if defined(__APPLE__)
constexpr const char* kTargetOS = "darwin";
constexpr const char* kSrcOS2 = "bsd";
constexpr const char* kWidgetType = "cocoa";
#elif defined(__FreeBSD__)
constexpr const char* kTargetOS = "freebsd";
constexpr const char* kSrcOS2 = "bsd";
constexpr const char* kWidgetType = "gtk2";
#else
constexpr const char* kTargetOS = "linux";
constexpr const char* kSrcOS2 = "";
constexpr const char* kWidgetType = "gtk2";
#endif

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The LazarusDirectory of an environmentoptions.xml; empty when it names none.
std::string lazarusDirectoryIn(const std::string& file)
{
    if (!std::filesystem::is_regular_file(file)) return {};
    const std::string text = fileText(file);
    XmlElements xml(text);
    std::string dir;
    for (auto e = xml.next(); e != XmlElements::Done && dir.empty(); e = xml.next())
        if (e == XmlElements::Start && xml.name() == "LazarusDirectory") dir = xml.attribute("Value");
    if (dir.starts_with("~/")) dir = environment("HOME") + dir.substr(1);
    return dir.starts_with('/') ? withoutTrailingSlash(dir) : std::string();
}

// "3.2.2" before "3.2.0" before "3.0.4".
bool newerVersion(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    for (;;) {
        int i = -1, j = -1;
        char dot;
        x >> i;
        y >> j;
        if (i != j) return i > j;
        if (i < 0) return false;
        x >> dot;
        y >> dot;
    }
}

bool looksLikeVersion(const std::string& name)
{
    return !name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))
           && name.find_first_not_of("0123456789.") == std::string::npos;
}

// The newest version whose units Free Pascal installed, as its packages lay
// them out (/usr/lib/x86_64-linux-gnu/fpc/3.2.2, /usr/local/lib/fpc/3.2.2).
std::string installedFpcVersion()
{
    std::string newest;
    std::error_code ec;
    std::vector<std::filesystem::path> places = {"/usr/local/lib/fpc", "/usr/lib/fpc"};
    for (const auto& lib : std::filesystem::directory_iterator("/usr/lib", ec))
        if (lib.path().filename().string().find("-linux-") != std::string::npos) places.push_back(lib.path() / "fpc");
    for (const auto& place : places) {
        for (const auto& entry : std::filesystem::directory_iterator(place, ec)) {
            const std::string name = entry.path().filename().string();
            if (looksLikeVersion(name) && std::filesystem::is_directory(entry.path() / "units", ec)
                && (newest.empty() || newerVersion(name, newest)))
                newest = name;
        }
    }
    return newest;
}

} // namespace

LazarusMachine ThisLazarusMachine()
{
    LazarusMachine m{kTargetOS, kTargetCPU, "unix", kSrcOS2, kWidgetType, installedFpcVersion(), {}, {}};
    m.configDir = environment("PELBURY_LAZARUS_CONFIG");
    if (m.configDir.empty()) m.configDir = environment("HOME") + "/.lazarus";
    m.configDir = withoutTrailingSlash(m.configDir);
    m.lazarusDir = lazarusDirectoryIn(m.configDir + "/environmentoptions.xml");
    if (m.lazarusDir.empty()) m.lazarusDir = lazarusDirectoryIn("/etc/lazarus/environmentoptions.xml");
    if (m.lazarusDir.empty() && std::filesystem::is_directory("/usr/lib/lazarus/default"))
        m.lazarusDir = "/usr/lib/lazarus/default";
    return m;
}

LazarusMacros::LazarusMacros(const LazarusMachine& m)
{
    add("TargetOS", m.targetOS);
    add("TargetCPU", m.targetCPU);
    add("SrcOS", m.srcOS);
    add("SrcOS2", m.srcOS2);
    add("LCLWidgetType", m.widgetType);
    if (!m.fpcVersion.empty()) add("FPCVer", m.fpcVersion);
    if (!m.lazarusDir.empty()) addLiteral("LazarusDir", m.lazarusDir);
    addLiteral("ConfDir", m.configDir);
}

void LazarusMacros::add(std::string_view name, std::string value)
{
    auto& values = values_[dos::upper(name)];
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(std::move(value));
}

void LazarusMacros::addLiteral(std::string_view name, std::string_view value)
{
    std::string escaped;
    for (const char c : value) {
        if (c == '$') escaped += '$';   // "$$" stands for one
        escaped += c;
    }
    add(name, std::move(escaped));
}

std::vector<std::string> LazarusMacros::expand(std::string_view written,
                                               const std::function<void(const std::string&)>& unknown) const
{
    return expand(written, 0, unknown);
}

std::vector<std::string> LazarusMacros::expand(std::string_view written, int depth,
                                               const std::function<void(const std::string&)>& unknown) const
{
    if (written.find('$') == std::string_view::npos) return {std::string(written)};
    std::vector<std::string> texts{std::string()};
    std::size_t i = 0;
    while (i < written.size()) {
        const std::size_t dollar = written.find('$', i);
        const std::string_view plain = written.substr(i, dollar == std::string_view::npos ? std::string_view::npos : dollar - i);
        for (auto& t : texts) t += plain;
        if (dollar == std::string_view::npos) break;
        // "$(Name)", or a function "$Name(argument)"; "$$" is one '$'.
        std::size_t open = dollar + 1;
        while (open < written.size() && (std::isalnum(static_cast<unsigned char>(written[open])) || written[open] == '_')) ++open;
        if (written.substr(dollar, 2) == "$$" || open >= written.size() || written[open] != '(') {
            for (auto& t : texts) t += '$';
            i = dollar + (written.substr(dollar, 2) == "$$" ? 2 : 1);
            continue;
        }
        const std::size_t close = written.find(')', open);
        if (close == std::string_view::npos) {
            unknown(std::string(written.substr(dollar)));
            return {};
        }
        const std::string function = dos::upper(written.substr(dollar + 1, open - dollar - 1));
        const std::string_view argument = written.substr(open + 1, close - open - 1);
        std::vector<std::string> values;
        const auto known = function.empty() ? values_.find(dos::upper(argument)) : values_.end();
        if (known != values_.end() && depth < kMostNesting) {
            // A value whose own macros are unknown has been told of already.
            for (const auto& v : known->second)
                for (auto& e : expand(v, depth + 1, unknown)) values.push_back(std::move(e));
            if (values.empty()) return {};
        } else if (function == "ENV") {
            values.push_back(environment(std::string(argument).c_str()));
        } else {
            unknown(std::string(written.substr(dollar, close + 1 - dollar)));
            return {};
        }
        std::vector<std::string> next;
        for (const auto& t : texts)
            for (const auto& v : values)
                if (next.size() < kMostTexts) next.push_back(t + v);
        texts = std::move(next);
        i = close + 1;
    }
    return texts;
}
