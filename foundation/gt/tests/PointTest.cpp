/*
 * Pins down what code that keeps points in buffers relies on: new elements are the origin, the
 * layout is two bare doubles, and comparison uses the plain rules of double without a tolerance.
 */
#include "foundation/gt/Point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

namespace {

using CPoint = GT::CPointT<double>;

TEST(Point, DefaultIsTheOriginAndGrowingABufferAddsOrigins) {
    std::vector<CPoint> points(1, CPoint(2.5, -1.0));
    points.resize(3);
    EXPECT_EQ(points[0], CPoint(2.5, -1.0));
    EXPECT_EQ(points[1], CPoint(0.0, 0.0));
    EXPECT_EQ(points[2].x, 0.0);
    EXPECT_EQ(points[2].y, 0.0);
    // Buffers copy points as raw bytes: x then y, nothing else.
    static_assert(std::is_trivially_copyable_v<CPoint>);
    static_assert(sizeof(CPoint) == 2 * sizeof(double));
}

TEST(Point, ComparisonIsExact) {
    const double nan = std::nan("");
    struct Case {
        CPoint a;
        CPoint b;
        bool equal;
    };
    // 2.0000000000000004 is the next double above 2.0, so even the smallest difference counts.
    // Zero equals negative zero, and a NaN in either coordinate makes a point unequal to itself.
    for (const Case& c : {Case{{1.0, 2.0}, {1.0, 2.0}, true}, Case{{1.0, 2.0}, {2.0, 1.0}, false},
                          Case{{0.0, 0.0}, {-0.0, 0.0}, true}, Case{{1.0, 2.0}, {1.0, 2.0000000000000004}, false},
                          Case{{nan, 0.0}, {nan, 0.0}, false}, Case{{0.0, nan}, {0.0, nan}, false}}) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

}  // namespace
