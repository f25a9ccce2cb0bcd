#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "foundation/gt/Iterator.h"

namespace GT {

// Weak references to listeners, highest priority first and in order of
// addition among equal priorities. The set never keeps an object alive;
// objects that have gone are skipped and dropped on the next Add.
// The set takes no lock: an owner that adds on one thread while another
// walks it must guard it.
template <class T>
class CSafeReferenceSet {
public:
    using CReference = boost::weak_ptr<T>;

    // An object already in the set, or one that has gone, is not added again.
    void Add(const CReference& reference, int priority) {
        const boost::shared_ptr<T> object = reference.lock();
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const CEntry& entry) { return entry.reference.expired(); }),
                        m_entries.end());
        if (!object) {
            return;
        }
        for (const CEntry& entry : m_entries) {
            if (entry.reference.lock() == object) {
                return;
            }
        }
        auto position = std::find_if(m_entries.begin(), m_entries.end(),
                                     [priority](const CEntry& entry) { return entry.priority < priority; });
        m_entries.insert(position, CEntry{reference, priority});
    }

    bool HasLiveEntries() const {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [](const CEntry& entry) { return !entry.reference.expired(); });
    }

    // Walks the objects alive when it reaches them. It works on a copy of the
    // set, so adding during a walk does not disturb it.
    std::unique_ptr<IIterator<boost::shared_ptr<T>>> CreateIterator() const {
        return std::make_unique<CIterator>(m_entries);
    }

private:
    struct CEntry {
        CReference reference;
        int priority;
    };

    class CIterator : public IIterator<boost::shared_ptr<T>> {
    public:
        explicit CIterator(std::vector<CEntry> entries) : m_entries(std::move(entries)) {}

        // Locks the next live object ahead, so that it cannot go between
        // HasNext and Next.
        bool HasNext() const override {
            while (!m_next && m_index < m_entries.size()) {
                m_next = m_entries[m_index++].reference.lock();
            }
            return static_cast<bool>(m_next);
        }

        boost::shared_ptr<T> Next() override {
            HasNext();
            return std::exchange(m_next, nullptr);
        }

    private:
        std::vector<CEntry> m_entries;
        mutable std::size_t m_index = 0;
        mutable boost::shared_ptr<T> m_next;
    };

    std::vector<CEntry> m_entries;
};

}  // namespace GT
