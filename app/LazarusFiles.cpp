#include "app/LazarusFiles.h"

#include "platform/dos/dos.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <optional>

namespace {

// The items of a list element (Units, Files, RequiredPkgs, ...) are its
// children, whatever their names: Unit0, Unit1 or Unit; Item1, Item2.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : xml_(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())))
    {
    }

    LazarusFile read()
    {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement) {
                stack_.push_back(xml_.name().toString());
                start();
            } else if (token == QXmlStreamReader::EndElement) {
                end();
                stack_.pop_back();
            }
        }
        end();   // a file cut off inside an item
        return std::move(file_);
    }

private:
    std::size_t depth() const { return stack_.size(); }
    // The element `up` levels above the current one, or nothing.
    bool above(std::size_t up, QLatin1String name) const
    {
        return depth() > up && stack_[depth() - 1 - up] == name;
    }
    std::string attribute(const char* name) const
    {
        return xml_.attributes().value(QLatin1String(name)).toString().toStdString();
    }
    std::string value() const { return attribute("Value"); }
    std::size_t line() const { return std::size_t(xml_.lineNumber()); }

    void start()
    {
        const QString& name = stack_.back();
        if (name == QLatin1String("OtherUnitFiles")) file_.unitPaths.push_back({value(), line()});
        else if (name == QLatin1String("IncludeFiles")) file_.includePaths.push_back({value(), line()});
        else if (name == QLatin1String("UnitOutputDirectory")) file_.outputDirectories.push_back({value(), line()});
        else if (name == QLatin1String("MainUnit") && above(1, QLatin1String("General")))
            file_.mainUnit = std::size_t(QString::fromStdString(value()).toUInt());

        if (!unitsDepth_ && (name == QLatin1String("Units") || name == QLatin1String("Files"))) {
            unitsDepth_ = depth();
            part_ = name == QLatin1String("Files");
        } else if (unitsDepth_ && depth() == *unitsDepth_ + 1) {
            unit_ = LazarusUnit{{}, part_, line()};
        } else if (unit_ && depth() == *unitsDepth_ + 2) {
            if (name == QLatin1String("Filename")) unit_->file = value();
            if (name == QLatin1String("IsPartOfProject")) unit_->part = dos::equalsNoCase(value(), "True");
        }

        if (name == QLatin1String("RequiredPackages") || name == QLatin1String("RequiredPkgs")) {
            requiredDepth_ = depth();
        } else if (requiredDepth_ && depth() == *requiredDepth_ + 1) {
            dependency_ = LazarusDependency{{}, {}, false, line()};
        } else if (dependency_ && depth() == *requiredDepth_ + 2) {
            if (name == QLatin1String("PackageName")) dependency_->name = value();
            if (name == QLatin1String("DefaultFilename")) dependency_->defaultFile = value();
            if (name == QLatin1String("DependencyType")) dependency_->fpmake = dos::equalsNoCase(value(), "FPMake");
        }

        if (above(1, QLatin1String("MacroValues"))) file_.macroValues.push_back({attribute("Name"), value()});
        if (above(1, QLatin1String("BuildModes")) && xml_.attributes().hasAttribute(QLatin1String("Name")))
            file_.buildModes.push_back(attribute("Name"));
        // A package's build macro: its Identifier, then its Values' items.
        if (above(1, QLatin1String("BuildMacros"))) macro_.clear();
        if (above(2, QLatin1String("BuildMacros")) && name == QLatin1String("Identifier")) macro_ = value();
        if (above(3, QLatin1String("BuildMacros")) && above(1, QLatin1String("Values")) && !macro_.empty())
            file_.macroValues.push_back({macro_, value()});
    }

    void end()
    {
        if (unit_ && (depth() == *unitsDepth_ + 1 || xml_.atEnd())) {
            if (!unit_->file.empty()) file_.units.push_back(std::move(*unit_));
            unit_.reset();
        }
        if (unitsDepth_ && depth() == *unitsDepth_) unitsDepth_.reset();
        if (dependency_ && (depth() == *requiredDepth_ + 1 || xml_.atEnd())) {
            if (!dependency_->name.empty()) file_.required.push_back(std::move(*dependency_));
            dependency_.reset();
        }
        if (requiredDepth_ && depth() == *requiredDepth_) requiredDepth_.reset();
    }

    QXmlStreamReader xml_;
    std::vector<QString> stack_;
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
