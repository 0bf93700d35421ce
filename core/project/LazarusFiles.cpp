#include "core/project/LazarusFiles.h"

#include "core/project/XmlElements.h"
#include "platform/dos/dos.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// The elements the reader tells apart; a file holds thousands of others,
// which are not worth a copy of their names.
enum class Tag {
    Other, OtherUnitFiles, IncludeFiles, UnitOutputDirectory, General, MainUnit, Units, Files, Filename,
    IsPartOfProject, RequiredPackages, RequiredPkgs, PackageName, DefaultFilename, DependencyType, MacroValues,
    BuildModes, BuildMacros, Identifier, Values,
};

Tag tagOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, Tag> kTags[] = {
        {"OtherUnitFiles", Tag::OtherUnitFiles},
        {"IncludeFiles", Tag::IncludeFiles},
        {"UnitOutputDirectory", Tag::UnitOutputDirectory},
        {"General", Tag::General},
        {"MainUnit", Tag::MainUnit},
        {"Units", Tag::Units},
        {"Files", Tag::Files},
        {"Filename", Tag::Filename},
        {"IsPartOfProject", Tag::IsPartOfProject},
        {"RequiredPackages", Tag::RequiredPackages},
        {"RequiredPkgs", Tag::RequiredPkgs},
        {"PackageName", Tag::PackageName},
        {"DefaultFilename", Tag::DefaultFilename},
        {"DependencyType", Tag::DependencyType},
        {"MacroValues", Tag::MacroValues},
        {"BuildModes", Tag::BuildModes},
        {"BuildMacros", Tag::BuildMacros},
        {"Identifier", Tag::Identifier},
        {"Values", Tag::Values},
    };
    for (const auto& [text, tag] : kTags)
        if (name == text) return tag;
    return Tag::Other;
}

// The items of a list element (Units, Files, RequiredPkgs, ...) are its
// children, whatever their names: Unit0, Unit1 or Unit; Item1, Item2.
class Reader {
public:
    explicit Reader(std::string_view bytes) : xml_(bytes) {}

    LazarusFile read()
    {
        for (XmlElements::Event e = xml_.next(); e != XmlElements::Done; e = xml_.next()) {
            if (e == XmlElements::Start) {
                stack_.push_back(tagOf(xml_.name()));
                start();
            } else if (!stack_.empty()) {
                end(false);
                stack_.pop_back();
            }
        }
        end(true);   // a file cut off inside an item
        return std::move(file_);
    }

private:
    std::size_t depth() const { return stack_.size(); }
    // The element `up` levels above the current one, or nothing.
    bool above(std::size_t up, Tag tag) const { return depth() > up && stack_[depth() - 1 - up] == tag; }
    std::string attribute(const char* name) const { return xml_.attribute(name); }
    std::string value() const { return attribute("Value"); }
    std::size_t line() const { return xml_.line(); }

    void start()
    {
        const Tag tag = stack_.back();
        if (tag == Tag::OtherUnitFiles) file_.unitPaths.push_back({value(), line()});
        else if (tag == Tag::IncludeFiles) file_.includePaths.push_back({value(), line()});
        else if (tag == Tag::UnitOutputDirectory) file_.outputDirectories.push_back({value(), line()});
        else if (tag == Tag::MainUnit && above(1, Tag::General))
            file_.mainUnit = std::size_t(std::strtoul(value().c_str(), nullptr, 10));

        if (!unitsDepth_ && (tag == Tag::Units || tag == Tag::Files)) {
            unitsDepth_ = depth();
            part_ = tag == Tag::Files;
        } else if (unitsDepth_ && depth() == *unitsDepth_ + 1) {
            unit_ = LazarusUnit{{}, part_, line()};
        } else if (unit_ && depth() == *unitsDepth_ + 2) {
            if (tag == Tag::Filename) unit_->file = value();
            if (tag == Tag::IsPartOfProject) unit_->part = dos::equalsNoCase(value(), "True");
        }

        if (tag == Tag::RequiredPackages || tag == Tag::RequiredPkgs) {
            requiredDepth_ = depth();
        } else if (requiredDepth_ && depth() == *requiredDepth_ + 1) {
            dependency_ = LazarusDependency{{}, {}, false, line()};
        } else if (dependency_ && depth() == *requiredDepth_ + 2) {
            if (tag == Tag::PackageName) dependency_->name = value();
            if (tag == Tag::DefaultFilename) dependency_->defaultFile = value();
            if (tag == Tag::DependencyType) dependency_->fpmake = dos::equalsNoCase(value(), "FPMake");
        }

        if (above(1, Tag::MacroValues)) file_.macroValues.push_back({attribute("Name"), value()});
        if (above(1, Tag::BuildModes) && xml_.hasAttribute("Name"))
            file_.buildModes.push_back(attribute("Name"));
        // A package's build macro: its Identifier, then its Values' items.
        if (above(1, Tag::BuildMacros)) macro_.clear();
        if (above(2, Tag::BuildMacros) && tag == Tag::Identifier) macro_ = value();
        if (above(3, Tag::BuildMacros) && above(1, Tag::Values) && !macro_.empty())
            file_.macroValues.push_back({macro_, value()});
    }

    // `cutOff`: the file ended inside elements.
    void end(bool cutOff)
    {
        if (unit_ && (depth() == *unitsDepth_ + 1 || cutOff)) {
            if (!unit_->file.empty()) file_.units.push_back(std::move(*unit_));
            unit_.reset();
        }
        if (unitsDepth_ && depth() == *unitsDepth_) unitsDepth_.reset();
        if (dependency_ && (depth() == *requiredDepth_ + 1 || cutOff)) {
            if (!dependency_->name.empty()) file_.required.push_back(std::move(*dependency_));
            dependency_.reset();
        }
        if (requiredDepth_ && depth() == *requiredDepth_) requiredDepth_.reset();
    }

    XmlElements xml_;
    std::vector<Tag> stack_;
    LazarusFile file_;
    std::optional<std::size_t> unitsDepth_, requiredDepth_;
    bool part_ = false;
    std::optional<LazarusUnit> unit_;
    std::optional<LazarusDependency> dependency_;
    std::string macro_;
};

} // namespace

LazarusFile ReadLazarusFile(std::string_view bytes)
{
    return Reader(bytes).read();
}
