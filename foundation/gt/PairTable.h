#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace GT {

// A two-way map between numbers and names, kept in insertion order and ended
// by a sentinel entry. Lookups that find nothing answer the sentinel, so a
// caller never has to test for "not found" separately.
template <class First, class Second>
class CPairTable {
public:
    using CEntry = std::pair<First, Second>;

    CPairTable(const CEntry* entries, std::size_t count, const CEntry& sentinel) {
        Fill(entries, entries + count, sentinel);
    }

    CPairTable(const std::vector<CEntry>& entries, const CEntry& sentinel) {
        Fill(entries.begin(), entries.end(), sentinel);
    }

    virtual ~CPairTable() = default;

    virtual void Assign(const std::vector<CEntry>& entries, const CEntry& sentinel) {
        Fill(entries.begin(), entries.end(), sentinel);
    }

    // Number of entries, the sentinel included.
    std::size_t GetCount() const { return m_entries.size(); }

    const CEntry& GetEntry(std::size_t index) const { return m_entries[index]; }

    std::size_t IndexOfFirst(const First& first) const {
        return IndexOf([&](const CEntry& entry) { return entry.first == first; });
    }

    std::size_t IndexOfSecond(const Second& second) const {
        return IndexOf([&](const CEntry& entry) { return entry.second == second; });
    }

    const Second& GetSecond(const First& first) const { return m_entries[IndexOfFirst(first)].second; }

    const First& GetFirst(const Second& second) const { return m_entries[IndexOfSecond(second)].first; }

private:
    template <class Iterator>
    void Fill(Iterator begin, Iterator end, const CEntry& sentinel) {
        std::vector<CEntry> entries(begin, end);
        entries.push_back(sentinel);
        m_entries.swap(entries);
    }

    // Index of the first real entry that matches, else the sentinel's index.
    template <class Match>
    std::size_t IndexOf(Match match) const {
        const std::size_t count = m_entries.size();
        if (count < 2) {
            return 0;
        }
        for (std::size_t index = 0; index + 1 < count; ++index) {
            if (match(m_entries[index])) {
                return index;
            }
        }
        return count - 1;
    }

    std::vector<CEntry> m_entries;
};

}  // namespace GT
