// pelbury list PROJECT: the list New Backup would show, in the list box's order.
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "core/helpers/bounded.h"
#include "core/project/SourceRecognition.h"
#include "platform/dos/dos.h"

#include <iostream>
#include <unistd.h>

namespace cli {
namespace {

// A mask is an extension with its dot: "dfm" stands for ".dfm".
std::string maskArgument(const std::string& given)
{
    return given.empty() || given.front() == '.' ? given : "." + given;
}

} // namespace

int listCommand(const std::vector<std::string>& args, const CommandContext& context)
{
    std::optional<std::string> project;
    ListToggles toggles;
    std::optional<std::vector<std::string>> masks;
    bool totals = false, null = false;
    OutputOptions output;
    OptionTable table("list", {"list PROJECT [OPTION]...",
                               "Print the backup list New Backup builds from the project file, one entry a\n"
                               "line. The masks and the include setting come from PELBURY.INI unless given.",
                               "list ledger.dpr --mask .res --totals"});
    table.source(project, "list takes one project file")
        .values(
            "--mask", "M",
            [&](const std::string& given) {
                const std::string mask = maskArgument(given);
                if (mask.size() > ShortString<4>::capacity)
                    throw UsageError("the mask '" + mask + "' is longer than 4 characters");
                if (!masks) masks.emplace();
                masks->push_back(mask);
                if (masks->size() > 5) throw UsageError("at most five masks can be given");
            },
            "--mask needs a mask, such as .dfm",
            "leave out files of extension M (.dfm or dfm, at\n"
            "most 4 characters); up to five times, instead of\n"
            "the stored masks")
        .flag("--totals", totals, "add the totals line")
        .flag("-0,--null", null, "end each entry with a NUL instead of a line end\n(for xargs -0)");
    output.declare(table);
    toggles.declare(table);
    table.parse(args);
    if (!project) throw UsageError("list needs a project file (.DPR)");
    if (null && output.json) throw UsageError("--null and --json do not go together");
    if (output.json) context.document->open("list", *project);

    ListOptions options = toggles.options();
    if (masks) {
        options.masks = {};
        for (std::size_t i = 0; i < masks->size(); ++i) options.masks[i] = (*masks)[i];
    }

    const std::string typedPath = dos::fromArgument(*project);
    RequireMappedDrive(typedPath);
    const LoadedList loaded = LoadSource(*project, typedPath, options, warnMissing, Takes::Project);
    const SortedStringList& list = loaded.entries;
    const std::string& path = loaded.projectFile;

    if (output.json) {
        const ListedJson listed = ListJson(list.items());
        context.document->add("entries", listed.entries.str());
        context.document->add("files", json::Number(std::int64_t(list.size())));
        context.document->add("bytes", json::Number(listed.bytes));
    } else if (null) {
        list.forEach([&](const std::string& e) { std::cout << printable(std::cout, output.shown(e)) << '\0'; });
    } else {
        list.forEach([&](const std::string& e) { say(std::cout, output.shown(e)); });
    }
    if (totals && !output.json) {
        const ListTotals t = TotalsOf(list);
        std::cout << t.files << ", " << t.bytes << (null ? '\0' : '\n');
    }
    std::cout << std::flush;
    // The hint costs a scan of the whole project: worth it for a person, not for a script.
    if (::isatty(STDERR_FILENO) == 1) hintComplete(list.items(), path, options);
    return Done;
}

} // namespace cli
