/*
 * Tests the mapping between entity ids and program ids, and the bank that keeps snapshots of a
 * struct as programs. An entry joins three mappers that share one index: an id is turned into an
 * index by one mapper and into the other numbering or an information object by another. The
 * manager finds the right entry for an id, walks entries with wildcard patterns and hands out
 * inserters that fill them. The bank tests build programs by resetting values step by step, then
 * switch between them and compare the struct's bytes.
 */
#include "framework/core/PimEntityManager.h"
#include "framework/core/PimProgramBank.h"
#include "framework/values/PimStruct.h"

#include "framework/values/tests/ValueTreeFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Manager = CPimEntityManager;

// Carries a name so that a test can tell which object a look-up returned.
class CInformation : public Manager::IInformation {
public:
    explicit CInformation(std::string name) : name(std::move(name)) {}
    std::string name;
};

// Keeps pushed pairs by their index and plain information by position; logs the
// batch operations so that their order can be checked.
class CInformationMapper final : public Manager::IInformationMapper {
public:
    explicit CInformationMapper(std::vector<std::string>* log = nullptr) : m_log(log) {}
    void Clear() override {
        Log("clear information");
        m_byIndex.clear();
        // Restarts the numbering of plain information at 0, so that a refill begins at the first
        // index again.
        m_positions = 0;
    }
    void Compact() override { Log("compact information"); }
    void PushBack(const IObject& object) override {
        // A pair brings its own index and is tried first; plain information takes the next free
        // position, and other objects are ignored. Only addresses are kept, so the information
        // must outlive its use through the mapper. A second pair with the same index replaces the
        // first.
        if (const auto* pair = dynamic_cast<const CPair*>(&object)) {
            m_byIndex[pair->GetIndex()] = &pair->GetInformation();
        } else if (const auto* information = dynamic_cast<const Manager::IInformation*>(&object)) {
            m_byIndex[m_positions++] = information;
        }
    }
    std::int32_t GetStoredCount() const override { return static_cast<std::int32_t>(m_byIndex.size()); }
    // Null for an index at which nothing was stored, since indexes may have gaps.
    const Manager::IInformation* GetInformation(std::int32_t index) const override {
        const auto found = m_byIndex.find(index);
        return found == m_byIndex.end() ? nullptr : found->second;
    }

private:
    void Log(const char* what) {
        if (m_log) {
            m_log->push_back(what);
        }
    }
    std::vector<std::string>* m_log;
    std::map<std::int32_t, const Manager::IInformation*> m_byIndex;
    std::int32_t m_positions = 0;
};

// Gives both id mappers the same count, so that each index has an id in both numberings. With
// first program (0,1,0), 8 per group and 16 in all, index 9 is entity number 9 and program
// (0,2,1).
std::unique_ptr<Manager::CEntry> SequentialEntry(CPimEntityId first, CPimProgramId firstProgram,
                                                 std::int32_t perGroup, std::int32_t count) {
    return std::make_unique<Manager::CEntry>(
        std::make_unique<Manager::CEntityIdMapper>(first, count),
        std::make_unique<Manager::CSequentialProgramIdMapper>(firstProgram, perGroup, count),
        std::make_unique<CInformationMapper>());
}

TEST(PimEntityIdTest, ValidityEqualityAndOrder) {
    // Zeros make a valid id; one negative component is enough to make it invalid.
    EXPECT_TRUE(CPimEntityId(0, 0, 0, 0).IsValid());
    EXPECT_FALSE(CPimEntityId(0, -1, 0, 0).IsValid());
    EXPECT_FALSE(CPimEntityId::Invalid().IsValid());
    EXPECT_EQ(CPimEntityId::Invalid(), CPimEntityId(-1, -1, -1, -1));
    // The earlier component decides: third 0 comes before third 1, although the number 99 is
    // greater than 0.
    EXPECT_LT(CPimEntityId(0, 0, 0, 99), CPimEntityId(0, 0, 1, 0));
    EXPECT_LT(CPimProgramId(0, 1, 7), CPimProgramId(0, 2, 0));
    EXPECT_FALSE(CPimProgramId(0, 0, -1).IsValid());
    EXPECT_EQ(CPimProgramId::Invalid(), CPimProgramId(-1, -1, -1));
}

TEST(PimEntityManagerTest, SequentialProgramIdsCountInGroups) {
    // The first group starts at number 1, so it holds only seven ids: index 6 is (0,1,7) and index
    // 7 opens the next group. For index 63, 1 + 63 = 64 is eight whole groups of 8, which gives
    // group 1 + 8 = 9 and number 0.
    const Manager::CSequentialProgramIdMapper mapper(CPimProgramId(0, 1, 1), 8, 64);
    const struct {
        std::int32_t index;
        CPimProgramId id;
    } cases[] = {
        {0, {0, 1, 1}}, {6, {0, 1, 7}}, {7, {0, 2, 0}}, {63, {0, 9, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(mapper.ToProgramId(c.index), c.id);
        EXPECT_EQ(mapper.IndexOf(c.id), c.index);
    }
    // In turn: one before the first id, another first component, a number past its group, one
    // after the last id, and a negative group. Plain arithmetic would give (0,1,8) the index 7,
    // which belongs to (0,2,0), so the number has to be checked against the group size.
    const CPimProgramId uncovered[] = {{0, 1, 0}, {1, 1, 1}, {0, 1, 8}, {0, 9, 1}, {0, -1, 3}};
    for (const CPimProgramId& id : uncovered) {
        EXPECT_EQ(mapper.IndexOf(id), -1);
    }
    EXPECT_EQ(mapper.ToProgramId(64), CPimProgramId::Invalid());
    EXPECT_EQ(mapper.ToProgramId(-1), CPimProgramId::Invalid());
    // A mapper of empty groups covers nothing instead of dividing by zero.
    const Manager::CSequentialProgramIdMapper empty(CPimProgramId(0, 0, 0), 0, 4);
    EXPECT_EQ(empty.ToProgramId(0), CPimProgramId::Invalid());
    EXPECT_EQ(empty.IndexOf(CPimProgramId(0, 0, 0)), -1);
}

TEST(PimEntityManagerTest, RandomProgramIdsAreCoveredUpToTheCount) {
    Manager::CRandomProgramIdMapper mapper(2);
    mapper.PushBack(CPimProgramId(0, 5, 3));
    mapper.PushBack(CPimEntityId(1, 1, 1, 1));  // not a program id: ignored
    mapper.PushBack(CPimProgramId(0, 0, 9));
    // Stored as the third id, but the count of 2 leaves it uncovered for now.
    mapper.PushBack(CPimProgramId(1, 0, 0));
    EXPECT_EQ(mapper.IndexOf(CPimProgramId(0, 5, 3)), 0);
    EXPECT_EQ(mapper.IndexOf(CPimProgramId(0, 0, 9)), 1);
    EXPECT_EQ(mapper.IndexOf(CPimProgramId(1, 0, 0)), -1);
    EXPECT_EQ(mapper.ToProgramId(1), CPimProgramId(0, 0, 9));
    EXPECT_EQ(mapper.ToProgramId(2), CPimProgramId::Invalid());
    // The larger count brings in the third stored id at index 2, but index 3 still has nothing
    // behind it.
    mapper.SetCount(5);
    EXPECT_EQ(mapper.ToProgramId(3), CPimProgramId::Invalid());  // beyond what is stored
}

TEST(PimEntityManagerTest, EntityIdMapperMatchesPatterns) {
    // Covers the numbers 10 to 13 under (3,1,2).
    const Manager::CEntityIdMapper mapper(CPimEntityId(3, 1, 2, 10), 4);
    // A component of -2 matches any value; the others must equal the mapper's, and a concrete
    // number must lie in its range. So (-2,-2,2,12) matches, while number 14 is one too many.
    const struct {
        CPimEntityId pattern;
        bool matches;
    } cases[] = {
        {{3, -2, -2, -2}, true}, {{3, 1, 2, 10}, true},  {{3, 1, 2, 13}, true},  {{3, 1, 2, 14}, false},
        {{3, 1, 2, 9}, false},   {{-2, -2, 2, 12}, true}, {{4, -2, -2, -2}, false}, {{3, 0, -2, -2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern.GetFirst() << "," << c.pattern.GetSecond() << ","
                                        << c.pattern.GetThird() << "," << c.pattern.GetNumber());
        EXPECT_EQ(mapper.Matches(c.pattern), c.matches);
    }
    EXPECT_EQ(mapper.IndexOf(CPimEntityId(3, 1, 2, 12)), 2);
    EXPECT_EQ(mapper.IndexOf(CPimEntityId(3, 1, 3, 12)), -1);
    EXPECT_EQ(mapper.ToEntityId(3), CPimEntityId(3, 1, 2, 13));
    EXPECT_EQ(mapper.ToEntityId(4), CPimEntityId::Invalid());
    const Manager::CEntityIdMapper empty(CPimEntityId(3, 1, 2, 10), 0);
    // With a count of 0 even a wildcard number finds nothing.
    EXPECT_FALSE(empty.Matches(CPimEntityId(3, -2, -2, -2)));
}

// Ids near the top of the 32-bit range: the numberings are worked out in 64 bits, and
// an id beyond 32 bits is no id.
TEST(PimEntityManagerTest, IdsBeyondThirtyTwoBitsAreNoIds) {
    // The first group is already 2^31 - 1, so only its eight ids exist, whatever the count of 64
    // says.
    const Manager::CSequentialProgramIdMapper programs(CPimProgramId(0, 2147483647, 0), 8, 64);
    EXPECT_EQ(programs.ToProgramId(7), CPimProgramId(0, 2147483647, 7));
    EXPECT_EQ(programs.ToProgramId(8), CPimProgramId::Invalid()) << "its group would be 2^31";
    EXPECT_EQ(programs.IndexOf(CPimProgramId(0, 2147483647, 7)), 7);
    // Cut to 32 bits, that product would become 8, which looks like a good index below 64.
    EXPECT_EQ(programs.IndexOf(CPimProgramId(0, 0, 0)), -1) << "-(2^31 - 1) x 8 is no index of the mapper";

    const Manager::CEntityIdMapper entities(CPimEntityId(3, 1, 2, 2147483640), 16);
    EXPECT_EQ(entities.ToEntityId(7), CPimEntityId(3, 1, 2, 2147483647));
    EXPECT_EQ(entities.ToEntityId(8), CPimEntityId::Invalid()) << "its number would be 2^31";
    EXPECT_EQ(entities.IndexOf(CPimEntityId(3, 1, 2, 2147483647)), 7);
    // First number plus count is 2147483656, beyond 32 bits; an end that wrapped to a negative
    // number would shut this id out.
    EXPECT_TRUE(entities.Matches(CPimEntityId(3, 1, 2, 2147483647))) << "the last number the mapper holds";
    EXPECT_FALSE(entities.Matches(CPimEntityId(3, 1, 2, 2147483639)));
}

// Two banks: entity ids (0,0,0,0..15) as programs (0,1,0..) and (0,0,1,0..7) as (1,0,0..).
class PimEntityManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Added in the reverse of id order on purpose of the iterator test, which expects the
        // entry of (0,0,0,0) to be visited first.
        ASSERT_TRUE(m_manager.Add(SequentialEntry({0, 0, 1, 0}, {1, 0, 0}, 128, 8)));
        ASSERT_TRUE(m_manager.Add(SequentialEntry({0, 0, 0, 0}, {0, 1, 0}, 8, 16)));
    }
    Manager m_manager;
};

TEST_F(PimEntityManagerFixture, ConvertsBetweenTheNumberings) {
    // Entity number 9 has index 9, which is one group of 8 and 1 more: group 1 + 1 = 2, number 1.
    const struct {
        CPimEntityId entity;
        CPimProgramId program;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 1, 0}}, {{0, 0, 0, 9}, {0, 2, 1}}, {{0, 0, 1, 7}, {1, 0, 7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_manager.ToProgramId(c.entity), c.program);
        EXPECT_EQ(m_manager.ToEntityId(c.program), c.entity);
        EXPECT_TRUE(m_manager.IsKnownEntityId(c.entity));
        EXPECT_TRUE(m_manager.IsKnownProgramId(c.program));
    }
    EXPECT_EQ(m_manager.ToProgramId(CPimEntityId(0, 0, 1, 8)), CPimProgramId::Invalid());
    // A pattern with a wildcard does not name one id, so it has no program, although an entry
    // matches it.
    EXPECT_EQ(m_manager.ToProgramId(CPimEntityId(0, -2, 1, 3)), CPimProgramId::Invalid());
    EXPECT_EQ(m_manager.ToEntityId(CPimProgramId(2, 0, 0)), CPimEntityId::Invalid());
    EXPECT_FALSE(m_manager.IsKnownEntityId(CPimEntityId(9, 0, 0, 0)));
    EXPECT_FALSE(m_manager.Add(SequentialEntry({0, 0, 0, 0}, {5, 0, 0}, 8, 1)));  // first id taken
    // For a count, though, a wildcard number is enough to find the entry.
    EXPECT_EQ(m_manager.GetCount(CPimEntityId(0, 0, 1, -2)), 8);
    EXPECT_TRUE(m_manager.SetCount(CPimEntityId(0, 0, 1, 0), 4));
    EXPECT_EQ(m_manager.GetCount(CPimEntityId(0, 0, 1, 0)), 4);
    EXPECT_FALSE(m_manager.SetCount(CPimEntityId(7, 0, 0, 0), 4));
    // Any id inside an entry names it: number 2 is not the first, yet the whole entry goes and one
    // is left.
    m_manager.Remove(CPimEntityId(0, 0, 1, 2));
    EXPECT_EQ(m_manager.GetEntries().size(), 1u);
}

TEST_F(PimEntityManagerFixture, IteratorsVisitMatchingIdsInEntryOrder) {
    std::vector<CPimEntityId> visited;
    for (auto it = m_manager.CreateIterator({0, -2, -2, -2}); !it.IsEnd(); it.Next()) {
        visited.push_back(it.GetEntityId());
    }
    // 16 ids of one entry and 8 of the other.
    ASSERT_EQ(visited.size(), 24u);
    EXPECT_EQ(visited.front(), CPimEntityId(0, 0, 0, 0));
    EXPECT_EQ(visited[15], CPimEntityId(0, 0, 0, 15));
    EXPECT_EQ(visited[16], CPimEntityId(0, 0, 1, 0));
    EXPECT_EQ(visited.back(), CPimEntityId(0, 0, 1, 7));

    // With no wildcard the iterator stands on one id only and ends after a single step.
    auto one = m_manager.CreateIterator({0, 0, 1, 5});
    ASSERT_FALSE(one.IsEnd());
    EXPECT_EQ(one.GetProgramId(), CPimProgramId(1, 0, 5));
    one.Next();
    EXPECT_TRUE(one.IsEnd());

    // Wildcards before a concrete number take the matching entry's components.
    auto wild = m_manager.CreateIterator({0, -2, -2, 12});
    // Only the entry with 16 ids has a number 12; the one with 8 is passed over.
    ASSERT_FALSE(wild.IsEnd());
    EXPECT_EQ(wild.GetEntityId(), CPimEntityId(0, 0, 0, 12));

    EXPECT_TRUE(m_manager.CreateIterator({1, -2, -2, -2}).IsEnd());
}

TEST(PimEntityManagerTest, CheckNoOverlapComparesBothNumberings) {
    // The second case has entity numbers 0 to 7 and 7 to 14, which share 7. The third keeps the
    // entities apart but has program numbers 0 to 7 and 4 to 11.
    const struct {
        const char* name;
        CPimEntityId firstA;
        CPimProgramId programA;
        std::int32_t countA;
        CPimEntityId firstB;
        CPimProgramId programB;
        std::int32_t countB;
        bool expected;
    } cases[] = {
        {"apart", {0, 0, 0, 0}, {0, 0, 0}, 8, {0, 0, 0, 8}, {0, 1, 0}, 8, true},
        {"entity ids share a bound", {0, 0, 0, 0}, {0, 0, 0}, 8, {0, 0, 0, 7}, {0, 1, 0}, 8, false},
        {"program ids overlap", {0, 0, 0, 0}, {0, 0, 0}, 8, {0, 0, 1, 0}, {0, 0, 4}, 8, false},
        {"an empty entry covers nothing", {0, 0, 0, 0}, {0, 0, 0}, 8, {0, 0, 0, 8}, {0, 0, 0}, 0, true},
        {"two empty entries cover nothing", {0, 0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 8}, {0, 1, 0}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Manager manager;
        // Add accepts entries whose ranges overlap as long as their first entity ids differ, as
        // they do in each case here; the overlap comes out only in CheckNoOverlap.
        manager.Add(SequentialEntry(c.firstA, c.programA, 128, c.countA));
        manager.Add(SequentialEntry(c.firstB, c.programB, 128, c.countB));
        EXPECT_EQ(manager.CheckNoOverlap(), c.expected);
    }
}

TEST(PimEntityManagerTest, InsertersFillTheEntryFoundAndCompactAtTheEnd) {
    Manager manager;
    std::vector<std::string> log;
    // The random mapper starts with room for two programs but none stored; the inserter supplies
    // their ids along with the information.
    manager.Add(std::make_unique<Manager::CEntry>(
        std::make_unique<Manager::CEntityIdMapper>(CPimEntityId(0, 0, 0, 0), 2),
        std::make_unique<Manager::CRandomProgramIdMapper>(2), std::make_unique<CInformationMapper>(&log)));
    manager.Add(SequentialEntry({1, 0, 0, 0}, {1, 0, 0}, 128, 4));
    const CInformation piano("piano"), organ("organ"), drums("drums");
    {
        // With true, the old information is cleared as soon as the inserter is made, before
        // anything is inserted. The block around it matters, because compacting happens when the
        // inserter is destroyed.
        auto inserter = manager.CreateInserter(CPimEntityId(0, 0, 0, 0), true);
        EXPECT_FALSE(inserter->IsNull());
        EXPECT_EQ(log, (std::vector<std::string>{"clear information"}));
        EXPECT_EQ(inserter->InsertProgram(CPimProgramId(0, 3, 3), piano), 0);
        EXPECT_FALSE(inserter->IsFull());
        EXPECT_EQ(inserter->InsertProgram(CPimProgramId(0, 3, 9), organ), 1);
        EXPECT_TRUE(inserter->IsFull());
    }
    EXPECT_EQ(log.back(), "compact information");
    // The program was inserted second, so it has index 1 and with it entity number 1.
    EXPECT_EQ(manager.ToEntityId(CPimProgramId(0, 3, 9)), CPimEntityId(0, 0, 0, 1));
    auto organIt = manager.CreateIterator({0, 0, 0, 1});
    ASSERT_NE(organIt.GetInformation(), nullptr);
    EXPECT_EQ(static_cast<const CInformation*>(organIt.GetInformation())->name, "organ");

    // With a sequential mapper the ids are fixed beforehand, so an insert looks up the index of
    // the given id instead of adding one. Numbers 0 to 3 are covered, and number 4 gives -1 in
    // either numbering.
    auto sequential = manager.CreateInserter(CPimEntityId(1, 0, 0, 0), false);
    EXPECT_EQ(sequential->InsertProgram(CPimProgramId(1, 0, 2), drums), 2);
    EXPECT_EQ(sequential->InsertProgram(CPimProgramId(1, 0, 4), drums), -1);
    EXPECT_EQ(sequential->InsertEntity(CPimEntityId(1, 0, 0, 3), piano), 3);
    EXPECT_EQ(sequential->InsertEntity(CPimEntityId(1, 0, 0, 4), piano), -1);
    // Counts the information stored, at indexes 2 and 3, not the four ids the entry covers.
    EXPECT_EQ(manager.GetStoredCount(CPimEntityId(1, 0, 0, 0)), 2);

    // An unknown id still gives an object to call, one that refuses every insert, so callers need
    // not test the pointer.
    auto none = manager.CreateInserter(CPimEntityId(5, 0, 0, 0), true);
    EXPECT_TRUE(none->IsNull());
    EXPECT_EQ(none->InsertProgram(CPimProgramId(0, 0, 0), drums), -1);
}

}  // namespace

// Program bank over a leaf struct: the program number first, then three values.
// Items name values as the struct's own look-up does, from the struct's name on.
namespace {

// Each value takes one byte: the program number at offset 0, then a, b and c at offsets 1 to 3.
const char* const kBankScript = R"(
<structType><type>tone</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>program</name></value>
  <value><type>int1x7</type><name>a</name><default>10</default></value>
  <value><type>int1x7</type><name>b</name><default>20</default></value>
  <value><type>int1x7</type><name>c</name><default>30</default></value>
</structType>
<structType><type>root</type><name>$name</name><address>$address</address>
  <struct><type>tone</type><name>tone</name><address>00 00</address></struct>
</structType>
<struct><type>root</type><name>wq</name><address>10 00 00 00</address></struct>
)";

class PimProgramBankTest : public CValueTreeFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Build(kBankScript)) << errors.GetText();
        ASSERT_TRUE(buffers.FindStruct("wq.tone", m_tone));
        // Key 7 names the bank, and offset 1 keeps the program number out of the snapshots, so
        // that loading a program does not overwrite the number that selected it.
        m_entry = {m_tone, 7, 1};
        m_bank.AddEntry(Value("wq.tone.program"), m_entry);
        // The values 1, 2 and 3 differ from the defaults 10, 20 and 30, so a reset value can be
        // told from one left alone.
        Value("wq.tone.program").SetInteger(0);
        Value("wq.tone.a").SetInteger(1);
        Value("wq.tone.b").SetInteger(2);
        Value("wq.tone.c").SetInteger(3);
    }
    std::vector<std::uint8_t> Bytes() const {
        const CPimBytes& data = *m_tone->GetData();
        // Skips the program number, so the result compares directly with a snapshot.
        return {data.begin() + 1, data.end()};
    }
    CPimStruct* m_tone = nullptr;
    CPimProgramBank::CEntry m_entry{};
    CPimProgramBank m_bank;
};

TEST_F(PimProgramBankTest, SplitSnapshotsTheStructAfterEachGroupOfResets) {
    // Names reset values to their defaults, and each DELIMITER takes a snapshot. Starting from 1,
    // 2, 3, resetting a gives 10, 2, 3 as program 0; resetting b on top of that gives 10, 20, 3 as
    // program 1. Resets add up from one program to the next, and the number of snapshots is
    // returned.
    EXPECT_EQ(m_bank.Build(7, {"tone.a", "DELIMITER", "tone.b", "DELIMITER"}, m_tone), 2);
    ASSERT_NE(m_bank.GetProgram(7, 1), nullptr);
    EXPECT_EQ(*m_bank.GetProgram(7, 0), (std::vector<std::uint8_t>{10, 2, 3}));
    EXPECT_EQ(*m_bank.GetProgram(7, 1), (std::vector<std::uint8_t>{10, 20, 3}));
    EXPECT_EQ(m_bank.GetProgram(7, 2), nullptr);
    EXPECT_EQ(m_bank.GetProgram(7, -1), nullptr);
    EXPECT_EQ(Bytes(), (std::vector<std::uint8_t>{10, 2, 3}));  // program 0 shown
    EXPECT_EQ(m_bank.Build(8, {"DELIMITER"}, nullptr), 0);      // no entry of that key
    EXPECT_EQ(m_bank.Build(7, {"DELIMITER"}, nullptr), 1);      // found by its key
}

TEST_F(PimProgramBankTest, SelectingAProgramKeepsTheOldOneAndShowsTheNew) {
    m_bank.Build(7, {"tone.a", "DELIMITER", "tone.b", "DELIMITER"}, m_tone);
    CPimValue& program = Value("wq.tone.program");
    // Lives only in the struct so far; the snapshot of program 0 still holds 3.
    Value("wq.tone.c").SetInteger(5);  // an edit of program 0
    buffers.ClearChanged();
    const CPimIntegerChange select{&program, 1};
    // The struct's bytes go back into program 0 before program 1 is copied over them, which is how
    // the edit to 5 survives. In the other order it would be lost.
    EXPECT_TRUE(m_bank.SelectProgram(std::span(&select, 1)));
    EXPECT_EQ(program.GetInteger(), 1);
    EXPECT_EQ(Bytes(), (std::vector<std::uint8_t>{10, 20, 3}));
    EXPECT_EQ(*m_bank.GetProgram(7, 0), (std::vector<std::uint8_t>{10, 2, 5}));
    // The bytes of b change too, but only the program value is reported as changed.
    EXPECT_EQ(buffers.GetChangedValues(), (CPimValueList{&program}));

    // The result is still true, because the value is a known program selector; true does not mean
    // that a program was switched.
    const CPimIntegerChange outside{&program, 9};  // no such program: nothing changes
    EXPECT_TRUE(m_bank.SelectProgram(std::span(&outside, 1)));
    EXPECT_EQ(program.GetInteger(), 1);
    // Exactly one change is taken; a list of two is left for others to handle, even when both are
    // the same.
    const CPimIntegerChange two[] = {select, select};
    EXPECT_FALSE(m_bank.SelectProgram(two));
    const CPimIntegerChange unknown{&Value("wq.tone.a"), 0};
    EXPECT_FALSE(m_bank.SelectProgram(std::span(&unknown, 1)));
}

TEST_F(PimProgramBankTest, LoadingCopiesOnlyWhatFitsFromTheEntrysOffset) {
    m_bank.Build(7, {"tone.a", "DELIMITER", "tone.b", "DELIMITER"}, m_tone);  // snapshots of 3 bytes
    // An entry of the same bank whose programs start later has room for one byte.
    const CPimProgramBank::CEntry late{m_tone, 7, 3};
    EXPECT_TRUE(m_bank.LoadProgram(late, 1));
    EXPECT_EQ(Bytes(), (std::vector<std::uint8_t>{10, 2, 10}));
    // Offset 5 lies past the 4 bytes of the struct, so load and save are both refused and the
    // stored program keeps its bytes.
    const CPimProgramBank::CEntry outside{m_tone, 7, 5};
    EXPECT_FALSE(m_bank.LoadProgram(outside, 1));
    EXPECT_FALSE(m_bank.SaveProgram(outside, 1));
    EXPECT_EQ(*m_bank.GetProgram(7, 1), (std::vector<std::uint8_t>{10, 20, 3}));
}

}  // namespace
