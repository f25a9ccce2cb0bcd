#pragma once

#include "framework/core/PimEntityId.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class IPimNullable {
public:
    virtual ~IPimNullable() = default;
    virtual bool IsNull() const = 0;
};

// A container filled in batches: cleared, pushed onto, then compacted.
class IPushBackable {
public:
    virtual ~IPushBackable() = default;
    virtual void Clear() = 0;
    virtual void Compact() = 0;
    // Objects of a kind the container does not hold are ignored.
    virtual void PushBack(const IObject& object) = 0;
};

// Relates entity ids (four numbers) to program ids (three numbers). Each entry
// covers a run of entity ids and a run of program ids of the same length, so
// that an index within the entry converts one into the other.
class CPimEntityManager {
public:
    // The description of one program; what it holds is the application's.
    class IInformation : public IObject {};

    class IMapper : public IPushBackable {
    public:
        virtual void SetCount(std::int32_t count) = 0;
        virtual std::int32_t GetCount() const = 0;
    };

    class IProgramIdMapper : public IMapper {
    public:
        // -1 when the id is not covered.
        virtual std::int32_t IndexOf(const CPimProgramId& id) const = 0;
        // The invalid id when the index is not covered.
        virtual CPimProgramId ToProgramId(std::int32_t index) const = 0;
        bool Contains(const CPimProgramId& id) const { return IndexOf(id) != -1; }
    };

    class IEntityIdMapper : public IMapper {
    public:
        virtual CPimEntityId GetFirstId() const = 0;
        virtual std::int32_t IndexOf(const CPimEntityId& id) const = 0;
        virtual CPimEntityId ToEntityId(std::int32_t index) const = 0;
        // Components of the pattern equal to -2 match anything.
        virtual bool Matches(const CPimEntityId& pattern) const = 0;
    };

    class IInformationMapper : public IPushBackable {
    public:
        // What the inserter pushes for a program of a known index.
        class CPair : public IObject {
        public:
            CPair(std::int32_t index, const IInformation& information) : m_index(index), m_information(&information) {}
            std::int32_t GetIndex() const { return m_index; }
            const IInformation& GetInformation() const { return *m_information; }

        private:
            std::int32_t m_index;
            const IInformation* m_information;
        };

        virtual std::int32_t GetStoredCount() const = 0;
        // Null when nothing is stored for the index.
        virtual const IInformation* GetInformation(std::int32_t index) const = 0;
    };

    // Programs numbered in groups: index i is (first, first group + k / per group,
    // k mod per group) with k = i + first number.
    class CSequentialProgramIdMapper final : public IProgramIdMapper {
    public:
        CSequentialProgramIdMapper(const CPimProgramId& firstId, std::int32_t numbersPerGroup, std::int32_t count)
            : m_firstId(firstId), m_numbersPerGroup(numbersPerGroup), m_count(count) {}
        void Clear() override {}
        void Compact() override {}
        void PushBack(const IObject&) override {}
        void SetCount(std::int32_t count) override { m_count = count; }
        std::int32_t GetCount() const override { return m_count; }
        std::int32_t IndexOf(const CPimProgramId& id) const override;
        CPimProgramId ToProgramId(std::int32_t index) const override;

    private:
        CPimProgramId m_firstId;
        std::int32_t m_numbersPerGroup;
        std::int32_t m_count;
    };

    // Program ids listed one by one, in insertion order.
    class CRandomProgramIdMapper final : public IProgramIdMapper {
    public:
        explicit CRandomProgramIdMapper(std::int32_t count) : m_count(count) {}
        void Clear() override { m_ids.clear(); }
        void Compact() override { m_ids.shrink_to_fit(); }
        void PushBack(const IObject& object) override;
        void SetCount(std::int32_t count) override { m_count = count; }
        std::int32_t GetCount() const override { return m_count; }
        std::int32_t IndexOf(const CPimProgramId& id) const override;
        CPimProgramId ToProgramId(std::int32_t index) const override;
        std::size_t GetStoredCount() const { return m_ids.size(); }

    private:
        std::int32_t m_count;
        std::vector<CPimProgramId> m_ids;
    };

    // Entity ids that differ only in their number: (A, B, D, first number + i).
    class CEntityIdMapper final : public IEntityIdMapper {
    public:
        CEntityIdMapper(const CPimEntityId& firstId, std::int32_t count) : m_firstId(firstId), m_count(count) {}
        void Clear() override {}
        void Compact() override {}
        void PushBack(const IObject&) override {}
        void SetCount(std::int32_t count) override { m_count = count; }
        std::int32_t GetCount() const override { return m_count; }
        CPimEntityId GetFirstId() const override { return m_firstId; }
        std::int32_t IndexOf(const CPimEntityId& id) const override;
        CPimEntityId ToEntityId(std::int32_t index) const override;
        bool Matches(const CPimEntityId& pattern) const override;

    private:
        CPimEntityId m_firstId;
        std::int32_t m_count;
    };

    // One run of entity ids with its programs and their descriptions.
    class CEntry {
    public:
        CEntry(std::unique_ptr<IEntityIdMapper> entityIds, std::unique_ptr<IProgramIdMapper> programIds,
               std::unique_ptr<IInformationMapper> information);

        // The count covers both numberings.
        void SetCount(std::int32_t count);
        std::int32_t GetCount() const { return m_entityIds->GetCount(); }
        std::int32_t GetStoredCount() const { return m_information->GetStoredCount(); }
        CPimEntityId GetFirstId() const { return m_entityIds->GetFirstId(); }
        CPimEntityId ToEntityId(std::int32_t index) const { return m_entityIds->ToEntityId(index); }
        CPimProgramId ToProgramId(std::int32_t index) const { return m_programIds->ToProgramId(index); }
        const IInformation* GetInformation(std::int32_t index) const { return m_information->GetInformation(index); }
        std::int32_t IndexOf(const CPimProgramId& id) const { return m_programIds->IndexOf(id); }
        std::int32_t IndexOf(const CPimEntityId& id) const { return m_entityIds->IndexOf(id); }
        bool Matches(const CPimEntityId& pattern) const { return m_entityIds->Matches(pattern); }

        IEntityIdMapper& GetEntityIdMapper() { return *m_entityIds; }
        IProgramIdMapper& GetProgramIdMapper() { return *m_programIds; }
        IInformationMapper& GetInformationMapper() { return *m_information; }

    private:
        std::unique_ptr<IEntityIdMapper> m_entityIds;
        std::unique_ptr<IProgramIdMapper> m_programIds;
        std::unique_ptr<IInformationMapper> m_information;
    };

    class IInserter : public IPimNullable {
    public:
        virtual bool IsFull() const = 0;
        // The index stored under, or -1 when the id is not covered.
        virtual std::int32_t InsertProgram(const CPimProgramId& id, const IInformation& information) = 0;
        virtual std::int32_t InsertEntity(const CPimEntityId& id, const IInformation& information) = 0;
        virtual void InsertInformation(const IObject& object) = 0;
    };

    // Fills one entry: clears its mappers first when asked, compacts them at the end.
    class CInserter final : public IInserter {
    public:
        CInserter(CEntry& entry, bool clear);
        ~CInserter() override;
        CInserter(const CInserter&) = delete;
        CInserter& operator=(const CInserter&) = delete;

        bool IsNull() const override { return false; }
        bool IsFull() const override { return m_entry.GetStoredCount() >= m_entry.GetCount(); }
        std::int32_t InsertProgram(const CPimProgramId& id, const IInformation& information) override;
        std::int32_t InsertEntity(const CPimEntityId& id, const IInformation& information) override;
        void InsertInformation(const IObject& object) override { m_entry.GetInformationMapper().PushBack(object); }

    private:
        CEntry& m_entry;
    };

    // What CreateInserter gives when no entry is found: inserts nothing.
    class CNullInserter final : public IInserter {
    public:
        bool IsNull() const override { return true; }
        bool IsFull() const override { return false; }
        std::int32_t InsertProgram(const CPimProgramId&, const IInformation&) override { return -1; }
        std::int32_t InsertEntity(const CPimEntityId&, const IInformation&) override { return -1; }
        void InsertInformation(const IObject&) override {}
    };

    using CEntries = std::map<CPimEntityId, std::unique_ptr<CEntry>>;

    // Walks every entity id that matches a pattern, entry by entry in id order.
    // A pattern with a concrete number visits at most one id.
    class CIterator : public CPimEntityId {
    public:
        CIterator(const CPimEntityManager& manager, const CPimEntityId& pattern);

        bool IsEnd() const { return m_entry == m_manager->m_entries.end(); }
        void Next();
        std::int32_t GetIndex() const { return m_index; }
        CPimEntityId GetEntityId() const;
        CPimProgramId GetProgramId() const;
        const IInformation* GetInformation() const;

    private:
        void SkipToMatch();
        void ComputeIndex();

        const CPimEntityManager* m_manager;
        CEntries::const_iterator m_entry;
        std::int32_t m_index = -1;
    };

    CPimEntityManager() = default;
    CPimEntityManager(const CPimEntityManager&) = delete;
    CPimEntityManager& operator=(const CPimEntityManager&) = delete;

    // Takes the entry; false (and the entry is dropped) when its first id is taken.
    bool Add(std::unique_ptr<CEntry> entry);
    // The first entry that matches the id as a pattern, else the one whose first id
    // equals it, else null.
    CEntry* Find(const CPimEntityId& id) const;
    void Remove(const CPimEntityId& id);

    std::unique_ptr<IInserter> CreateInserter(const CPimEntityId& id, bool clear) const;
    bool SetCount(const CPimEntityId& id, std::int32_t count);
    std::int32_t GetCount(const CPimEntityId& id) const;
    std::int32_t GetStoredCount(const CPimEntityId& id) const;

    CPimProgramId ToProgramId(const CPimEntityId& id) const;
    CPimEntityId ToEntityId(const CPimProgramId& id) const;
    bool IsKnownEntityId(const CPimEntityId& id) const { return ToProgramId(id).IsValid(); }
    bool IsKnownProgramId(const CPimProgramId& id) const { return ToEntityId(id).IsValid(); }

    CIterator CreateIterator(const CPimEntityId& pattern) const { return CIterator(*this, pattern); }

    // False when two entries cover overlapping entity ids or overlapping program ids.
    bool CheckNoOverlap() const;

    const CEntries& GetEntries() const { return m_entries; }

private:
    CEntries m_entries;
};
