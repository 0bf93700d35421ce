#include "core/project/BackupList.h"

#include "platform/dos/dos.h"

bool SortedStringList::Less::operator()(const Key& a, const Key& b) const
{
    const int c = dos::compareNoCase(a.text, b.text);
    if (c != 0) return c < 0;
    return a.seq < b.seq;
}

std::size_t SortedStringList::placeFor(std::string_view item) const
{
    return tree_.order_of_key(Key{std::string(item), nextSeq_});
}

void SortedStringList::add(std::string_view item)
{
    tree_.insert(Key{std::string(item), nextSeq_++});
}

void SortedStringList::removeAt(std::size_t index)
{
    tree_.erase(tree_.find_by_order(index));
}

void SortedStringList::clear()
{
    tree_.clear();
    nextSeq_ = 0;
}

const std::string& SortedStringList::at(std::size_t index) const
{
    return tree_.find_by_order(index)->text;
}

std::vector<std::string> SortedStringList::items() const
{
    std::vector<std::string> out;
    out.reserve(tree_.size());
    for (const Key& k : tree_) out.push_back(k.text);
    return out;
}
