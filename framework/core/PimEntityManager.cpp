/*
 * Converts entity ids to program ids and back through an index that both numberings of an entry
 * share. The manager finds the entry for an id, one mapper turns the id into an index, and the
 * other turns that index into the id wanted. Inserters fill a single entry through its mappers,
 * and iterators walk the ids that match a pattern. Both refer to entries the manager owns, so the
 * entry in use must not be removed while they live.
 */
#include "framework/core/PimEntityManager.h"

#include <limits>

namespace {

// Sums of ids are formed in 64 bits and tested here before they are narrowed, so an overflow is
// detected instead of wrapping.
bool FitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// The index when it lies inside [0, count), else -1.
std::int32_t CoveredIndex(std::int64_t index, std::int32_t count) {
    return index >= 0 && index < count ? static_cast<std::int32_t>(index) : -1;
}

// Only -2 is a wildcard; -1 has to equal the entry's own component.
bool ComponentMatches(std::int32_t pattern, std::int32_t own) { return pattern == PimEntityIds::kAny || pattern == own; }

}  // namespace

// Sequential program ids ---------------------------------------------------------

std::int32_t CPimEntityManager::CSequentialProgramIdMapper::IndexOf(const CPimProgramId& id) const {
    // The number must stay below the group size. With 10 per group, number 12 would otherwise get
    // the index of number 2 in the next group.
    if (!id.IsValid() || id.GetFirst() != m_firstId.GetFirst() || m_numbersPerGroup <= 0 ||
        id.GetNumber() >= m_numbersPerGroup) {
        return -1;
    }
    // With first id (1, 2, 3) and 10 numbers per group, id (1, 4, 5) gives (4 - 2) * 10 - 3 + 5 =
    // 22. Ids before the first give a negative index, which CoveredIndex turns into -1.
    const std::int64_t index = (std::int64_t{id.GetGroup()} - m_firstId.GetGroup()) * m_numbersPerGroup -
                               m_firstId.GetNumber() + id.GetNumber();
    return CoveredIndex(index, m_count);
}

CPimProgramId CPimEntityManager::CSequentialProgramIdMapper::ToProgramId(std::int32_t index) const {
    // A group of no numbers covers nothing (and would divide by zero).
    if (index < 0 || index >= m_count || m_numbersPerGroup <= 0) {
        return CPimProgramId::Invalid();
    }
    // Reverses IndexOf: with first id (1, 2, 3) and 10 per group, index 22 gives k = 25, hence
    // group 2 + 2 = 4 and number 5.
    const std::int64_t k = std::int64_t{index} + m_firstId.GetNumber();
    const std::int64_t group = m_firstId.GetGroup() + k / m_numbersPerGroup;
    const std::int64_t number = k % m_numbersPerGroup;
    if (!FitsInt32(group)) {
        return CPimProgramId::Invalid();
    }
    return CPimProgramId(m_firstId.GetFirst(), static_cast<std::int32_t>(group), static_cast<std::int32_t>(number));
}

// Random program ids -------------------------------------------------------------

void CPimEntityManager::CRandomProgramIdMapper::PushBack(const IObject& object) {
    // The cast filters by kind: an object that is not a program id is dropped silently.
    if (const auto* id = dynamic_cast<const CPimProgramId*>(&object)) {
        m_ids.push_back(*id);
    }
}

std::int32_t CPimEntityManager::CRandomProgramIdMapper::IndexOf(const CPimProgramId& id) const {
    // A linear search in which the first of several equal ids decides. An id stored at or beyond
    // the count is reported as not covered.
    for (std::size_t position = 0; position < m_ids.size(); ++position) {
        if (m_ids[position] == id) {
            return CoveredIndex(static_cast<std::int64_t>(position), m_count);
        }
    }
    return -1;
}

CPimProgramId CPimEntityManager::CRandomProgramIdMapper::ToProgramId(std::int32_t index) const {
    // The count is set independently of the list, so it may exceed the number of ids stored so
    // far; both limits are needed.
    if (index < 0 || index >= m_count || static_cast<std::size_t>(index) >= m_ids.size()) {
        return CPimProgramId::Invalid();
    }
    return m_ids[static_cast<std::size_t>(index)];
}

// Entity ids ---------------------------------------------------------------------

std::int32_t CPimEntityManager::CEntityIdMapper::IndexOf(const CPimEntityId& id) const {
    if (!id.IsValid() || id.GetFirst() != m_firstId.GetFirst() || id.GetSecond() != m_firstId.GetSecond() ||
        id.GetThird() != m_firstId.GetThird()) {
        return -1;
    }
    // With first number 100 and count 5, number 104 gives index 4 and number 105 gives -1.
    return CoveredIndex(std::int64_t{id.GetNumber()} - m_firstId.GetNumber(), m_count);
}

CPimEntityId CPimEntityManager::CEntityIdMapper::ToEntityId(std::int32_t index) const {
    if (index < 0 || index >= m_count) {
        return CPimEntityId::Invalid();
    }
    const std::int64_t number = std::int64_t{m_firstId.GetNumber()} + index;
    if (!FitsInt32(number)) {
        return CPimEntityId::Invalid();
    }
    return CPimEntityId(m_firstId.GetFirst(), m_firstId.GetSecond(), m_firstId.GetThird(),
                        static_cast<std::int32_t>(number));
}

bool CPimEntityManager::CEntityIdMapper::Matches(const CPimEntityId& pattern) const {
    // An entry of no ids matches no pattern, not even one made of wildcards. Iterators therefore
    // never stop on it, and Find reaches it only by its first id.
    if (m_count <= 0) {
        return false;
    }
    if (!ComponentMatches(pattern.GetFirst(), m_firstId.GetFirst()) ||
        !ComponentMatches(pattern.GetSecond(), m_firstId.GetSecond()) ||
        !ComponentMatches(pattern.GetThird(), m_firstId.GetThird())) {
        return false;
    }
    if (pattern.GetNumber() == PimEntityIds::kAny) {
        return true;
    }
    // Held in 64 bits so that first + count - 1 cannot overflow.
    const std::int64_t first = m_firstId.GetNumber();
    return pattern.GetNumber() >= first && pattern.GetNumber() <= first + m_count - 1;
}

// Entries and inserters ----------------------------------------------------------

CPimEntityManager::CEntry::CEntry(std::unique_ptr<IEntityIdMapper> entityIds,
                                  std::unique_ptr<IProgramIdMapper> programIds,
                                  std::unique_ptr<IInformationMapper> information)
    : m_entityIds(std::move(entityIds)), m_programIds(std::move(programIds)), m_information(std::move(information)) {}

// Both mappers get the same count, since an index is only convertible when both cover it. Stored
// descriptions are left alone.
void CPimEntityManager::CEntry::SetCount(std::int32_t count) {
    m_entityIds->SetCount(count);
    m_programIds->SetCount(count);
}

CPimEntityManager::CInserter::CInserter(CEntry& entry, bool clear) : m_entry(entry) {
    if (clear) {
        m_entry.GetEntityIdMapper().Clear();
        m_entry.GetProgramIdMapper().Clear();
        m_entry.GetInformationMapper().Clear();
    }
}

// Compacting waits until the last insertion is done, so the entry must outlive its inserter.
CPimEntityManager::CInserter::~CInserter() {
    m_entry.GetEntityIdMapper().Compact();
    m_entry.GetProgramIdMapper().Compact();
    m_entry.GetInformationMapper().Compact();
}

std::int32_t CPimEntityManager::CInserter::InsertProgram(const CPimProgramId& id, const IInformation& information) {
    IProgramIdMapper& programIds = m_entry.GetProgramIdMapper();
    // Sequential ids are computed, not stored: the id itself determines the index, and only the
    // description is pushed. An id outside the run stores nothing.
    if (dynamic_cast<CSequentialProgramIdMapper*>(&programIds)) {
        const std::int32_t index = programIds.IndexOf(id);
        if (index != -1) {
            m_entry.GetInformationMapper().PushBack(IInformationMapper::CPair(index, information));
        }
        return index;
    }
    if (auto* random = dynamic_cast<CRandomProgramIdMapper*>(&programIds)) {
        // The position is read before the push, because it becomes the new id's index. The
        // description goes in without an index, so ids and descriptions must be pushed in step.
        const auto index = static_cast<std::int32_t>(random->GetStoredCount());
        random->PushBack(id);
        m_entry.GetInformationMapper().PushBack(information);
        return index;
    }
    return 0;
}

std::int32_t CPimEntityManager::CInserter::InsertEntity(const CPimEntityId& id, const IInformation& information) {
    const std::int32_t index = m_entry.IndexOf(id);
    if (index != -1) {
        // The pair only points to the caller's information and lasts for this call. No program id
        // is stored here.
        m_entry.GetInformationMapper().PushBack(IInformationMapper::CPair(index, information));
    }
    return index;
}

// Iteration ----------------------------------------------------------------------

CPimEntityManager::CIterator::CIterator(const CPimEntityManager& manager, const CPimEntityId& pattern)
    : CPimEntityId(pattern), m_manager(&manager), m_entry(manager.m_entries.begin()) {
    // The iterator is itself the pattern, which SkipToMatch compares with the entries. It must run
    // first, as ComputeIndex reads the entry it stops at.
    SkipToMatch();
    ComputeIndex();
}

void CPimEntityManager::CIterator::SkipToMatch() {
    while (!IsEnd() && !m_entry->second->Matches(*this)) {
        ++m_entry;
    }
}

void CPimEntityManager::CIterator::ComputeIndex() {
    if (IsEnd()) {
        m_index = -1;
        return;
    }
    // Index 0 exists here, since a matching entry has a count above zero.
    if (GetNumber() == PimEntityIds::kAny) {
        m_index = 0;
        return;
    }
    // The pattern may hold "any" in its first three components: the matching
    // entry supplies them, so that the concrete number finds its index.
    const CPimEntityId first = m_entry->second->GetFirstId();
    // For pattern (-2, -2, -2, 7) and an entry starting at (1, 0, 0, 5), this looks up (1, 0, 0,
    // 7) and gets index 2. The pattern itself would give -1, being invalid as an id.
    m_index = m_entry->second->IndexOf(CPimEntityId(first.GetFirst(), first.GetSecond(), first.GetThird(), GetNumber()));
}

void CPimEntityManager::CIterator::Next() {
    if (IsEnd()) {
        return;
    }
    // A concrete number ends the walk after one id, even if later entries would match too.
    if (GetNumber() != PimEntityIds::kAny) {
        m_entry = m_manager->m_entries.end();
        m_index = -1;
        return;
    }
    ++m_index;
    // Past the entry's last id, the walk goes on at index 0 of the next matching entry, or ends
    // with index -1.
    if (m_index >= m_entry->second->GetCount()) {
        ++m_entry;
        SkipToMatch();
        ComputeIndex();
    }
}

CPimEntityId CPimEntityManager::CIterator::GetEntityId() const {
    return IsEnd() ? CPimEntityId::Invalid() : m_entry->second->ToEntityId(m_index);
}

CPimProgramId CPimEntityManager::CIterator::GetProgramId() const {
    return IsEnd() ? CPimProgramId::Invalid() : m_entry->second->ToProgramId(m_index);
}

const CPimEntityManager::IInformation* CPimEntityManager::CIterator::GetInformation() const {
    return IsEnd() ? nullptr : m_entry->second->GetInformation(m_index);
}

// The manager --------------------------------------------------------------------

bool CPimEntityManager::Add(std::unique_ptr<CEntry> entry) {
    if (!entry) {
        return false;
    }
    // Taken before the call below, where the entry is moved from.
    const CPimEntityId first = entry->GetFirstId();
    return m_entries.emplace(first, std::move(entry)).second;
}

// The id is used as a pattern, so wildcards select the first matching entry in id order.
CPimEntityManager::CEntry* CPimEntityManager::Find(const CPimEntityId& id) const {
    for (const auto& [first, entry] : m_entries) {
        if (entry->Matches(id)) {
            return entry.get();
        }
    }
    // Finds entries whose count is 0, which match nothing above. This lets SetCount enlarge an
    // empty entry.
    const auto exact = m_entries.find(id);
    return exact == m_entries.end() ? nullptr : exact->second.get();
}

void CPimEntityManager::Remove(const CPimEntityId& id) {
    CEntry* entry = Find(id);
    if (entry) {
        // Erases by the entry's own key, because the id passed may be a pattern or lie in the
        // middle of the run. The whole entry goes, not just that id.
        m_entries.erase(entry->GetFirstId());
    }
}

std::unique_ptr<CPimEntityManager::IInserter> CPimEntityManager::CreateInserter(const CPimEntityId& id,
                                                                                bool clear) const {
    if (CEntry* entry = Find(id)) {
        return std::make_unique<CInserter>(*entry, clear);
    }
    return std::make_unique<CNullInserter>();
}

bool CPimEntityManager::SetCount(const CPimEntityId& id, std::int32_t count) {
    CEntry* entry = Find(id);
    if (!entry) {
        return false;
    }
    entry->SetCount(count);
    return true;
}

std::int32_t CPimEntityManager::GetCount(const CPimEntityId& id) const {
    const CEntry* entry = Find(id);
    return entry ? entry->GetCount() : 0;
}

std::int32_t CPimEntityManager::GetStoredCount(const CPimEntityId& id) const {
    const CEntry* entry = Find(id);
    return entry ? entry->GetStoredCount() : 0;
}

CPimProgramId CPimEntityManager::ToProgramId(const CPimEntityId& id) const {
    // Find would accept wildcards, but a conversion needs one concrete id.
    if (!id.IsValid()) {
        return CPimProgramId::Invalid();
    }
    const CEntry* entry = Find(id);
    // An empty entry found by its first id yields index -1, which the program id mappers turn into
    // the invalid id.
    return entry ? entry->ToProgramId(entry->IndexOf(id)) : CPimProgramId::Invalid();
}

CPimEntityId CPimEntityManager::ToEntityId(const CPimProgramId& id) const {
    if (!id.IsValid()) {
        return CPimEntityId::Invalid();
    }
    // Entries are ordered by entity id, not program id, so each is asked in turn and the first
    // that covers the id wins.
    for (const auto& [first, entry] : m_entries) {
        const std::int32_t index = entry->IndexOf(id);
        if (index != -1) {
            return entry->ToEntityId(index);
        }
    }
    return CPimEntityId::Invalid();
}

namespace {

template <typename Id>
bool RangesOverlap(const Id& firstA, const Id& lastA, const Id& firstB, const Id& lastB) {
    // Both ends are inclusive: 5 to 9 overlaps 9 to 12 but not 10 to 12. Ids compare component by
    // component, the first being the most significant.
    return !(lastB < firstA) && !(lastA < firstB);
}

}  // namespace

bool CPimEntityManager::CheckNoOverlap() const {
    for (auto a = m_entries.begin(); a != m_entries.end(); ++a) {
        const CEntry& left = *a->second;
        // An entry of no ids covers nothing and overlaps nothing.
        if (left.GetCount() <= 0) {
            continue;
        }
        // Starting after a tests each pair once and never an entry against itself.
        for (auto b = std::next(a); b != m_entries.end(); ++b) {
            const CEntry& right = *b->second;
            if (right.GetCount() <= 0) {
                continue;
            }
            const std::int32_t lastLeft = left.GetCount() - 1;
            const std::int32_t lastRight = right.GetCount() - 1;
            if (RangesOverlap(left.ToEntityId(0), left.ToEntityId(lastLeft), right.ToEntityId(0),
                              right.ToEntityId(lastRight)) ||
                RangesOverlap(left.ToProgramId(0), left.ToProgramId(lastLeft), right.ToProgramId(0),
                              right.ToProgramId(lastRight))) {
                return false;
            }
        }
    }
    return true;
}
