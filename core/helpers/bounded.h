// Bounded texts: every text value has a capacity; a longer text keeps its
// first characters. Declaring the capacity with the value keeps it visible.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline std::string cut(std::string_view s, std::size_t capacity)
{
    return std::string(s.substr(0, capacity));
}

template <std::size_t N>
class ShortString {
public:
    static constexpr std::size_t capacity = N;
    ShortString() = default;
    ShortString(std::string_view s) : s_(cut(s, N)) {}
    ShortString(const char* s) : s_(cut(s, N)) {}
    ShortString& operator=(std::string_view s) { s_ = cut(s, N); return *this; }
    ShortString& operator=(const char* s) { s_ = cut(s, N); return *this; }
    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; }
    bool empty() const { return s_.empty(); }
    std::size_t size() const { return s_.size(); }
    bool operator==(std::string_view o) const { return s_ == o; }
private:
    std::string s_;
};
