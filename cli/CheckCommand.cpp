// pelbury check SOURCE: would a build from SOURCE's list find everything?
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "platform/dos/dos.h"

#include <iostream>

namespace cli {
namespace {

bool isPath(const MissingFile& m)
{
    return m.kind != MissingFile::Package && m.kind != MissingFile::Unknown;
}

// The check with every path in it as it is printed.
BuildCheck shownIn(BuildCheck check, const OutputOptions& output)
{
    for (std::string& entry : check.lacking) entry = output.shown(entry);
    for (auto& m : check.masked) m.entry = output.shown(m.entry);
    for (auto* files : {&check.nowhere, &check.unknown})
        for (MissingFile& m : *files) {
            if (isPath(m)) m.name = output.shown(m.name);
            if (!m.namedIn.empty()) m.namedIn = output.shown(m.namedIn);
        }
    return check;
}

std::string missingJson(const MissingFile& m)
{
    static const char* const kinds[] = {"unit", "include", "resource", "package", "unknown"};
    json::Object o;
    o.text("kind", kinds[m.kind]).text("name", m.name);
    if (isPath(m)) {
        const std::string host = dos::toHost(m.name);
        o.add("host", host.empty() ? json::Null : json::String(host));
    }
    o.add("namedIn", m.namedIn.empty() ? json::Null : PathJson(m.namedIn).str());
    o.add("line", m.line > 0 ? json::Number(std::int64_t(m.line)) : json::Null);
    return o.str();
}

void addToDocument(Document& document, const BuildCheck& check)
{
    document.add("lacking", EntriesJson(check.lacking).str());
    json::Array masked, nowhere, unknown;
    for (const auto& m : check.masked) masked.add(EntryJson(m.entry).text("mask", m.mask).str());
    for (const MissingFile& m : check.nowhere) nowhere.add(missingJson(m));
    for (const MissingFile& m : check.unknown) unknown.add(missingJson(m));
    document.add("masked", masked.str());
    document.add("nowhere", nowhere.str());
    document.add("unknown", unknown.str());
    document.add("summary", json::String(CheckSummary(check)));
}

} // namespace

int checkCommand(const std::vector<std::string>& args, const CommandContext& context)
{
    std::optional<std::string> source;
    ListToggles toggles;
    OutputOptions output;
    OptionTable table("check",
                      {"check SOURCE [OPTION]...",
                       "Would a build from SOURCE's list find everything? Prints each file of the\n"
                       "complete list of SOURCE's project that the list lacks (those the masks leave\n"
                       "out as such) and each file the build reads that is found nowhere, with the\n"
                       "file and line that names it (exit 3 when there is one).",
                       "check ledger.dbb"});
    table.source(source, "check takes one project or backup set");
    output.declare(table);
    toggles.declare(table);
    table.parse(args);
    if (!source) throw UsageError("check needs a project file (.DPR) or a backup set (.dbb)");
    if (output.json) context.document->open("check", *source);

    const std::string path = dos::fromArgument(*source);
    RequireMappedDrive(path);
    const BuildCheck check = ReadSource(*source, path, [&] { return CheckSource(path, toggles.options(), warnMissing); });
    if (output.json) {
        addToDocument(*context.document, check);
    } else {
        for (const std::string& line : CheckLines(shownIn(check, output))) say(std::cout, line);
        say(std::cout, CheckSummary(check));
    }
    return check.passes() ? Done : Skipped;
}

} // namespace cli
