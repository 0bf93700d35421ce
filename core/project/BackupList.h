// The backup list: file paths kept in the list box's own order (bytes with
// A-Z folded to a-z, ties in byte order), duplicates allowed. Adding, removing
// and indexing cost O(log n), so lists of tens of thousands stay fast.
#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <string>
#include <string_view>
#include <vector>

class SortedStringList {
public:
    void add(std::string_view item);
    // The index a new item would get.
    std::size_t placeFor(std::string_view item) const;
    void removeAt(std::size_t index);
    void clear();
    std::size_t size() const { return tree_.size(); }
    bool empty() const { return tree_.empty(); }
    const std::string& at(std::size_t index) const;
    std::vector<std::string> items() const;
    // Each item in order, without an index's O(log n) per item.
    template <typename Visit>
    void forEach(const Visit& visit) const
    {
        for (const Key& k : tree_) visit(k.text);
    }
    // Removes every item for which `remove` is true, in one pass.
    template <typename Remove>
    void removeIf(const Remove& remove)
    {
        for (auto it = tree_.begin(); it != tree_.end();) {
            if (remove(it->text)) it = tree_.erase(it);
            else ++it;
        }
    }

private:
    struct Key {
        std::string text;
        std::uint64_t seq;   // keeps equal texts apart, in order of adding
    };
    struct Less {
        bool operator()(const Key& a, const Key& b) const;
    };
    using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, Less, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    Tree tree_;
    std::uint64_t nextSeq_ = 0;
};
