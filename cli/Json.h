// JSON text for --json: strings, numbers and the objects and arrays made of
// them, written as they are built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cli::json {

// The length of the UTF-8 sequence that starts `text` (a character no
// longer than it must be, no surrogate), 0 when none does.
std::size_t utf8Length(std::string_view text);

// `text` as a JSON string, every control character escaped (C1 too, so
// that a name cannot drive a terminal). Bytes that are not UTF-8 (a host name may hold
// any) are written as \udcXX, the lone low surrogate that stands for byte
// XX where names are read as UTF-8 with escapes (Python's surrogateescape),
// so that the name can be had back byte for byte.
std::string String(std::string_view text);
std::string Number(std::int64_t n);
std::string Boolean(bool b);
inline const char* const Null = "null";

// {"key": value, ...}: each value given as JSON text.
class Object {
public:
    Object& add(std::string_view key, const std::string& value);
    Object& text(std::string_view key, std::string_view value) { return add(key, String(value)); }
    std::string str() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

// [value, ...]: each value given as JSON text.
class Array {
public:
    Array& add(const std::string& value);
    std::string str() const { return "[" + body_ + "]"; }

private:
    std::string body_;
};

} // namespace cli::json
