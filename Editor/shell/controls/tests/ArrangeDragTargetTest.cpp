#include "Editor/shell/controls/ArrangeDragTarget.h"

#include <gtest/gtest.h>

namespace {

using ArrangeDrag::CPending;

CArrange Steps(std::initializer_list<std::pair<int, int>> startsAndMeasures) {
    CArrange arrange;
    for (const auto& [start, measures] : startsAndMeasures) {
        CArrange::CMap step;
        step.start = static_cast<std::uint16_t>(start);
        step.measureCount = measures;
        arrange.steps.push_back(step);
    }
    return arrange;
}

TEST(ArrangeDragTargetTest, ResizeSnapsTheRightEdgeToTheNearestMeasure) {
    struct Case {
        std::int32_t right;
        std::int32_t start;
        std::int32_t measures;
        CPending pending;
    };
    // cell 50: a two-measure step at measure 0 ends at x 100
    const Case cases[] = {
        {160, 0, 2, {CPending::kResize, 0, 0, 1}},
        {124, 0, 2, {CPending::kNone, 0, 0, 0}},
        {125, 0, 2, {CPending::kResize, 0, 0, 1}},
        {74, 0, 2, {CPending::kResize, 0, 0, -1}},
        {260, 3, 2, {CPending::kNone, 3, 0, 0}},
        {310, 3, 2, {CPending::kResize, 3, 3, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArrangeDrag::ResizeTarget(c.right, 50, c.start, c.measures), c.pending) << c.right;
    }
}

TEST(ArrangeDragTargetTest, MoveGoesToAStepStartOrAfterTheLastStep) {
    // steps at 0 (2 measures), 2 (1) and 3 (2): 5 measures in all
    const CArrange arrange = Steps({{0, 2}, {2, 1}, {3, 2}});
    struct Case {
        std::int32_t pointX;
        CPending pending;
    };
    const Case cases[] = {
        {10, {CPending::kNone, 0, 0, 0}},     // its own start
        {60, {CPending::kNone, 0, 0, 0}},     // inside itself: taken as its own end
        {110, {CPending::kNone, 0, 0, 0}},    // the next step, at its own end
        {160, {CPending::kMove, 0, 3, 2}},    // before the third step
        {210, {CPending::kMove, 0, 5, 2}},    // beyond the end: after the last step
        {4000, {CPending::kMove, 0, 5, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArrangeDrag::MoveTarget(c.pointX, 50, 0, 2, arrange), c.pending) << c.pointX;
    }
}

TEST(ArrangeDragTargetTest, PlayFractionNeedsMeasuresAndTicks) {
    // half of a two-measure step of 4/4 (384 ticks a measure)
    EXPECT_DOUBLE_EQ(ArrangeDrag::PlayFraction(384, 2, 2, 384).value(), 0.5);
    // a one-measure pattern played over a four-measure step
    EXPECT_DOUBLE_EQ(ArrangeDrag::PlayFraction(384, 1, 4, 384).value(), 0.25);
    EXPECT_FALSE(ArrangeDrag::PlayFraction(100, 0, 2, 384).has_value());
    EXPECT_FALSE(ArrangeDrag::PlayFraction(100, 2, 0, 384).has_value());
    EXPECT_FALSE(ArrangeDrag::PlayFraction(100, 2, 2, 0).has_value());
}

}  // namespace
