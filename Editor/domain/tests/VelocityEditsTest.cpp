// Velocities of many notes set at once (the pattern editor's velocity lane): each
// case compared with the velocities it should leave, one step of Undo giving back
// the bytes the pattern's file held before, Redo the bytes after.
#include "Editor/domain/model/VelocityEdits.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "Editor/domain/tests/WorkingCopies.h"

#include <vector>

// A namespace of its own: the unity build puts this file beside others with the same names.
namespace VelocityEditsTests {

using WorkingCopiesTest::PatternBytes;

constexpr std::uint8_t kHat = 42;
constexpr std::uint8_t kKick = 36;

// A kick and eight hats on the eighths of one measure, all at 80.
CPattern EightHats()
{
    CPattern pattern;
    pattern.SetName("Hats");
    pattern.length = 1;
    pattern.notes.push_back({0, 10, kKick, 80});
    for (std::uint32_t i = 0; i < 8; ++i)
        pattern.notes.push_back({i * 48, 10, kHat, 80});
    return pattern;
}

std::vector<int> Velocities(const CPattern& pattern)
{
    std::vector<int> velocities;
    for (const CPattern::CNote& note : pattern.notes)
        velocities.push_back(note.velocity);
    return velocities;
}

class VelocityEditsTest : public CModelFixture {
protected:
    void UsePattern(const CPattern& pattern)
    {
        CModel::CPatternModifier scope(model);
        *scope.Edit() = pattern;
    }
};

TEST_F(VelocityEditsTest, ManyVelocitiesAreOneUndoStepThatGivesBackTheBytes)
{
    struct Case {
        const char* what;
        std::vector<CVelocityChange> changes;
        bool changed;
        std::vector<int> velocities;  // kick first, then the hats
    };
    const Case cases[] = {
        {"a rising ramp over the eight hats",
         {{1, 16}, {2, 32}, {3, 48}, {4, 64}, {5, 80}, {6, 96}, {7, 112}, {8, 127}},
         true,
         {80, 16, 32, 48, 64, 80, 96, 112, 127}},
        {"held to 1..127", {{0, 0}, {1, 200}, {2, -5}}, true, {1, 127, 1, 80, 80, 80, 80, 80, 80}},
        {"an index past the list is passed over, the others taken", {{3, 20}, {9, 20}, {900, 1}}, true,
         {80, 80, 80, 20, 80, 80, 80, 80, 80}},
        {"every note already at its velocity: no step", {{0, 80}, {4, 80}}, false,
         {80, 80, 80, 80, 80, 80, 80, 80, 80}},
        {"nothing asked", {}, false, {80, 80, 80, 80, 80, 80, 80, 80, 80}},
        {"only indices past the list", {{9, 1}}, false, {80, 80, 80, 80, 80, 80, 80, 80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsePattern(EightHats());
        const std::string before = PatternBytes(model.GetWorkingPattern());
        model.GetWorkingPattern().modified = false;
        EXPECT_EQ(CVelocityEdits::SetVelocities(model, c.changes), c.changed);
        EXPECT_EQ(Velocities(model.GetWorkingPattern()), c.velocities);
        EXPECT_EQ(model.GetWorkingPattern().modified, c.changed);
        if (!c.changed) {
            EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before);
            continue;
        }
        const std::string after = PatternBytes(model.GetWorkingPattern());
        ASSERT_TRUE(model.Undo());
        EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before) << "one Undo gives the pattern before";
        ASSERT_TRUE(model.Redo());
        EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == after);
    }
}

}  // namespace VelocityEditsTests
