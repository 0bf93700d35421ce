// The text lines of a PDF file as poppler's pdftotext reads them back: page,
// left and top of each line in points, and its words joined by one blank.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

struct PdfLine {
    int page = 0;   // from 1
    double x = 0, y = 0;
    std::string text;
};

// Words on one page whose tops agree within a hundredth of a point form one line.
inline std::vector<PdfLine> PdfLines(const std::string& pdf)
{
    std::string xml;
    if (FILE* p = ::popen(("pdftotext -bbox '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) xml.append(buf, n);
        ::pclose(p);
    }
    struct Word {
        int page;
        double x, y;
        std::string text;
    };
    std::vector<Word> words;
    const std::regex tag(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    int page = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].length() == 0) ++page;
        else words.push_back({page, std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    }
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        if (a.page != b.page) return a.page < b.page;
        if (std::abs(a.y - b.y) >= 0.01) return a.y < b.y;
        return a.x < b.x;
    });
    std::vector<PdfLine> lines;
    for (const Word& w : words) {
        std::string text;
        for (std::size_t i = 0; i < w.text.size(); ++i) {
            bool decoded = false;
            for (auto [entity, c] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}})
                if (w.text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    text += c;
                    i += std::char_traits<char>::length(entity) - 1;
                    decoded = true;
                    break;
                }
            if (!decoded) text += w.text[i];
        }
        if (!lines.empty() && lines.back().page == w.page && std::abs(lines.back().y - w.y) < 0.01)
            lines.back().text += " " + text;
        else
            lines.push_back({w.page, w.x, w.y, text});
    }
    return lines;
}

// The number of pages pdftotext found.
inline int PdfPages(const std::vector<PdfLine>& lines)
{
    return lines.empty() ? 0 : lines.back().page;
}

// A text with every run of blanks made one blank, as PdfLines gives it.
inline std::string OneBlank(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}
