/*
 * Answers range, name and iteration queries straight from a string table whose last row is a
 * sentinel and not a value. The table is only pointed to, so it must outlive the description and
 * its iterators.
 */
#include "foundation/gt/Enumeration.h"

namespace GT {

bool CEnumerationDescription::CIterator::HasNext() const {
    // With two real rows and the sentinel the count is 3, so indexes 0 and 1 are handed out.
    return m_index + 1 < m_table->GetCount();
}

int CEnumerationDescription::CIterator::Next() {
    // Past the end the iterator stays on the sentinel instead of reading beyond the table.
    if (!HasNext()) {
        return m_table->GetEntry(m_table->GetCount() - 1).first;
    }
    return m_table->GetEntry(m_index++).first;
}

int CEnumerationDescription::GetMinimum() const {
    return m_table->GetCount() < 2 ? 0 : m_table->GetEntry(0).first;
}

int CEnumerationDescription::GetMaximum() const {
    const std::size_t count = m_table->GetCount();
    // The last real row sits just before the sentinel; fewer than two rows means no real row,
    // hence 0.
    return count < 2 ? 0 : m_table->GetEntry(count - 2).first;
}

std::unique_ptr<IIterator<int>> CEnumerationDescription::CreateIterator() const {
    return std::make_unique<CIterator>(m_table);
}

std::string CEnumerationDescription::GetName(int value) const {
    return m_table->GetSecond(value);
}

}  // namespace GT
