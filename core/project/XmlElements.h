// The elements of an XML file whose content lies in attributes, as Lazarus
// writes its project, package and configuration files, read in one pass
// over the bytes: Qt's reader costs a hundred times more a token, and a
// package or project may hold thousands of items. Text between elements,
// comments, declarations and CDATA sections are passed over; a file that
// breaks off gives the elements up to the break.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class XmlElements {
public:
    explicit XmlElements(std::string_view bytes) : bytes_(bytes) {}

    enum Event { Start, End, Done };
    // The next element start or end; "<a/>" gives a Start, then an End.
    Event next();
    // The name of the element just started or ended.
    std::string_view name() const { return name_; }
    // The line, counting from 1, where the element just started begins.
    std::size_t line() const { return line_; }
    // An attribute of the element just started, its entities decoded;
    // empty when it has none of that name.
    std::string attribute(std::string_view name) const;
    bool hasAttribute(std::string_view name) const;

private:
    bool skipPast(std::string_view end);
    void countLines(std::size_t to);

    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t counted_ = 0, line_ = 1;   // lines counted up to this offset
    std::string_view name_;
    std::vector<std::pair<std::string_view, std::string_view>> attributes_;   // as written
    bool endPending_ = false;
};
