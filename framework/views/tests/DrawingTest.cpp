/*
 * Checks drawing from the bottom up: rectangle intersection, the visibility test, the shapes of
 * the graph drawer, and finally whole panels painted through their frame client. The shape tests
 * share a fixture whose small white surface is painted directly and read back pixel by pixel. The
 * panel tests build views from a script, open the root panel and hand paint calls with update
 * rectangles to its client, so build and open must succeed before a control is looked up.
 */
#include "ViewsFixture.h"

#include "framework/core/PimGraphDrawer.h"
#include "framework/core/PimTextWriter.h"

#include "platform/fakes/PaintSurface.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

TEST(PimRectTest, IntersectKeepsTheOverlapAndCountsTouchingEdges) {
    struct Case {
        CPimRect a;
        CPimRect b;
        bool overlaps;
        CPimRect overlap;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true, {10, 0, 10, 10}},   // touching along an edge
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true, {10, 10, 10, 10}},  // touching at a corner
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false, {}},
        {{0, 0, 10, 10}, {0, -5, 10, -1}, false, {}},
        {{2, 2, 4, 4}, {0, 0, 10, 10}, true, {2, 2, 4, 4}},
    };
    for (const Case& c : cases) {
        // Starts with values no case expects, so a miss must be seen overwriting the rectangle:
        // for 0..10 against 11..20 the result has to become the default one, not stay at 9.
        CPimRect result{9, 9, 9, 9};
        EXPECT_EQ(result.Intersect(c.a, c.b), c.overlaps);
        EXPECT_EQ(result, c.overlap);
    }
}

TEST(DrawInfoTest, UpdateRectanglesDecideVisibility) {
    const std::vector<CPimRect> updates{{0, 0, 10, 10}, {50, 50, 60, 60}};
    // With a null painter the answers can come from the update rectangles alone.
    const CDrawInfo info(nullptr, &updates);
    EXPECT_TRUE(info.IsVisible(CPimRect{10, 0, 20, 10})) << "touches the first along its edge";
    EXPECT_TRUE(info.IsVisible(CPimRect{55, 55, 70, 70}));
    // 11..49 lies in the gap between the two updates, one unit clear of 10 and of 50, so even the
    // touching rule does not reach it.
    EXPECT_FALSE(info.IsVisible(CPimRect{11, 11, 49, 49}));
    EXPECT_TRUE(info.IsVisible(UL::Rect{0, 0, 1, 1}));

    Platform::CPaintSurface surface(30, 30);
    const CDrawInfo onImage(surface.GetPainter());
    EXPECT_TRUE(onImage.IsVisible(CPimRect{25, 25, 40, 40})) << "without rectangles the image decides";
    // The image is 30 wide and this rectangle starts at x 30. Against the image a touching edge
    // does not count, unlike against the update rectangles above.
    EXPECT_FALSE(onImage.IsVisible(CPimRect{30, 0, 40, 10}));
}

class GraphDrawerTest : public ::testing::Test {
protected:
    Platform::CPaintSurface surface{40, 20};
    // Must stay below the surface: members are initialised in declaration order, and this one
    // takes its painter from the surface.
    CDrawInfo info{surface.GetPainter()};
    CGraphDrawer drawer;
};

TEST_F(GraphDrawerTest, ColoursUseTheHighByteOfEachComponent) {
    // The high bytes are FF, 00 and 80, which gives 0xFFFF0080 with full alpha. Green 0x00FF would
    // show up if its low byte were taken or the value rounded up.
    drawer.FillRect(info, {2, 3, 6, 8}, CPimColor{0xFF00, 0x00FF, 0x8000});
    EXPECT_EQ(surface.GetPixel(2, 3), 0xFFFF0080u);
    EXPECT_EQ(surface.GetInkBounds(), (Platform::Rect{2, 3, 6, 8})) << "[left, right) x [top, bottom)";
}

TEST_F(GraphDrawerTest, OnePointPolylineSetsOnePixel) {
    // One point has no segment to draw, yet pixel (7, 4) must be set; as a half-open rectangle
    // that is {7, 4, 8, 5}.
    drawer.DrawPolyline(info, {{7, 4}}, 1, CPimColor{0, 0, 0});
    EXPECT_EQ(surface.GetInkBounds(), (Platform::Rect{7, 4, 8, 5}));
}

TEST_F(GraphDrawerTest, DashedLineToLeavesGaps) {
    drawer.lineStyle = CPimGraphDrawer::kDash;
    drawer.MoveTo(info, {0, 10});
    drawer.LineTo(info, {35, 10}, 1, CPimColor{0xFF00, 0, 0});
    int gaps = 0;
    for (int x = 0; x < 35; ++x) {
        // Adds up white pixels, not separate gaps; the end point at x 35 is left out here and must
        // be inked, as checked below.
        gaps += surface.GetPixel(x, 10) == kWhite;
    }
    EXPECT_GT(gaps, 5);
    EXPECT_EQ(surface.GetPixel(35, 10), 0xFFFF0000u);
}

TEST_F(GraphDrawerTest, ClippingNestsAndEnds) {
    EXPECT_FALSE(drawer.EndClip(info)) << "nothing to end";
    // False here does not mean that nothing was clipped: the 30 by 15 polygon below leaves ink in
    // 10 by 10 only, and EndClip still finds a clip to end.
    EXPECT_FALSE(drawer.BeginClip(info, {0, 0, 10, 10})) << "one rectangle is not complex";
    drawer.FillPolygon(info, {{0, 0}, {30, 0}, {30, 15}, {0, 15}}, CPimColor{0, 0xFF00, 0});
    EXPECT_TRUE(drawer.EndClip(info));
    EXPECT_EQ(surface.GetInkBounds(), (Platform::Rect{0, 0, 10, 10}));
}

TEST(GraphDrawerFactoryTest, DrawersComeFromTheResourceFactory) {
    CPimResourceManager resources;
    CPimResourceManager::Publish(&resources);
    EXPECT_EQ(PimCreateGraphDrawer(), nullptr) << "no factory: no shapes drawn";
    resources.SetResourceFactory(std::make_unique<CResourceFactory>());
    EXPECT_NE(dynamic_cast<CGraphDrawer*>(PimCreateGraphDrawer().get()), nullptr);
    // The manager is a local object, so it is withdrawn before it goes out of scope; otherwise the
    // published pointer would outlive it.
    CPimResourceManager::Publish(nullptr);
}

// Each row of the picture: '#' for the shape's colour, '.' for the white background.
std::vector<std::string> Picture(Platform::CPaintSurface& surface, int width, int height, std::uint32_t ink) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = surface.GetPixel(x, y);
            // A third colour becomes '?', so a blended or wrong pixel fails the comparison visibly
            // instead of passing as background.
            row += pixel == ink ? '#' : pixel == kWhite ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(GraphDrawerTest, ShapesMatchTheirPicture) {
    const CPimColor black{0, 0, 0};
    // The right and bottom of a filled rectangle are exclusive: {1, 1, 4, 3} inks columns 1..3 of
    // rows 1..2. The polyline, the polygon and LineTo below include their end coordinates, so the
    // polygon from 11 to 14 is four columns wide.
    drawer.FillRect(info, {1, 1, 4, 3}, black);
    drawer.DrawPolyline(info, {{6, 1}, {9, 1}, {9, 4}}, 1, black);
    drawer.FillPolygon(info, {{11, 1}, {14, 1}, {14, 4}, {11, 4}}, black);
    drawer.MoveTo(info, {1, 6});
    drawer.LineTo(info, {4, 6}, 1, black);
    drawer.DrawPolyline(info, {{6, 6}}, 1, black);
    EXPECT_EQ(Picture(surface, 16, 8, 0xFF000000u), (std::vector<std::string>{
                                                        "................",
                                                        ".###..####.####.",
                                                        ".###.....#.####.",
                                                        ".........#.####.",
                                                        ".........#.####.",
                                                        "................",
                                                        ".####.#.........",
                                                        "................",
                                                    }));
}

class PanelDrawingTest : public CViewsFixture {};

TEST_F(PanelDrawingTest, LaterChildrenPaintOverEarlierOnes) {
    ASSERT_TRUE(Build(FixtureScript(R"(
<panelType><type>inner</type><name>inner</name><position>0,0</position><size>8,8</size>
  <control><type>test</type><name>deep</name><position>0,0</position><size>8,8</size></control>
</panelType>
<panelType><type>p</type><name>main</name><size>16,8</size>
  <panel><type>inner</type></panel>
  <control><type>test</type><name>under</name><position>2,0</position><size>8,8</size></control>
  <control><type>test</type><name>over</name><position>6,0</position><size>8,8</size></control>
</panelType>
<panel><type>p</type></panel>)")));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    // The views span x 0..8, 2..10 and 6..14. Pixel 1 therefore belongs to the inner panel alone,
    // 4 to two views, 7 to all three, and 15 to none.
    Find("main.inner.deep")->fill = CPimColor{0xFF00, 0, 0};
    Find("main.under")->fill = CPimColor{0, 0xFF00, 0};
    Find("main.over")->fill = CPimColor{0, 0, 0xFF00};
    Platform::CPaintSurface surface(16, 8);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 16, 8}});
    EXPECT_EQ(surface.GetPixel(1, 4), 0xFFFF0000u) << "the child panel first";
    EXPECT_EQ(surface.GetPixel(4, 4), 0xFF00FF00u);
    EXPECT_EQ(surface.GetPixel(7, 4), 0xFF0000FFu) << "the later control on top";
    EXPECT_EQ(surface.GetPixel(15, 4), kWhite);
}

TEST_F(PanelDrawingTest, APaintReachesOnlyTheViewsItsRectanglesTouch) {
    ASSERT_TRUE(Build(FixtureScript()));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CTestControl* ok = Find("main.tools.ok");
    CTestControl* free = Find("main.free");
    Platform::CPaintSurface surface(640, 480);
    // The box around both rectangles would reach the ok control, which the next paint touches at
    // 125..130, 55..60. That it stays undrawn shows that the rectangles are tested one by one.
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 50, 50}, {400, 300, 401, 301}});
    EXPECT_TRUE(ok->drawn.empty());
    EXPECT_EQ(free->drawn.size(), 1u);
    Client("main").OnFramePaint(surface.GetPainter(), {{125, 55, 130, 60}});
    EXPECT_EQ(ok->drawn.size(), 1u) << "its corner touches the update";
    Set("wq.v.showTools", 0);
    // The list of draws grows over the whole test, so a count still at 1 after a paint of the full
    // window means no new draw.
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 640, 480}});
    EXPECT_EQ(ok->drawn.size(), 1u) << "closed views draw nothing";
}

}  // namespace
