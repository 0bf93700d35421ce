// Files for the benchmarks that read like Delphi source: words from a small
// vocabulary, lines of varying length, so that they deflate as source does.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

inline void writeSourceText(const std::filesystem::path& path, std::size_t size, std::mt19937& rng)
{
    static const char* words[] = {"begin", "end;", "procedure", "TForm1.", "Button1Click(Sender:", "TObject);",
                                  "var", "i:", "Integer;", "if", "then", "else", "ShowMessage('Done');", ":=",
                                  "for", "to", "do", "Caption", "Label1.", "inherited;", "{", "}", "//", "x", "0;"};
    std::string text;
    text.reserve(size + 64);
    while (text.size() < size) {
        const int n = 1 + int(rng() % 9);
        text.append(rng() % 4, ' ');
        for (int i = 0; i < n; ++i) {
            text += words[rng() % (sizeof words / sizeof *words)];
            text += ' ';
        }
        text += "\r\n";
    }
    text.resize(size);
    std::ofstream(path, std::ios::binary) << text;
}
