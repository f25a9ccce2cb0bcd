#include "ControlPictures.h"

#include "framework/views/PimBiasControl.h"
#include "framework/views/PimFadeRangeControl.h"

namespace {

// The parameters the pictures show, each a selection index from 0.
const char* const kParameterValues = R"(
<structType><type>params</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>level</name><range>0,10</range><default>10</default></value>
  <value><type>int1x7</type><name>position</name><range>0,10</range><default>5</default></value>
  <value><type>int1x7</type><name>direction</name><range>0,10</range><default>3</default></value>
  <value><type>int1x7</type><name>single</name><range>5,5</range><default>5</default></value>
  <value><type>int1x7</type><name>rangeLower</name><default>20</default></value>
  <value><type>int1x7</type><name>rangeUpper</name><default>60</default></value>
  <value><type>int1x7</type><name>fadeLower</name><default>10</default></value>
  <value><type>int1x7</type><name>fadeUpper</name><default>30</default></value>
</structType>
<structType><type>paramsRoot</type><name>$name</name><address>$address</address>
  <struct><type>params</type><name>p</name><address>00 00</address></struct>
</structType>
<struct><type>paramsRoot</type><name>c</name><address>30 00 00 00</address></struct>
)";

std::uint32_t Pixel(const CPimColor& colour) {
    return 0xFF000000u | static_cast<std::uint32_t>(colour.red >> 8) << 16 |
           static_cast<std::uint32_t>(colour.green >> 8) << 8 | static_cast<std::uint32_t>(colour.blue >> 8);
}

constexpr CPimColor kBackground{0x2B00, 0x1300, 0x5800};
constexpr CPimColor kAxis{0xDE00, 0x0000, 0xFF00};
constexpr CPimColor kCurve{0x0000, 0xFF00, 0xDE00};

// '.' outside the control, ' ' background, '+' axis, '#' curve, ':' its glow.
CPalette CurvePalette() {
    return {{0xFFFFFFFFu, '.'},
            {Pixel(kBackground), ' '},
            {Pixel(kAxis), '+'},
            {Pixel(kCurve), '#'},
            {Pixel(kBackground.Interpolate(kCurve, 0.3)), ':'}};
}

class CurveControlTest : public CPictureFixture {
protected:
    // The control "main.c" of the type at (5, 5) with the attributes; the panel is
    // 300 x 40.
    bool BuildControl(const std::string& type, const std::string& size, const std::string& attributes) {
        return Rebuild(FixtureScript(std::string(kParameterValues) + R"(
<panelType><type>p</type><name>main</name><size>300,40</size>
  <control><type>)" + type + R"(</type><name>c</name><position>5,5</position><size>)" +
                                     size + "</size>" + attributes + R"(</control>
</panelType>
<panel><type>p</type></panel>)"));
    }
    template <typename Control>
    Control* Open() {
        if (!Views().OpenRootPanel("main")) {
            ADD_FAILURE() << "main does not open";
        }
        return Find<Control>("main.c");
    }
};

// ---- bias ----

const char* const kBiasReferences = "<directionValueRef>c.p.direction</directionValueRef>"
                                    "<levelValueRef>c.p.level</levelValueRef>"
                                    "<positionValueRef>c.p.position</positionValueRef>";

TEST_F(CurveControlTest, BiasPointsFollowLevelPositionAndDirection) {
    ASSERT_TRUE(BuildControl("bias", "41,21", kBiasReferences)) << Errors();
    auto* bias = Open<CPimBiasControl>();
    ASSERT_NE(bias, nullptr);
    // The curve spans x 6 .. 44 and y 6 .. 24 (hundredths 600 .. 4400, 600 .. 2400);
    // the top level makes the slope -47 hundredths per hundredth.
    const struct {
        std::int32_t level;
        std::int32_t position;
        std::int32_t direction;
        std::array<CPimPoint, 3> points;
    } cases[] = {
        {10, 5, 3, {{{6, 23}, {25, 15}, {44, 6}}}},  // one straight line up to the top edge
        {10, 5, 0, {{{6, 6}, {25, 15}, {44, 15}}}},
        {10, 5, 1, {{{6, 15}, {25, 15}, {44, 6}}}},
        {10, 5, 2, {{{6, 6}, {25, 15}, {44, 6}}}},
        {0, 5, 3, {{{6, 6}, {25, 15}, {44, 23}}}},    // the bottom level turns the slope
        {5, 5, 3, {{{6, 15}, {25, 15}, {44, 15}}}},   // the middle level is flat
        {10, 0, 1, {{{6, 15}, {6, 15}, {25, 6}}}},    // beyond the top edge: moved back along the line
        {0, 10, 0, {{{24, 24}, {44, 15}, {44, 15}}}}, // ... and the bottom edge
        {10, 5, 7, {{{0, 0}, {25, 15}, {0, 0}}}},     // no such direction
    };
    for (const auto& c : cases) {
        Set("c.p.level", c.level);
        Set("c.p.position", c.position);
        Set("c.p.direction", c.direction);
        EXPECT_EQ(bias->GetPoints(), c.points) << c.level << " " << c.position << " " << c.direction;
    }
}

TEST_F(CurveControlTest, BiasDrawsAxesThenTheCurveInsideItsRectangle) {
    ASSERT_TRUE(BuildControl("bias", "41,21", kBiasReferences)) << Errors();
    Open<CPimBiasControl>();
    Platform::CPaintSurface surface(60, 40);
    Paint(surface, 60, 40);
    EXPECT_EQ(surface.GetInkBounds(), (Platform::Rect{5, 5, 46, 26}));
    EXPECT_TRUE(MatchesGolden(surface, {4, 4, 47, 27}, CurvePalette(), "bias-top-straight"));
    EXPECT_EQ(surface.GetPixel(44, 6), Pixel(kCurve)) << "the right end on the top edge";
    EXPECT_EQ(surface.GetPixel(25, 15), Pixel(kCurve)) << "through the centre";
}

TEST_F(CurveControlTest, BiasNeedsItsThreeRangedValuesAndSomeWidth) {
    const struct {
        const char* size;
        std::string attributes;
        const char* message;
    } cases[] = {
        {"3,21", kBiasReferences, "Rectangle width for bias control main.c can not be 0.\n"},
        {"0,21", kBiasReferences, "Rectangle width for bias control main.c can not be 0.\n"},
        {"41,21", "<levelValueRef>c.p.level</levelValueRef><positionValueRef>c.p.position</positionValueRef>",
         "There is no value reference for bias control main.c.\n"},
        {"41,21", std::string(kBiasReferences) + "<valueRef>c.p.level</valueRef>",
         "There is no value reference for bias control main.c.\n"},
        {"41,21",
         "<levelValueRef>c.p.single</levelValueRef><positionValueRef>c.p.position</positionValueRef>"
         "<directionValueRef>c.p.direction</directionValueRef>",
         "Level value for bias control main.c must have some range.\n"},
        {"41,21",
         "<levelValueRef>c.p.level</levelValueRef><positionValueRef>c.p.single</positionValueRef>"
         "<directionValueRef>c.p.direction</directionValueRef>",
         "Position value for bias control main.c must have some range.\n"},
        {"41,21", "<levelValueRef>c.p.none</levelValueRef><positionValueRef>c.p.position</positionValueRef>"
         "<directionValueRef>c.p.direction</directionValueRef>",
         "Unable to convert value reference name c.p.none to value.\nUnable to associate view c.\n"
         "Unable to create control c.\nUnable to create bias control c.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(BuildControl("bias", c.size, c.attributes));
        EXPECT_EQ(Errors().rfind(c.message, 0), 0u) << Errors();
    }
}

TEST_F(CurveControlTest, ABiasLowerThanItsMarginsStillDrawsInside) {
    for (const char* size : {"4,2", "41,1", "41,0"}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(BuildControl("bias", size, kBiasReferences)) << Errors();
        auto* bias = Open<CPimBiasControl>();
        Set("c.p.direction", 2);
        Platform::CPaintSurface surface(60, 40);
        Paint(surface, 60, 40);
        const Platform::Rect ink = surface.GetInkBounds();
        EXPECT_TRUE(ink.right <= 5 + 41 && ink.bottom <= 5 + 2) << ink.right << " " << ink.bottom;
        EXPECT_EQ(bias->GetPoints()[1].x, std::atoi(size) == 4 ? 6 : 25);
    }
}

// ---- fade range ----

const char* const kFadeReferences = "<rangeLowerValueRef>c.p.rangeLower</rangeLowerValueRef>"
                                    "<rangeUpperValueRef>c.p.rangeUpper</rangeUpperValueRef>"
                                    "<fadeWidthUpperValueRef>c.p.fadeUpper</fadeWidthUpperValueRef>"
                                    "<fadeWidthLowerValueRef>c.p.fadeLower</fadeWidthLowerValueRef>";

constexpr CPimColor kOutside{0x7000, 0x7000, 0x7000};
constexpr CPimColor kFade{0x1000, 0xA000, 0x1000};
constexpr CPimColor kRange{0x8000, 0xF000, 0x4000};

// Per box colour a fill character and four for its relief lines (light top, dark bottom).
CPalette FadePalette() {
    CPalette palette{{0xFFFFFFFFu, '.'}};
    const std::pair<CPimColor, const char*> boxes[] = {{kOutside, "o1234"}, {kFade, "f5678"}, {kRange, "rABCD"}};
    for (const auto& [colour, characters] : boxes) {
        palette[Pixel(colour)] = characters[0];
        palette[Pixel(colour.Interpolate(CPimColor{0xFF00, 0xFF00, 0xFF00}, 0.4))] = characters[1];
        palette[Pixel(colour.Interpolate(CPimColor{0xFF00, 0xFF00, 0xFF00}, 0.8))] = characters[2];
        palette[Pixel(colour.Interpolate(CPimColor{}, 0.3))] = characters[3];
        palette[Pixel(colour.Interpolate(CPimColor{}, 0.6))] = characters[4];
    }
    return palette;
}

// The runs of one row: "o0-20 f20-39 ..." (window x, right exclusive).
std::string Runs(Platform::CPaintSurface& surface, std::int32_t y, std::int32_t from, std::int32_t to) {
    const CPalette palette = FadePalette();
    std::string runs;
    std::int32_t start = from;
    for (std::int32_t x = from; x <= to; ++x) {
        if (x == to || surface.GetPixel(x, y) != surface.GetPixel(start, y)) {
            const auto found = palette.find(surface.GetPixel(start, y));
            runs += (runs.empty() ? "" : " ") + std::string(1, found != palette.end() ? found->second : '?') +
                    std::to_string(start) + "-" + std::to_string(x);
            start = x;
        }
    }
    return runs;
}

TEST_F(CurveControlTest, FadeRangeBoxesFollowTheDisplayScale) {
    ASSERT_TRUE(BuildControl("fadeRange", "254,8", std::string("<displayRange>0,127</displayRange>") + kFadeReferences))
        << Errors();
    Open<CPimFadeRangeControl>();
    Platform::CPaintSurface surface(270, 20);
    Paint(surface, 270, 20);
    // Window x = 5 + control x: outside 0-20, fade 20-39, range 39-120, fade 120-180, outside 180-254.
    EXPECT_EQ(Runs(surface, 9, 0, 270), ".0-5 o5-25 f25-44 r44-125 f125-185 o185-259 .259-270");
    EXPECT_TRUE(MatchesGolden(surface, {4, 4, 260, 14}, FadePalette(), "fade-range-20-60"));

    Set("c.p.fadeLower", 0);
    Set("c.p.rangeUpper", 127);
    Platform::CPaintSurface again(270, 20);
    Paint(again, 270, 20);
    EXPECT_EQ(Runs(again, 9, 0, 270), ".0-5 o5-44 r44-259 .259-270")
        << "no fade-in, a range to the display's end and a fade-out beyond it";
}

TEST_F(CurveControlTest, FadeRangeWithoutFadesOrScale) {
    ASSERT_TRUE(BuildControl("fadeRange", "254,8",
                             "<displayRange>0,100</displayRange><rangeLowerValueRef>c.p.rangeLower</rangeLowerValueRef>"
                             "<rangeUpperValueRef>c.p.fadeLower</rangeUpperValueRef>"))
        << Errors();
    Open<CPimFadeRangeControl>();
    Set("c.p.fadeLower", 127);  // the range's upper end, beyond the display range
    Platform::CPaintSurface surface(270, 20);
    Paint(surface, 270, 20);
    EXPECT_EQ(Runs(surface, 9, 0, 270), ".0-5 o5-54 r54-259 .259-270") << "the range stops at the control's edge";

    for (const char* display : {"<displayRange>40,40</displayRange>", ""}) {
        ASSERT_TRUE(BuildControl("fadeRange", "254,8", std::string(display) + kFadeReferences)) << Errors();
        Open<CPimFadeRangeControl>();
        Platform::CPaintSurface empty(270, 20);
        Paint(empty, 270, 20);
        EXPECT_EQ(empty.GetInkBounds(), (Platform::Rect{})) << "no scale: nothing drawn";
    }
}

TEST_F(CurveControlTest, FadeRangeReadFailures) {
    const std::string range = "<rangeLowerValueRef>c.p.rangeLower</rangeLowerValueRef>"
                              "<rangeUpperValueRef>c.p.rangeUpper</rangeUpperValueRef>";
    const struct {
        std::string attributes;
        const char* message;
    } cases[] = {
        {range + "<fadeWidthLowerValueRef>c.p.fadeLower</fadeWidthLowerValueRef>",
         "Either of fade width value references is not defined for fade range. : c\n"},
        {range + "<fadeWidthUpperValueRef>c.p.fadeUpper</fadeWidthUpperValueRef>",
         "Either of fade width value references is not defined for fade range. : c\n"},
        {"<rangeLowerValueRef>c.p.rangeLower</rangeLowerValueRef>",
         "Either or both of range value references are not defined for fade range. : c\n"},
        {range + "<displayRange>10</displayRange>", "Display range is invalid for fade range. : c :10\n"},
        {range + "<displayRange>-1,10</displayRange>", "Display range lower is invalid for fade range. : c : -1,10\n"},
        {range + "<displayRange>10,9</displayRange>", "Display range lower is invalid for fade range. : c : 10,9\n"},
        {range + "<displayRange>0,129</displayRange>", "Display range upper is invalid for fade range. : c : 0,129\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(BuildControl("fadeRange", "254,8", c.attributes));
        EXPECT_EQ(Errors().rfind(c.message, 0), 0u) << Errors();
    }
    EXPECT_TRUE(BuildControl("fadeRange", "254,8", range + "<displayRange>0,128</displayRange>")) << Errors();
}

}  // namespace
