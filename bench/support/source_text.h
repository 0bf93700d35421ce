// Files for the benchmarks that read like Delphi source: a unit with its uses
// clauses, then routines with declarations, statements, calls, numbers,
// strings and comments, named from a vocabulary of a few hundred words with
// each file's own names recurring as a real unit's do, so that they deflate
// as source does (about 4:1 at zip -6), not as a few repeated words would.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace source_text {

inline const std::vector<std::string>& nameParts()
{
    static const std::vector<std::string> parts = {
        "Account", "Action", "Active", "Address", "Align", "Amount", "Anchor", "App", "Archive", "Area", "Array",
        "Attribute", "Back", "Balance", "Bank", "Batch", "Bitmap", "Block", "Body", "Border", "Bottom", "Bound",
        "Buffer", "Button", "Cache", "Calc", "Caption", "Category", "Cell", "Change", "Channel", "Char", "Check",
        "Child", "Class", "Clear", "Client", "Close", "Code", "Color", "Column", "Command", "Config", "Connection",
        "Contact", "Content", "Control", "Count", "Country", "Create", "Cursor", "Customer", "Data", "Date", "Day",
        "Default", "Delete", "Delivery", "Dialog", "Discount", "Document", "Down", "Draw", "Edit", "Enabled",
        "Entry", "Error", "Event", "Export", "Field", "File", "Filter", "Find", "First", "Flag", "Focus", "Font",
        "Form", "Format", "Frame", "Grid", "Group", "Handle", "Header", "Height", "Hint", "History", "Icon", "Image",
        "Import", "Index", "Info", "Init", "Input", "Insert", "Invoice", "Item", "Key", "Kind", "Label", "Last",
        "Layout", "Left", "Length", "Level", "Line", "Link", "List", "Load", "Lock", "Log", "Main", "Manager", "Map",
        "Margin", "Mask", "Master", "Max", "Menu", "Message", "Min", "Mode", "Module", "Month", "Mouse", "Name",
        "Next", "Node", "Note", "Number", "Object", "Offset", "Open", "Option", "Order", "Owner", "Page", "Panel",
        "Param", "Parent", "Path", "Payment", "Pen", "Period", "Point", "Popup", "Position", "Price", "Print",
        "Product", "Progress", "Property", "Query", "Queue", "Range", "Rate", "Read", "Record", "Rect", "Refresh",
        "Report", "Request", "Reset", "Result", "Right", "Row", "Rule", "Save", "Scale", "Screen", "Scroll",
        "Search", "Select", "Send", "Server", "Session", "Setting", "Shape", "Sheet", "Show", "Size", "Sort",
        "Source", "State", "Status", "Stock", "Store", "Stream", "String", "Style", "Supplier", "Sum", "Tab",
        "Table", "Tax", "Template", "Text", "Thread", "Time", "Timer", "Title", "Tool", "Top", "Total", "Track",
        "Tree", "Type", "Unit", "Update", "User", "Valid", "Value", "View", "Visible", "Warning", "Width", "Window",
        "Write", "Year", "Zone"};
    return parts;
}

inline const std::vector<std::string>& commentWords()
{
    static const std::vector<std::string> words = {
        "the", "a", "of", "to", "is", "and", "in", "it", "for", "not", "when", "if", "this", "that", "be", "on",
        "as", "with", "are", "by", "we", "from", "or", "at", "no", "so", "only", "all", "its", "has", "one", "each",
        "list", "file", "files", "form", "record", "records", "field", "value", "values", "user", "customer", "order",
        "orders", "invoice", "total", "totals", "grid", "row", "rows", "column", "date", "dates", "report", "print",
        "save", "saved", "load", "loaded", "open", "close", "closed", "empty", "first", "last", "next", "new", "old",
        "change", "changed", "check", "checks", "before", "after", "again", "still", "already", "never", "always",
        "keep", "keeps", "must", "may", "can", "cannot", "does", "done", "called", "caller", "owner", "free", "freed",
        "create", "created", "returns", "result", "error", "errors", "raise", "raised", "handle", "handled", "here",
        "there", "later", "until", "while", "because", "otherwise", "else", "then", "also", "see", "below", "above",
        "set", "clear", "cleared", "count", "index", "range", "out", "into", "over", "under", "between", "per",
        "once", "twice", "rounding", "cents", "tax", "rate", "stock", "price", "amount", "balance", "database",
        "query", "table", "server", "client", "session", "cache", "lock", "thread", "timer", "screen", "window",
        "dialog", "button", "menu", "caption", "font", "colour", "width", "height", "left", "top", "page", "pages",
        "TODO:", "NB:", "workaround", "Delphi", "VCL", "D5", "bug", "slow", "fast", "old", "version", "compatible"};
    return words;
}

inline const std::vector<std::string>& libraryUnits()
{
    static const std::vector<std::string> units = {"Windows", "Messages", "SysUtils", "Classes", "Graphics",
                                                   "Controls", "Forms", "Dialogs", "StdCtrls", "ExtCtrls",
                                                   "ComCtrls", "Menus", "Grids", "DB", "DBTables", "DBGrids",
                                                   "Buttons", "Math", "StrUtils", "Variants", "ActnList", "ImgList"};
    return units;
}

// Writes the text of one unit; the generator's state lives for one file.
class UnitWriter {
public:
    UnitWriter(std::mt19937& rng) : rng_(rng)
    {
        for (int i = 0; i < 6; ++i) types_.push_back("T" + name(1 + pick(2)));
        for (int i = 0; i < 14; ++i) fields_.push_back(name(1 + pick(2)));
        for (int i = 0; i < 10; ++i) routines_.push_back(verb() + name(1 + pick(2)));
        for (int i = 0; i < 6; ++i) locals_.push_back(i < 2 ? std::string(1, "IJ"[i]) : name(1));
    }

    // `uses` names the units the interface's uses clause names after the
    // library's; `size` bytes in all, cut at the end.
    std::string unit(const std::string& unitName, const std::vector<std::string>& uses, std::size_t size)
    {
        line("unit " + unitName + ";");
        line("");
        line("interface");
        line("");
        std::string clause = "uses";
        const std::size_t library = 3 + pick(6);
        for (std::size_t i = 0; i < library; ++i) clause += (i ? ", " : " ") + libraryUnits()[pick(libraryUnits().size())];
        for (const auto& u : uses) clause += ", " + u;
        line(clause + ";");
        line("");
        line("type");
        line("  " + types_[0] + " = class(TForm)");
        for (int i = 0; i < 6; ++i) line("    " + fields_[i] + ": " + types_[pick(types_.size())] + ";");
        for (int i = 0; i < 4; ++i) line("    procedure " + routines_[i] + "(Sender: TObject);");
        line("  end;");
        line("");
        line("implementation");
        line("");
        line("{$H+}");
        line("");
        while (text_.size() < size) routine();
        text_.resize(size);
        return std::move(text_);
    }

private:
    std::size_t pick(std::size_t n) { return rng_() % n; }
    bool chance(int percent) { return int(rng_() % 100) < percent; }

    std::string name(std::size_t parts)
    {
        std::string s;
        for (std::size_t i = 0; i < parts; ++i) s += nameParts()[pick(nameParts().size())];
        return s;
    }
    std::string verb()
    {
        static const char* verbs[] = {"Get", "Set", "Update", "Load", "Save", "Check", "Calc", "Show", "Do", "Find", "Add"};
        return verbs[pick(std::size(verbs))];
    }
    // Mostly the unit's own names, as a unit mostly speaks of itself.
    std::string value()
    {
        switch (pick(8)) {
        case 0: return std::to_string(pick(chance(70) ? 10 : 100000));
        case 1: return "'" + words(1 + pick(4)) + "'";
        case 2: return locals_[pick(locals_.size())];
        case 3: return chance(50) ? "nil" : (chance(50) ? "True" : "False");
        case 4: return fields_[pick(fields_.size())] + "." + nameParts()[pick(nameParts().size())];
        default: return "F" + fields_[pick(fields_.size())];
        }
    }
    std::string expression()
    {
        static const char* ops[] = {" + ", " - ", " * ", " div ", " and ", " or ", " = ", " <> ", " < ", " >= "};
        std::string e = value();
        if (chance(40)) e += ops[pick(std::size(ops))] + value();
        if (chance(15)) e = routines_[pick(routines_.size())] + "(" + e + ")";
        return e;
    }
    std::string words(std::size_t n)
    {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += (i ? " " : "") + commentWords()[pick(commentWords().size())];
        return s;
    }
    void line(const std::string& s) { text_ += s + "\r\n"; }
    void indent(int depth, const std::string& s) { line(std::string(std::size_t(depth) * 2, ' ') + s); }

    void statement(int depth)
    {
        const std::string target = chance(50) ? "F" + fields_[pick(fields_.size())] : locals_[pick(locals_.size())];
        switch (pick(10)) {
        case 0:
            if (depth < 4) {
                indent(depth, "if " + expression() + " then");
                if (chance(30)) {
                    block(depth, true);
                    indent(depth, "else");
                    statement(depth + 1);
                } else {
                    block(depth);
                }
                return;
            }
            [[fallthrough]];
        case 1:
            if (depth < 4) {
                indent(depth, "for " + locals_[pick(2)] + " := 0 to " + fields_[pick(fields_.size())] + ".Count - 1 do");
                block(depth);
                return;
            }
            [[fallthrough]];
        case 2:
            indent(depth, routines_[pick(routines_.size())] + "(" + expression() + ");");
            return;
        case 3:
            indent(depth, "// " + words(3 + pick(9)));
            return;
        case 4:
            if (depth < 4 && chance(30)) {
                indent(depth, "try");
                statement(depth + 1);
                indent(depth, "finally");
                indent(depth + 1, fields_[pick(fields_.size())] + ".Free;");
                indent(depth, "end;");
                return;
            }
            [[fallthrough]];
        default:
            indent(depth, target + " := " + expression() + ";");
        }
    }
    // Before an else, always begin..end, without its semicolon.
    void block(int depth, bool beforeElse = false)
    {
        if (!beforeElse && chance(50)) {
            statement(depth + 1);
            return;
        }
        indent(depth, "begin");
        for (std::size_t n = 1 + pick(4); n > 0; --n) statement(depth + 1);
        indent(depth, beforeElse ? "end" : "end;");
    }
    void routine()
    {
        if (chance(40)) line("{ " + words(4 + pick(16)) + " }");
        const std::string owner = types_[pick(types_.size())];
        const std::string routineName = routines_[pick(routines_.size())];
        if (chance(30)) {
            line("function " + owner + "." + routineName + "(const A" + nameParts()[pick(nameParts().size())] +
                 ": string; " + "AIndex: Integer): Boolean;");
        } else {
            line("procedure " + owner + "." + routineName + "(Sender: TObject);");
        }
        line("var");
        for (std::size_t n = 1 + pick(3); n > 0; --n)
            indent(1, locals_[pick(locals_.size())] + ": " + (chance(50) ? "Integer;" : types_[pick(types_.size())] + ";"));
        line("begin");
        for (std::size_t n = 2 + pick(8); n > 0; --n) statement(1);
        line("end;");
        line("");
    }

    std::mt19937& rng_;
    std::string text_;
    std::vector<std::string> types_, fields_, routines_, locals_;
};

} // namespace source_text

// A unit named after the file, using `uses` besides the library's.
inline void writeSourceText(const std::filesystem::path& path, std::size_t size, std::mt19937& rng,
                            const std::vector<std::string>& uses = {})
{
    std::ofstream(path, std::ios::binary) << source_text::UnitWriter(rng).unit(path.stem().string(), uses, size);
}

// `files` units UNITn.PAS in C:\NAME (`c` being drive C:), their sizes spread
// evenly on a log scale from `smallest` to `largest`, and a backup set
// C:\NAME.DBB listing them; returns their host paths.
inline std::vector<std::string> makeSourceSet(const std::filesystem::path& c, const std::string& name, int files,
                                              std::size_t smallest, std::size_t largest, std::mt19937& rng)
{
    std::filesystem::create_directories(c / name);
    std::string dbb = "Set\r\nC:\\" + name + ".DPR\r\n01/01/2026 00:00:00\r\n";
    std::uniform_real_distribution<double> spread(0, 1);
    const double range = double(largest) / double(smallest);
    std::vector<std::string> hosts;
    for (int i = 0; i < files; ++i) {
        const std::string file = "UNIT" + std::to_string(i) + ".PAS";
        hosts.push_back((c / name / file).string());
        writeSourceText(hosts.back(), std::size_t(double(smallest) * std::pow(range, spread(rng))), rng);
        dbb += "C:\\" + name + "\\" + file + "\r\n";
    }
    std::ofstream(c / (name + ".DBB"), std::ios::binary) << dbb;
    return hosts;
}
