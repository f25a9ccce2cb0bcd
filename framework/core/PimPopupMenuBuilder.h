#pragma once

#include "framework/core/PimPopupMenu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPimStringTable;

// Builds a menu tree from a list of keys in one pass: a chain of item
// creators, one per menu level (leaves first), decides for each key whether it
// opens a new item at its level. A new item goes under the current item of the
// next outer level, so leaves land in the most recent division.
template <class Key>
class CPimPopupMenuBuilder {
public:
    class IItemCreator {
    public:
        class IPrinter {
        public:
            virtual ~IPrinter() = default;
            virtual std::string Print(const Key& key) = 0;
        };

        // What a creator gives for a key: a new item (`created`), an existing
        // one that becomes current again (`item` only), or nothing.
        struct SResult {
            std::unique_ptr<CPimPopupMenuItem> created;
            CPimPopupMenuItem* item = nullptr;
        };

        virtual ~IItemCreator() = default;
        virtual SResult Create(const Key& key) = 0;
    };

    // The creators are not owned; the innermost level (the leaves) comes first.
    explicit CPimPopupMenuBuilder(std::vector<IItemCreator*> creators)
        : m_creators(std::move(creators)), m_current(m_creators.size(), nullptr) {}

    template <class Keys>
    void Build(CPimPopupMenuItem& root, const Keys& keys) {
        for (const Key& key : keys) {
            for (std::size_t level = m_creators.size(); level-- > 0;) {
                typename IItemCreator::SResult result = m_creators[level]->Create(key);
                if (result.created) {
                    result.item = result.created.get();
                    CPimPopupMenuItem* parent =
                        level + 1 < m_creators.size() && m_current[level + 1] ? m_current[level + 1] : &root;
                    parent->GetChildren().push_back(std::move(result.created));
                }
                if (result.item) {
                    m_current[level] = result.item;
                }
            }
        }
    }

private:
    std::vector<IItemCreator*> m_creators;
    std::vector<CPimPopupMenuItem*> m_current;
};

// Menus over the indexes of a list: leaves for every index, grouped into divisions.
class CPimStringTablePopupMenuUtility {
public:
    using CBuilder = CPimPopupMenuBuilder<std::int32_t>;
    using IItemCreator = CBuilder::IItemCreator;
    using IPrinter = IItemCreator::IPrinter;

    // The entry of a string table at the key ("" outside the table).
    class CElementItemPrinter : public IPrinter {
    public:
        explicit CElementItemPrinter(const CPimStringTable& table) : m_table(table) {}
        std::string Print(const std::int32_t& key) override;

    private:
        const CPimStringTable& m_table;
    };

    // A division's label: the table's entry followed by "...", or without a
    // table key + offset right-aligned in the field width followed by "...".
    class CDivisionItemPrinter : public IPrinter {
    public:
        explicit CDivisionItemPrinter(const CPimStringTable& table) : m_table(&table) {}
        CDivisionItemPrinter(std::int32_t width, std::int32_t offset) : m_width(width), m_offset(offset) {}
        std::string Print(const std::int32_t& key) override;

    private:
        const CPimStringTable* m_table = nullptr;
        std::int32_t m_width = 0;
        std::int32_t m_offset = 0;
    };

    // A new enabled leaf for every key.
    class CElementItemCreator : public IItemCreator {
    public:
        explicit CElementItemCreator(std::unique_ptr<IPrinter> printer) : m_printer(std::move(printer)) {}
        SResult Create(const std::int32_t& key) override;

    private:
        std::unique_ptr<IPrinter> m_printer;
    };

    // A new division item at each division start of `count` keys split into
    // divisions of at most `size` (evened out: 100 by 32 gives 4 of 25).
    class CDivisionItemCreator : public IItemCreator {
    public:
        CDivisionItemCreator(std::unique_ptr<IPrinter> printer, std::int32_t count, std::int32_t size);
        SResult Create(const std::int32_t& key) override;
        const std::vector<std::int32_t>& GetStarts() const { return m_starts; }

    private:
        std::unique_ptr<IPrinter> m_printer;
        std::vector<std::int32_t> m_starts;
    };
};
