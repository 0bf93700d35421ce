// pelbury list PROJECT: the list New Backup would show, in the list box's order.
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "core/helpers/bounded.h"
#include "core/project/SourceRecognition.h"
#include "platform/dos/dos.h"

#include <iostream>

namespace cli {
namespace {

// A mask is an extension with its dot: "dfm" stands for ".dfm".
std::string maskArgument(const std::string& given)
{
    return given.empty() || given.front() == '.' ? given : "." + given;
}

} // namespace

int listCommand(const std::vector<std::string>& args, const CommandContext&)
{
    std::optional<std::string> project;
    ListToggles toggles;
    std::optional<std::vector<std::string>> masks;
    bool totals = false;
    OptionTable table("list");
    table.source(project, "list takes one project file")
        .values(
            "--mask",
            [&](const std::string& given) {
                const std::string mask = maskArgument(given);
                if (mask.size() > ShortString<4>::capacity)
                    throw UsageError("the mask '" + mask + "' is longer than 4 characters");
                if (!masks) masks.emplace();
                masks->push_back(mask);
                if (masks->size() > 5) throw UsageError("at most five masks can be given");
            },
            "--mask needs a mask, such as .dfm")
        .flag("--totals", totals);
    toggles.declare(table);
    table.parse(args);
    if (!project) throw UsageError("list needs a project file (.DPR)");

    ListOptions options = toggles.options();
    if (masks) {
        options.masks = {};
        for (std::size_t i = 0; i < masks->size(); ++i) options.masks[i] = (*masks)[i];
    }

    const std::string typedPath = dos::fromArgument(*project);
    RequireMappedDrive(typedPath);
    const std::string path = ProjectFileOf(typedPath);
    SortedStringList list;
    const ListTarget target{
        {[&](const std::string& entry) { list.add(entry); }, warnMissing},
        [&](const ExclusionMasks& m) { RemoveExcluded(list, m); },
    };
    ReadSource(*project, path, [&] {
        RequireProject(path);
        BuildProjectList(path, path, options, target);
    });

    for (std::size_t i = 0; i < list.size(); ++i) say(std::cout, list.at(i));
    if (totals) {
        const ListTotals t = TotalsOf(list);
        std::cout << t.files << ", " << t.bytes << "\n";
    }
    std::cout << std::flush;
    hintComplete(list.items(), path, options);
    return Done;
}

} // namespace cli
