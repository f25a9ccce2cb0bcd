/*
 * Supplies the labels and items for menus over list indexes. For each key the builder asks the
 * division creator before the element creator, so a key that starts a division opens its submenu
 * and then lands in it as the first leaf.
 */
#include "framework/core/PimPopupMenuBuilder.h"

#include "framework/values/PimTable.h"

#include <algorithm>
#include <cstdio>

using Utility = CPimStringTablePopupMenuUtility;

std::string Utility::CElementItemPrinter::Print(const std::int32_t& key) {
    // An empty text turns the leaf into a separator, which still takes a leaf number.
    if (key < 0 || static_cast<std::size_t>(key) >= m_table.GetCount()) {
        return {};
    }
    return m_table.GetAt(static_cast<std::size_t>(key));
}

std::string Utility::CDivisionItemPrinter::Print(const std::int32_t& key) {
    if (m_table) {
        const bool inside = key >= 0 && static_cast<std::size_t>(key) < m_table->GetCount();
        return (inside ? m_table->GetAt(static_cast<std::size_t>(key)) : std::string()) + "...";
    }
    char number[32];
    const long long shown = static_cast<long long>(key) + m_offset;
    // Width 3 and offset 1 print key 24 as " 25...". The clamp keeps the field inside `number`.
    std::snprintf(number, sizeof number, "%*lld", static_cast<int>(std::clamp(m_width, 0, 20)), shown);
    return std::string(number) + "...";
}

Utility::IItemCreator::SResult Utility::CElementItemCreator::Create(const std::int32_t& key) {
    SResult result;
    result.created = std::make_unique<CPimPopupMenuItem>(m_printer->Print(key));
    return result;
}

Utility::CDivisionItemCreator::CDivisionItemCreator(std::unique_ptr<IPrinter> printer, std::int32_t count,
                                                    std::int32_t size)
    : m_printer(std::move(printer)) {
    if (count <= 0 || size <= 0) {
        return;
    }
    // 9 keys by 4 need 3 divisions, so the size becomes 3 and the starts 0, 3, 6. Rounding up
    // never exceeds the requested size.
    if (count % size != 0) {
        const std::int32_t divisions = count / size + 1;
        size = count / divisions + (count % divisions != 0 ? 1 : 0);
    }
    for (std::int32_t start = 0; start < count; start += size) {
        m_starts.push_back(start);
        // Leaving here keeps `start += size` from overflowing near the largest count.
        if (count - start <= size) {
            break;
        }
    }
}

Utility::IItemCreator::SResult Utility::CDivisionItemCreator::Create(const std::int32_t& key) {
    SResult result;
    // The search relies on the starts being ascending. For other keys the empty result keeps the
    // current division.
    if (std::binary_search(m_starts.begin(), m_starts.end(), key)) {
        result.created = std::make_unique<CPimPopupMenuItem>(m_printer->Print(key));
    }
    return result;
}
