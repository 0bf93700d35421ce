#include "cli/Output.h"

#include "cli/Options.h"
#include "cli/Terminal.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"

#include <iostream>

namespace cli {
namespace {

Document* openDocument = nullptr;   // the one warn() records into, if any

// A warning as the document holds it: without the program's name before it.
std::string recorded(const std::string& text)
{
    constexpr std::string_view prefix = "pelbury: ";
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

const char* outcomeOf(int status)
{
    switch (status) {
    case 0: return "done";
    case 1: return "failed";
    case 3: return "incomplete";
    default: return status > 128 ? "stopped" : "failed";
    }
}

} // namespace

void OutputOptions::declare(OptionTable& table)
{
    table.flag("--host-paths", hostPaths, "print each path as the host path it stands for")
        .notInSynopsis()
        .flag("--json", json, "print one JSON document and nothing else")
        .notInSynopsis();
}

std::string OutputOptions::shown(const std::string& dosPath) const
{
    if (!hostPaths) return dosPath;
    const std::string host = dos::toHost(dosPath);
    return host.empty() ? dosPath : host;
}

json::Object PathJson(const std::string& dosPath)
{
    const std::string host = dos::toHost(dosPath);
    json::Object o;
    o.text("path", dosPath).add("host", host.empty() ? json::Null : json::String(host));
    return o;
}

namespace {

json::Object EntryJson(const std::string& dosPath, const dos::HostFile& file)
{
    json::Object o;
    o.text("path", dosPath).add("host", file.host.empty() ? json::Null : json::String(file.host));
    return o.add("size", file.regular ? json::Number(file.size) : json::Null);
}

json::Array EntriesJson(const std::vector<std::string>& dosPaths, const std::vector<dos::HostFile>& files)
{
    json::Array a;
    for (std::size_t i = 0; i < dosPaths.size(); ++i) a.add(EntryJson(dosPaths[i], files[i]).str());
    return a;
}

} // namespace

json::Object EntryJson(const std::string& dosPath)
{
    return EntryJson(dosPath, dos::hostFiles({&dosPath, 1}).front());
}

json::Array EntriesJson(const std::vector<std::string>& dosPaths)
{
    return EntriesJson(dosPaths, dos::hostFiles(dosPaths));
}

ListedJson ListJson(const std::vector<std::string>& dosPaths)
{
    const std::vector<dos::HostFile> files = dos::hostFiles(dosPaths);
    std::vector<std::int64_t> sizes;
    sizes.reserve(files.size());
    for (const dos::HostFile& f : files) sizes.push_back(f.size);
    return {EntriesJson(dosPaths, files), TotalSizeByName(dosPaths, sizes)};
}

Document::~Document()
{
    if (openDocument == this) openDocument = nullptr;
}

void Document::open(const std::string& command, const std::string& source)
{
    open_ = true;
    fields_.text("command", command).text("source", source);
    openDocument = this;
}

void Document::setMessage(std::string message)
{
    if (message_.empty()) message_ = recorded(message);
}

void Document::print(int status)
{
    if (!open_ || printed_) return;
    printed_ = true;
    json::Array warnings;
    for (const std::string& w : warnings_) warnings.add(json::String(w));
    json::Object document = fields_;
    document.add("warnings", warnings.str()).text("outcome", outcome_.empty() ? outcomeOf(status) : outcome_);
    if (!message_.empty()) document.text("message", message_);
    document.add("exit", json::Number(status));
    std::cout << document.str() << std::endl;
}

void warn(const std::string& text)
{
    say(std::cerr, text);
    record(text);
}

void record(const std::string& text)
{
    if (openDocument) openDocument->warnings_.push_back(recorded(text));
}

void sayFailed(const std::string& text)
{
    say(std::cerr, "pelbury: " + text);
    if (openDocument) openDocument->setMessage(text);
}

} // namespace cli
