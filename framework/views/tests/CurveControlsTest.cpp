/*
 * Checks the geometry, the drawing and the read errors of four controls that picture parameters:
 * bias, fade range, envelope and LFO. Each test builds a one-control panel from script text, opens
 * it, changes values below "c.p" with Set and then reads the computed points or paints to a
 * surface in memory. Points are compared exactly, while whole pictures go through a palette of
 * characters and are matched against golden text files. Building must come before opening, and a
 * test that builds repeatedly has to fetch its control again after each build.
 */
#include "ControlPictures.h"

#include "framework/views/PimBiasControl.h"
#include "framework/views/PimEnvelopeControl.h"
#include "framework/views/PimFadeRangeControl.h"
#include "framework/views/PimLfoControl.h"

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
  <value><type>int1x7</type><name>l0</name><default>0</default></value>
  <value><type>int1x7</type><name>l1</name><default>127</default></value>
  <value><type>int1x7</type><name>l2</name><default>64</default></value>
  <value><type>int1x7</type><name>l3</name><default>32</default></value>
  <value><type>int1x7</type><name>l4</name><default>0</default></value>
  <value><type>int1x7</type><name>t1</name><default>0</default></value>
  <value><type>int1x7</type><name>t2</name><default>0</default></value>
  <value><type>int1x7</type><name>t3</name><default>0</default></value>
  <value><type>int1x7</type><name>t4</name><default>0</default></value>
  <value><type>int5x7</type><name>unbounded</name><range>-2147483648,2147483647</range><default>7</default></value>
  <value><type>int1x7</type><name>wave</name><range>0,20</range><default>0</default></value>
  <value><type>int2x7</type><name>rate</name><range>0,200</range><default>0</default></value>
  <value><type>int1x7</type><name>offset</name><range>0,4</range><default>2</default></value>
  <value><type>int1x7</type><name>delay</name><default>0</default></value>
  <value><type>int1x7</type><name>fadeMode</name><range>0,10</range><default>0</default></value>
  <value><type>int1x7</type><name>fadeTime</name><default>0</default></value>
</structType>
<structType><type>paramsRoot</type><name>$name</name><address>$address</address>
  <struct><type>params</type><name>p</name><address>00 00</address></struct>
</structType>
<struct><type>paramsRoot</type><name>c</name><address>30 00 00 00</address></struct>
)";

// Turns a colour with 16 bits per channel into the surface's opaque 0xAARRGGBB form by keeping the
// high byte of each channel. kBackground, for example, becomes 0xFF2B1358.
std::uint32_t Pixel(const CPimColor& colour) {
    return 0xFF000000u | static_cast<std::uint32_t>(colour.red >> 8) << 16 |
           static_cast<std::uint32_t>(colour.green >> 8) << 8 | static_cast<std::uint32_t>(colour.blue >> 8);
}

// These must equal what the controls paint, because the palette looks up whole pixel values: a
// colour one step off would read as '?' in every picture.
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

// Builds and opens a single control of any type in a panel named "main", so that the tests differ
// only in type, size and references. Building and opening are separate steps because the failure
// tests need the build's result and its error text without a window.
class CurveControlTest : public CPictureFixture {
protected:
    // The control "main.c" of the type at (5, 5) with the attributes; the panel is
    // 300 x 40.
    bool BuildControl(const std::string& type, const std::string& size, const std::string& attributes,
                      const std::string& position = "5,5") {
        // Rebuild first drops what an earlier build made, so a control pointer fetched before this
        // call must not be used after it.
        return Rebuild(FixtureScript(std::string(kParameterValues) + R"(
<panelType><type>p</type><name>main</name><size>300,40</size>
  <control><type>)" + type + R"(</type><name>c</name><position>)" + position + "</position><size>" +
                                     size + "</size>" + attributes + R"(</control>
</panelType>
<panel><type>p</type></panel>)"));
    }
    template <typename Control>
    Control* Open() {
        // A fatal ASSERT needs a function that returns void, so a panel that does not open is
        // recorded here as a plain failure and the lookup still runs.
        if (!Views().OpenRootPanel("main")) {
            ADD_FAILURE() << "main does not open";
        }
        return Find<Control>("main.c");
    }
};

// The references of an envelope's curve and of an LFO, each to a value of the fixture's struct.
const char* const kEnvelopeCurveReferences =
    "<L1ValueRef>c.p.l1</L1ValueRef><L2ValueRef>c.p.l2</L2ValueRef><L3ValueRef>c.p.l3</L3ValueRef>"
    "<T1ValueRef>c.p.t1</T1ValueRef><T2ValueRef>c.p.t2</T2ValueRef><T3ValueRef>c.p.t3</T3ValueRef>"
    "<T4ValueRef>c.p.t4</T4ValueRef>";
// The control takes no subset of these six: NeedsSixReferences gives the rate alone and expects
// the build to fail.
const char* const kLfoReferences =
    "<fadeTimeValueRef>c.p.fadeTime</fadeTimeValueRef><rateValueRef>c.p.rate</rateValueRef>"
    "<waveFormValueRef>c.p.wave</waveFormValueRef><offsetValueRef>c.p.offset</offsetValueRef>"
    "<delayTimeValueRef>c.p.delay</delayTimeValueRef><fadeModeValueRef>c.p.fadeMode</fadeModeValueRef>";

// ---- bias ----

const char* const kBiasReferences = "<directionValueRef>c.p.direction</directionValueRef>"
                                    "<levelValueRef>c.p.level</levelValueRef>"
                                    "<positionValueRef>c.p.position</positionValueRef>";

// The position picks the x of the middle point, the level sets the slope through it and the
// direction decides which of the two sides follow that slope. With position 5 of 10 the middle is
// 6 + 38 x 5 / 10 = 25. At level 10 the right end is 19 columns further and 19 x 0.47 = 8.93 rows
// higher, so y is 15 - 8.93 = 6.07, cut to 6, and the left end is 23.93, cut to 23.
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
        // Left end, middle, right end. Where an end leaves the curve's area it slides along the
        // line: with position 0 the right end would lie at 15 - 38 x 0.47, above the top row 6, so
        // it stops after 9 / 0.47 = 19.1 columns, at x 25.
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
    // The test paints nothing between Set and GetPoints, so the points must already be up to date
    // once the values have changed.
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
    // The right and bottom edges are exclusive: 5 + 41 = 46 and 5 + 21 = 26. Nothing may be
    // painted outside the control, and the background has to reach its borders.
    EXPECT_EQ(surface.GetInkBounds(), (Platform::Rect{5, 5, 46, 26}));
    EXPECT_TRUE(MatchesGolden(surface, {4, 4, 47, 27}, CurvePalette(), "bias-top-straight"));
    // The golden comparison accepts a pixel that is off by one, so these two checks pin the exact
    // place of the curve.
    EXPECT_EQ(surface.GetPixel(44, 6), Pixel(kCurve)) << "the right end on the top edge";
    EXPECT_EQ(surface.GetPixel(25, 15), Pixel(kCurve)) << "through the centre";
}

// The curve's width is the control's width less 3, as 41 gives 38 columns. A width of 3 therefore
// leaves nothing to divide the position over, and 4 is the least that builds. The reference count
// must be exactly three: two references, or a fourth ordinary one, end in the same message. A
// value with the range 5,5 has a single index and so no scale.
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
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix: the message must come first, and further lines may follow it.
        EXPECT_EQ(Errors().rfind(c.message, 0), 0u) << Errors();
    }
}

TEST_F(CurveControlTest, ABiasLowerThanItsMarginsStillDrawsInside) {
    for (const char* size : {"4,2", "41,1", "41,0"}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(BuildControl("bias", size, kBiasReferences)) << Errors();
        auto* bias = Open<CPimBiasControl>();
        // Direction 2 slopes both sides, so both ends of the curve press against the low control's
        // edges.
        Set("c.p.direction", 2);
        Platform::CPaintSurface surface(60, 40);
        Paint(surface, 60, 40);
        const Platform::Rect ink = surface.GetInkBounds();
        // One bound serves the three sizes: the widest is 41 and the highest is 2.
        EXPECT_TRUE(ink.right <= 5 + 41 && ink.bottom <= 5 + 2) << ink.right << " " << ink.bottom;
        // atoi stops at the comma and so reads the width. A width of 4 leaves one column for the
        // curve, and the middle at 6 + 0.5 is cut to 6.
        EXPECT_EQ(bias->GetPoints()[1].x, std::atoi(size) == 4 ? 6 : 25);
    }
}

// A 3-pixel curve on the edge of a control only a few pixels high would reach past
// it: the bias, the envelope and the LFO keep their drawing inside their rectangle.
TEST_F(CurveControlTest, CurvesOfLowControlsStayInsideTheirRectangle) {
    const std::pair<const char*, std::string> controls[] = {
        {"bias", kBiasReferences},
        {"envelope", kEnvelopeCurveReferences},
        {"lfo", kLfoReferences},
    };
    // Each size comes with the window rectangle it fills from (5, 5), right and bottom exclusive;
    // "41,3" ends at x 46 and y 8.
    const std::pair<const char*, Platform::Rect> sizes[] = {
        {"41,3", {5, 5, 46, 8}}, {"41,2", {5, 5, 46, 7}}, {"41,1", {5, 5, 46, 6}}, {"4,2", {5, 5, 9, 7}}};
    for (const auto& [type, attributes] : controls) {
        for (const auto& [size, rect] : sizes) {
            SCOPED_TRACE(std::string(type) + " " + size);
            ASSERT_TRUE(BuildControl(type, size, attributes)) << Errors();
            // The base type fits the three controls, and the pointer is not needed: opening the
            // panel is what makes Paint possible.
            Open<CPimControl>();
            Platform::CPaintSurface surface(60, 40);
            Paint(surface, 60, 40);
            const Platform::Rect ink = surface.GetInkBounds();
            EXPECT_TRUE(ink.left >= rect.left && ink.top >= rect.top && ink.right <= rect.right &&
                        ink.bottom <= rect.bottom)
                << ink.left << "," << ink.top << " to " << ink.right << "," << ink.bottom;
        }
    }
}

// ---- fade range ----

const char* const kFadeReferences = "<rangeLowerValueRef>c.p.rangeLower</rangeLowerValueRef>"
                                    "<rangeUpperValueRef>c.p.rangeUpper</rangeUpperValueRef>"
                                    "<fadeWidthUpperValueRef>c.p.fadeUpper</fadeWidthUpperValueRef>"
                                    "<fadeWidthLowerValueRef>c.p.fadeLower</fadeWidthLowerValueRef>";

// The fills of the three kinds of box. The relief shades are derived from them in the palette, so
// a changed fill changes its four line colours as well.
constexpr CPimColor kOutsideColor{0x7000, 0x7000, 0x7000};
constexpr CPimColor kFade{0x1000, 0xA000, 0x1000};
constexpr CPimColor kRange{0x8000, 0xF000, 0x4000};

// Per box colour a fill character and four for its relief lines (light top, dark bottom).
CPalette FadePalette() {
    CPalette palette{{0xFFFFFFFFu, '.'}};
    const std::pair<CPimColor, const char*> boxes[] = {{kOutsideColor, "o1234"}, {kFade, "f5678"}, {kRange, "rABCD"}};
    // The order inside the string is fixed: the fill, then the shades 0.4 and 0.8 towards white,
    // then those 0.3 and 0.6 towards the dark end. The golden files are written in these
    // characters, so swapping two of them would break the comparison.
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
        // The end of the row closes the last run. Testing x == to first also keeps the loop from
        // reading the pixel at `to`, which may lie outside the surface. Raw pixels are compared,
        // not characters, so two different unknown colours still form two runs.
        if (x == to || surface.GetPixel(x, y) != surface.GetPixel(start, y)) {
            const auto found = palette.find(surface.GetPixel(start, y));
            runs += (runs.empty() ? "" : " ") + std::string(1, found != palette.end() ? found->second : '?') +
                    std::to_string(start) + "-" + std::to_string(x);
            start = x;
        }
    }
    return runs;
}

// The display range 0 to 127 is spread over 254 pixels, about two per unit. The fade widths are
// added outside the range: the fade-in starts at 20 - 10 = 10, near control x 20, and the fade-out
// ends at 60 + 30 = 90, near x 180.
TEST_F(CurveControlTest, FadeRangeBoxesFollowTheDisplayScale) {
    ASSERT_TRUE(BuildControl("fadeRange", "254,8", std::string("<displayRange>0,127</displayRange>") + kFadeReferences))
        << Errors();
    Open<CPimFadeRangeControl>();
    Platform::CPaintSurface surface(270, 20);
    Paint(surface, 270, 20);
    // Window x = 5 + control x: outside 0-20, fade 20-39, range 39-120, fade 120-180, outside 180-254.
    EXPECT_EQ(Runs(surface, 9, 0, 270), ".0-5 o5-25 f25-44 r44-125 f125-185 o185-259 .259-270");
    EXPECT_TRUE(MatchesGolden(surface, {4, 4, 260, 14}, FadePalette(), "fade-range-20-60"));

    // A width of 0 must remove the fade-in box entirely, leaving the outside box and the range to
    // meet at x 44. With the range's end at 127 the fade-out would begin past the scale and so
    // takes no pixels.
    Set("c.p.fadeLower", 0);
    Set("c.p.rangeUpper", 127);
    Platform::CPaintSurface again(270, 20);
    Paint(again, 270, 20);
    EXPECT_EQ(Runs(again, 9, 0, 270), ".0-5 o5-44 r44-259 .259-270")
        << "no fade-in, a range to the display's end and a fade-out beyond it";
}

// Ordinary value references come first; the range and fade values are read where
// their own attributes put them.
TEST_F(CurveControlTest, FadeRangeReadsItsValuesBehindOrdinaryReferences) {
    // The ordinary reference holds the value 0. If the control counted its range and fade values
    // from the first reference, it would take that 0 as the range's lower end, and the row would
    // differ from the one expected without it.
    ASSERT_TRUE(BuildControl("fadeRange", "254,8",
                             std::string("<valueRef>c.p.t1</valueRef><displayRange>0,127</displayRange>") +
                                 kFadeReferences))
        << Errors();
    Open<CPimFadeRangeControl>();
    Platform::CPaintSurface surface(270, 20);
    Paint(surface, 270, 20);
    EXPECT_EQ(Runs(surface, 9, 0, 270), ".0-5 o5-25 f25-44 r44-125 f125-185 o185-259 .259-270");
}

TEST_F(CurveControlTest, FadeRangeWithoutFadesOrScale) {
    // Both fade references may be left out together, in which case the range borders directly on
    // the outside boxes.
    ASSERT_TRUE(BuildControl("fadeRange", "254,8",
                             "<displayRange>0,100</displayRange><rangeLowerValueRef>c.p.rangeLower</rangeLowerValueRef>"
                             "<rangeUpperValueRef>c.p.fadeLower</rangeUpperValueRef>"))
        << Errors();
    Open<CPimFadeRangeControl>();
    Set("c.p.fadeLower", 127);  // the range's upper end, beyond the display range
    Platform::CPaintSurface surface(270, 20);
    Paint(surface, 270, 20);
    EXPECT_EQ(Runs(surface, 9, 0, 270), ".0-5 o5-54 r54-259 .259-270") << "the range stops at the control's edge";

    // A display range whose ends are equal, or none at all, is accepted by the build, but there is
    // no span to divide by. The control then paints nothing, not even its background.
    for (const char* display : {"<displayRange>40,40</displayRange>", ""}) {
        ASSERT_TRUE(BuildControl("fadeRange", "254,8", std::string(display) + kFadeReferences)) << Errors();
        Open<CPimFadeRangeControl>();
        Platform::CPaintSurface empty(270, 20);
        Paint(empty, 270, 20);
        EXPECT_EQ(empty.GetInkBounds(), (Platform::Rect{})) << "no scale: nothing drawn";
    }
}

// The range references are needed as a pair, and the fade references must be given both or not at
// all. The display range needs two numbers, a lower end that is neither negative nor above the
// upper end, and an upper end of at most 128.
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
    // The counterpart of the 0,129 case: 128 is the last upper end that is accepted. It also shows
    // that a range without fades is complete.
    EXPECT_TRUE(BuildControl("fadeRange", "254,8", range + "<displayRange>0,128</displayRange>")) << Errors();
}

// Script numbers may be anything: rectangles near the ends of the 32-bit range, or
// huge, neither overflow nor make a huge curve.
TEST_F(CurveControlTest, ExtremeRectanglesAreSafe) {
    const std::pair<const char*, std::string> controls[] = {
        {"bias", kBiasReferences},
        {"fadeRange", std::string("<displayRange>0,127</displayRange>") + kFadeReferences},
        {"envelope", kEnvelopeCurveReferences},
        {"lfo", kLfoReferences},
    };
    // The first rectangle starts 647 below the largest 32-bit number and is 2000 wide, so its
    // right edge does not fit into 32 bits. The second starts at the smallest number, and the
    // third spans the whole positive range.
    const std::pair<const char*, const char*> rectangles[] = {
        {"2147483000,2147483000", "2000,2000"},
        {"-2147483648,-2147483648", "100,50"},
        {"0,0", "2147483647,2147483647"},
    };
    for (const auto& [type, attributes] : controls) {
        for (const auto& [position, size] : rectangles) {
            SCOPED_TRACE(std::string(type) + " at " + position + " size " + size);
            ASSERT_TRUE(BuildControl(type, size, attributes, position)) << Errors();
            auto* control = Open<CPimControl>();
            ASSERT_NE(control, nullptr);
            // These values exist whichever control is built. Level 0 gives the bias its steepest
            // downward slope, and rate 127 gives the LFO a short period, so that many waves would
            // fit into a huge width.
            Set("c.p.level", 0);
            Set("c.p.rate", 127);
            if (auto* lfo = dynamic_cast<CPimLfoControl*>(control)) {
                // The curve normally has a point per column, which for a width of 2147483647 would
                // exhaust the memory; its length therefore has to be capped.
                EXPECT_LE(lfo->GetCurve().size(), 65536u);
            }
            Platform::CPaintSurface surface(20, 20);
            // Drawn directly and not through the panel, since a control at these positions lies
            // mostly or wholly outside the visible area and might otherwise not be asked to draw.
            control->Draw(CDrawInfo(surface.GetPainter()));
        }
    }
}

// ---- envelope ----

const char* const kEnvelopeReferences =
    "<T4ValueRef>c.p.t4</T4ValueRef><L0ValueRef>c.p.l0</L0ValueRef><L1ValueRef>c.p.l1</L1ValueRef>"
    "<T1ValueRef>c.p.t1</T1ValueRef><L2ValueRef>c.p.l2</L2ValueRef><T2ValueRef>c.p.t2</T2ValueRef>"
    "<L3ValueRef>c.p.l3</L3ValueRef><T3ValueRef>c.p.t3</T3ValueRef><L4ValueRef>c.p.l4</L4ValueRef>";

TEST_F(CurveControlTest, EnvelopePointsStepThroughLevelsAndTimes) {
    // The references are given in mixed order, T4 first, so the expected points come out only if
    // each value is found by its attribute's name and not by its place in the list.
    ASSERT_TRUE(BuildControl("envelope", "101,43", kEnvelopeReferences)) << Errors();
    auto* envelope = Open<CPimEnvelopeControl>();
    ASSERT_NE(envelope, nullptr);
    // x from 6; a time of index i moves i x 99 / 128 / 5 pixels, a level of index i
    // rises i x 41 / 128 pixels above y 46.
    using CPoints = std::array<CPimPoint, 7>;
    // The levels 127, 64 and 32 rise 40.7, 20.5 and 10.25 pixels, cut to 40, 20 and 10, which
    // gives y 6, 26 and 36. The fourth and fifth points share x 26: the sustain ends there and,
    // with T4 at 0, the drop to L4 takes no width.
    EXPECT_EQ(envelope->GetPoints(), (CPoints{{{6, 46}, {6, 6}, {6, 26}, {6, 36}, {26, 36}, {26, 46}, {104, 46}}}))
        << "times 0: P0 to P3 on one x, a sustain of a fifth of the width, a vertical drop to L4";

    for (const char* time : {"c.p.t1", "c.p.t2", "c.p.t3", "c.p.t4"}) {
        Set(time, 127);
    }
    Set("c.p.l4", 127);
    // Index 127 moves 127 x 99 / 128 / 5 = 19.6 pixels, cut to 19. The cut is made for each
    // segment, so three of them end at 6 + 57 = 63 and not at 64. The sustain adds 20, T4 another
    // 19, and the last point stays at the right end, x 104.
    EXPECT_EQ(envelope->GetPoints(), (CPoints{{{6, 46}, {25, 6}, {44, 26}, {63, 36}, {83, 36}, {102, 6}, {104, 6}}}))
        << "each time segment at most a fifth of the width";

    Platform::CPaintSurface surface(120, 60);
    Paint(surface, 120, 60);
    EXPECT_EQ(surface.GetInkBounds(), (Platform::Rect{5, 5, 106, 48}));
    EXPECT_TRUE(MatchesGolden(surface, {4, 4, 107, 49}, CurvePalette(), "envelope-full-times"));
}

// L0 and L4 may be missing and then lie on the base line. The value "unbounded" spans 2 to the
// power of 32 numbers, more than a 32-bit count can hold, so it offers no indices. As L2 it adds
// no height and as T2 no width, which puts the third point back at (6, 46).
TEST_F(CurveControlTest, EnvelopeParametersWithoutReferenceOrIndicesCountAsZero) {
    ASSERT_TRUE(BuildControl("envelope", "101,43",
                             "<L1ValueRef>c.p.l1</L1ValueRef><L2ValueRef>c.p.unbounded</L2ValueRef>"
                             "<L3ValueRef>c.p.l3</L3ValueRef><T1ValueRef>c.p.t1</T1ValueRef>"
                             "<T2ValueRef>c.p.unbounded</T2ValueRef><T3ValueRef>c.p.t3</T3ValueRef>"
                             "<T4ValueRef>c.p.t4</T4ValueRef>"))
        << Errors();
    auto* envelope = Open<CPimEnvelopeControl>();
    const std::array<CPimPoint, 7> points = envelope->GetPoints();
    EXPECT_EQ(points[0], (CPimPoint{6, 46})) << "no L0";
    EXPECT_EQ(points[2], (CPimPoint{6, 46})) << "a value without indices: index 0 of 1";
    EXPECT_EQ(points[5].y, 46) << "no L4";
}

// The message lists the missing names, levels before times. L4 is absent from the first build too
// but is not named, because it is optional, as the second list also shows for L0.
TEST_F(CurveControlTest, EnvelopeNamesTheMissingReferences) {
    EXPECT_FALSE(BuildControl("envelope", "101,43",
                              "<L0ValueRef>c.p.l0</L0ValueRef><L2ValueRef>c.p.l2</L2ValueRef>"
                              "<L3ValueRef>c.p.l3</L3ValueRef><T1ValueRef>c.p.t1</T1ValueRef>"
                              "<T2ValueRef>c.p.t2</T2ValueRef><T4ValueRef>c.p.t4</T4ValueRef>"));
    EXPECT_EQ(Errors().rfind("There is no value reference L1, T3 for envelope control c.\n", 0), 0u) << Errors();
    EXPECT_FALSE(BuildControl("envelope", "101,43", ""));
    EXPECT_EQ(Errors().rfind("There is no value reference L1, L2, L3, T1, T2, T3, T4 for envelope control c.\n", 0),
              0u)
        << Errors();
}

// ---- LFO ----

class LfoTest : public CurveControlTest {
protected:
    // 227 x 43 at the window's left edge: columns 1 .. 225, rows 1 .. 42, centre row 21,
    // amplitude 10 pixels.
    CPimLfoControl* BuildLfo(const std::string& size = "227,43") {
        // At position 0,0 the control's columns are the window's columns, so the curve's points
        // can be compared without adding an offset. The values start at their defaults: rate 0,
        // sine, offset 2, no delay and no fade.
        if (!BuildControl("lfo", size, kLfoReferences, "0,0")) {
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        return Open<CPimLfoControl>();
    }
    // The curve's y at the columns.
    static std::vector<std::int32_t> At(const CPimLfoControl& lfo, const std::vector<std::int32_t>& columns) {
        std::vector<std::int32_t> ys;
        for (const std::int32_t x : columns) {
            const CPimPoints& curve = lfo.GetCurve();
            const auto found = std::find_if(curve.begin(), curve.end(), [x](const CPimPoint& p) { return p.x == x; });
            // A column without a point gives -1, which is no row of the curve, so a gap shows up
            // as a mismatch and does not shorten the list.
            ys.push_back(found != curve.end() ? found->y : -1);
        }
        return ys;
    }
};

// The period in columns shrinks as the rate grows to 127. From 128 on the rates follow another
// scale on which it grows again, from 6 columns to 343 at rate 150, longer than the curve itself.
TEST_F(LfoTest, ThePeriodFollowsTheRate) {
    CPimLfoControl* lfo = BuildLfo();
    ASSERT_NE(lfo, nullptr);
    const struct {
        std::int32_t rate;
        std::int32_t period;
    } cases[] = {
        {0, 100}, {127, 6}, {64, 12}, {128, 6}, {138, 11}, {149, 100}, {150, 343},
    };
    for (const auto& c : cases) {
        Set("c.p.rate", c.rate);
        EXPECT_EQ(lfo->GetPeriod(), c.period) << c.rate;
        // The number of points depends on the width alone: 227 less a border column on each side,
        // whatever the period.
        EXPECT_EQ(lfo->GetCurve().size(), 225u);
    }
    for (const std::int32_t rate : {151, 200}) {
        Set("c.p.rate", rate);
        EXPECT_EQ(lfo->GetPeriod(), 4) << rate << ": a negative frequency gives the least period";
        EXPECT_EQ(lfo->GetCurve().size(), 225u) << rate;
    }
    // This build replaces the first control, so `lfo` is not used again. The same rate 127 that
    // gives 6 columns at width 227 would give fewer here, and the lower limit takes over.
    CPimLfoControl* narrow = BuildLfo("40,43");
    Set("c.p.rate", 127);
    EXPECT_EQ(narrow->GetPeriod(), 4) << "never below 4 pixels";
}

TEST_F(LfoTest, EachWaveFormAtItsColumns) {
    CPimLfoControl* lfo = BuildLfo();
    ASSERT_NE(lfo, nullptr);
    // Rate 0: a period of 100 columns from column 1; offset 2 centres the curve on
    // row 21; positive values go up.
    const struct {
        std::int32_t wave;
        // The columns to look at and, in the same order, the rows expected there. For the saws and
        // the square they sit on both sides of a jump: the square is high up to column 50, low
        // from 51 to 100, and high again at 101.
        std::vector<std::int32_t> columns;
        std::vector<std::int32_t> rows;
    } cases[] = {
        {0, {1, 26, 51, 76, 101}, {21, 11, 21, 31, 21}},            // sine
        {1, {1, 26, 51, 76, 101}, {21, 11, 21, 31, 21}},            // triangle
        {2, {1, 26, 51, 76, 100}, {31, 26, 21, 16, 11}},            // rising saw
        {3, {1, 26, 51, 76, 101}, {11, 16, 21, 26, 11}},            // falling saw
        {4, {1, 50, 51, 100, 101}, {11, 11, 31, 31, 11}},           // square
        {5, {1, 13, 14, 27, 28, 49}, {21, 21, 20, 13, 13, 21}},     // random: points at 0, 12, 26, 48
        {6, {1, 51, 100, 101, 200}, {31, 26, 21, 21, 21}},          // bend up, then flat
        {7, {1, 51, 101}, {11, 16, 21}},                            // bend down
        {8, {1, 7, 14, 26, 51, 76}, {21, 16, 11, 11, 21, 31}},      // trapezoid
        {9, {1, 100, 101, 200, 201, 225}, {29, 29, 21, 21, 16, 16}}, // sample and hold: one level per period
        {10, {1, 2, 3, 4}, {29, 21, 16, 13}},                       // chaos: a level per column
    };
    for (const auto& c : cases) {
        Set("c.p.wave", c.wave);
        EXPECT_EQ(At(*lfo, c.columns), c.rows) << "wave form " << c.wave;
        // A copy, so that the curve made by Refresh is compared with the earlier one and not with
        // itself. The random forms must repeat as well, or the picture would change at each
        // refresh; sample and hold and chaos even run through the same levels, 29, 21, 16.
        const CPimPoints first = lfo->GetCurve();
        lfo->Refresh();
        EXPECT_EQ(lfo->GetCurve(), first) << "wave form " << c.wave << " repeats";
    }
    Set("c.p.rate", 0);
    // The offset moves the centre row from 21 to 31 at index 0 and to 11 at index 4. The sine
    // keeps its amplitude of 10 rows, so its peak at column 26 goes to row 21 and to row 1.
    Set("c.p.offset", 0);
    Set("c.p.wave", 0);
    EXPECT_EQ(At(*lfo, {1, 26, 76}), (std::vector<std::int32_t>{31, 21, 41})) << "offset 0 centres on value -100";
    Set("c.p.offset", 4);
    EXPECT_EQ(At(*lfo, {1, 26, 76}), (std::vector<std::int32_t>{11, 1, 21})) << "offset 4: value 100, clamped";
}

TEST_F(LfoTest, ADelayedFadeStartsFlatAndReachesFullAmplitudeAtItsEnd) {
    CPimLfoControl* lfo = BuildLfo();
    ASSERT_NE(lfo, nullptr);
    Set("c.p.delay", 127);
    Set("c.p.fadeTime", 127);
    // Half a second takes 100 columns here. The delay of 0.5 s therefore ends at 1 + 100 = 101,
    // and the fade of another 0.5 s ends at 201.
    EXPECT_EQ(lfo->GetDelayMarker(), 101);
    EXPECT_EQ(lfo->GetFadeEndMarker(), 201);
    const std::vector<std::int32_t> columns{1, 26, 76, 101, 126, 176, 225};
    EXPECT_EQ(At(*lfo, columns), (std::vector<std::int32_t>{21, 21, 21, 21, 19, 29, 11}))
        << "flat until 0.5 s, a quarter at 0.625 s, three quarters at 0.875 s, whole from 1.0 s";
    // The fade now runs the other way: full amplitude during the delay, then down to nothing.
    // Column 126 is a quarter into the fade, so its peak keeps three quarters of 10 rows: 21 - 7.5
    // = 13.5, rounded to 14.
    Set("c.p.fadeMode", 3);
    EXPECT_EQ(At(*lfo, columns), (std::vector<std::int32_t>{21, 11, 31, 21, 14, 24, 21})) << "fading out";

    Platform::CPaintSurface surface(240, 50);
    Paint(surface, 240, 50);
    // Rows 3 and 40 lie far from the centre axis, and the curve crosses the centre at these
    // columns, so the axis colour found there can come only from the vertical markers.
    EXPECT_EQ(surface.GetPixel(101, 3), Pixel(kAxis)) << "the delay marker";
    EXPECT_EQ(surface.GetPixel(201, 40), Pixel(kAxis)) << "the fade-end marker";
    EXPECT_TRUE(MatchesGolden(surface, {0, 0, 228, 44}, CurvePalette(), "lfo-sine-fade-out"));
}

TEST_F(LfoTest, UnknownWaveFormsAndFadeModesDrawNoCurve) {
    CPimLfoControl* lfo = BuildLfo();
    ASSERT_NE(lfo, nullptr);
    const struct {
        const char* value;
        std::int32_t number;
    } cases[] = {{"c.p.wave", 11}, {"c.p.fadeMode", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The three values go back to zero before each case, so a single unknown number is at work
        // and the earlier one cannot be the cause of the empty curve.
        Set("c.p.wave", 0);
        Set("c.p.fadeMode", 0);
        Set("c.p.rate", 0);
        Set(c.value, c.number);
        EXPECT_TRUE(lfo->GetCurve().empty());
        Platform::CPaintSurface surface(240, 50);
        Paint(surface, 240, 50);
        EXPECT_EQ(surface.GetPixel(50, 21), Pixel(kAxis)) << "the axis";
        EXPECT_EQ(surface.GetPixel(50, 15), Pixel(kBackground)) << "no curve";
        // The background and the axis are still painted over the whole control; only the curve is
        // left out.
        EXPECT_EQ(surface.GetInkBounds(), (Platform::Rect{0, 0, 227, 43}));
    }
}

// The forms are numbered 0 to 10, each with a golden file of its own. The compared area is one
// pixel larger than the control on the right and at the bottom, so that paint spilling over those
// edges is noticed.
TEST_F(LfoTest, EveryWaveFormMatchesItsPicture) {
    CPimLfoControl* lfo = BuildLfo("64,21");
    ASSERT_NE(lfo, nullptr);
    Set("c.p.rate", 40);
    for (std::int32_t wave = 0; wave <= 10; ++wave) {
        Set("c.p.wave", wave);
        Platform::CPaintSurface surface(70, 25);
        Paint(surface, 70, 25);
        EXPECT_TRUE(MatchesGolden(surface, {0, 0, 65, 22}, CurvePalette(), "lfo-wave-" + std::to_string(wave)));
    }
    // A period of 5 columns: the random form's points often lie closer than a pixel.
    Set("c.p.wave", 5);
    for (const CPimPoint& point : lfo->GetCurve()) {
        // Rows 6 to 14 are the centre row 10 with 4 rows on either side. Points that fall closer
        // together than a column must not make the interpolation between them overshoot.
        EXPECT_TRUE(point.y >= 6 && point.y <= 14) << "random levels stay within the amplitude: " << point.x;
    }
}

TEST_F(LfoTest, NeedsSixReferences) {
    EXPECT_FALSE(BuildControl("lfo", "64,21", "<rateValueRef>c.p.rate</rateValueRef>"));
    EXPECT_EQ(Errors().rfind("There is no value reference for LFO control c.\n", 0), 0u) << Errors();
}

}  // namespace
