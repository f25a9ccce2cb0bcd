/*
 * Tests the bar graph and the keyboard control by building small panels from script text, feeding
 * them values and mouse events, and reading back sizes, stored note states, error texts and
 * painted pixels. The fixtures write the pictures themselves, with a separate colour for each
 * column or key image, so a painted pixel tells which part of the picture it came from. A typical
 * test picks the script parts, builds, opens the root panel "main" and only then sends input or
 * paints. Tests of failing builds stop at the error text.
 */
#include "ControlPictures.h"

#include "framework/views/PimBarGraphControl.h"
#include "framework/views/PimKeyboardControl.h"

namespace {

// Numbers that may be negative, for the controls' scales.
const char* const kWideValues = R"(
<structType><type>wide</type><name>$name</name><address>$address</address>
  <value><type>int5x7</type><name>full</name><range>-100000,100000</range><default>16</default></value>
  <value><type>int5x7</type><name>level</name><range>-100000,100000</range><default>0</default></value>
  <value><type>int1x7</type><name>octave</name><default>64</default></value>
  <value><type>int1x7</type><name>velocity</name><default>100</default></value>
</structType>
<structType><type>wideRoot</type><name>$name</name><address>$address</address>
  <struct><type>wide</type><name>n</name><address>00 00</address></struct>
</structType>
<struct><type>wideRoot</type><name>w</name><address>20 00 00 00</address></struct>
<midiStruct><name>keys</name></midiStruct>
)";

// Puts the value structures in front of the panels, so that the panels can refer to w.n.full,
// w.n.level and the key states under "keys". Tests lean on the defaults: a full scale of 16, a
// level of 0, a velocity of 100 and an octave of 64, which leaves the notes unshifted.
std::string WideScript(const std::string& panels) { return CViewsFixture::FixtureScript(kWideValues + panels); }

// ---- bar graph ----

// Every column of the bar picture has its own colour, so the copied columns show.
constexpr int kBarPictureWidth = 20;
// The red byte steps by 10 for each column, from 10 at x = 0 to 200 at x = 19, so 20 columns fit
// without a carry out of the byte. A wider picture would need a smaller step from column 25 on.
std::uint32_t BarColumn(int x) { return 0x0A0000u * static_cast<std::uint32_t>(x + 1) + 0x40C0u; }

class BarGraphTest : public CPictureFixture {
protected:
    // The picture is 20 wide and 3 high, wider than the default control of 16. The difference
    // makes it visible whether the right half of a bar is taken from the picture's end or from the
    // control's width.
    BarGraphTest() {
        std::vector<CPictureArea> columns;
        for (int x = 0; x < kBarPictureWidth; ++x) {
            columns.push_back({x, 0, x + 1, 3, BarColumn(x)});
        }
        folder.Write("bar.bmp", BitmapFile(kBarPictureWidth, 3, columns));
    }
    // The order of the value references matters: the first is the full scale, the second the
    // level. An empty `bitmap` leaves the picture reference out of the script altogether.
    bool BuildBar(const std::string& size = "16,3", const std::string& bitmap = "<bitmapRef>bar</bitmapRef>") {
        return Rebuild(WideScript(R"(<bitmap><name>bar</name></bitmap>
<panelType><type>p</type><name>main</name><size>40,10</size>
  <control><type>barGraph</type><name>bar</name><position>2,1</position><size>)" +
                            size + "</size>" + bitmap + R"(
    <valueRef>w.n.full</valueRef><valueRef>w.n.level</valueRef></control>
</panelType>
<panel><type>p</type></panel>)"));
    }
};

TEST_F(BarGraphTest, TheBarIsTheLevelsShareOfTheWidthInsideTheControl) {
    ASSERT_TRUE(BuildBar()) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    auto* bar = Find<CPimBarGraphControl>("main.bar");
    ASSERT_NE(bar, nullptr);
    struct Case {
        std::int32_t full;
        std::int32_t level;
        std::int32_t width;
    } const cases[] = {
        {16, 8, 8},     {16, 16, 16},  {3, 1, 5},        // 16 x 1 / 3, truncated
        {0, 5, 0},                                       // no scale: no bar
        {16, 40, 16},                                    // above full scale: full width
        {16, -3, 0},                                     // negative level: nothing
        {-16, -32, 16}, {-16, 5, 16},  {-100000, 1, 16}, // negative scales stay inside
        {100000, 99999, 15},                             // 64-bit product
    };
    // The width expected is 16 x level / full, held between 0 and 16. For a full scale of 3 and a
    // level of 1 that is 16 / 3 = 5; for -16 and -32 the ratio is 2 and the bar stops at 16. The
    // control is asked directly, so nothing has to be painted.
    for (const Case& c : cases) {
        Set("w.n.full", c.full);
        Set("w.n.level", c.level);
        EXPECT_EQ(bar->GetBarWidth(), c.width) << c.full << " " << c.level;
    }
}

TEST_F(BarGraphTest, TheBarIsCutFromBothEndsOfThePicture) {
    ASSERT_TRUE(BuildBar()) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    // Width 16 x 11 / 16 = 11, and 11 / 2 = 5 columns for each half. The left half shows picture
    // columns 0 to 4 at x = 2 to 6, the right half columns 15 to 19 at x = 7 to 11.
    Set("w.n.level", 11);  // odd: 5 columns from each end, one column less
    Platform::CPaintSurface surface(40, 10);
    Paint(surface, 40, 10);
    for (int x = 0; x < 5; ++x) {
        // The left half is probed in the top row and the right half in the bottom row, so the two
        // lines together also cover the height. Painted pixels carry a full alpha byte that the
        // picture colours lack, hence the 0xFF000000.
        EXPECT_EQ(surface.GetPixel(2 + x, 1), 0xFF000000u | BarColumn(x)) << x;
        EXPECT_EQ(surface.GetPixel(7 + x, 3), 0xFF000000u | BarColumn(kBarPictureWidth - 5 + x)) << x;
    }
    EXPECT_EQ(surface.GetInkBounds(), (Platform::Rect{2, 1, 12, 4})) << "full picture height, 10 columns";
    CPalette palette{{0xFFFFFFFFu, '.'}};
    for (int x = 0; x < kBarPictureWidth; ++x) {
        palette[0xFF000000u | BarColumn(x)] = static_cast<char>('a' + x);
    }
    EXPECT_TRUE(MatchesGolden(surface, {0, 0, 20, 5}, palette, "bar-graph-11-of-16"));

    // The level is still 11 here: a full scale of 0 alone must give no bar, and no division by it
    // may happen. A fresh surface is needed because the first one still holds the painted bar.
    Set("w.n.full", 0);
    Platform::CPaintSurface empty(40, 10);
    Paint(empty, 40, 10);
    EXPECT_EQ(empty.GetInkBounds(), (Platform::Rect{})) << "width 0 draws nothing";
}

TEST_F(BarGraphTest, BuildFailuresNameTheControl) {
    const struct {
        const char* size;
        const char* bitmap;
        const char* message;
    } cases[] = {
        {"21,3", "<bitmapRef>bar</bitmapRef>",
         "Bitmap size can not be less than control size for barGraph. : main.bar\n"},
        {"16,3", "<bitmapRef>nothing</bitmapRef>", "Unable to find bitmap for barGraph. : bar : nothing\n"},
        {"16,3", "", "There is no bitmap reference for barGraph. : main.bar\n"},
    };
    // Each row has a single cause of failure: a control one pixel wider than the picture, a
    // reference to an unknown bitmap, and no reference.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(BuildBar(c.size, c.bitmap));
        // rfind with position 0 can match only at the start, so this asks whether the errors begin
        // with the message. Further errors may follow it.
        EXPECT_EQ(Errors().rfind(c.message, 0), 0u) << Errors();
    }
    // Replaces the good picture in the fixture's folder, so this has to stay after the cases
    // above: the first of them needs the real width of 20 to fail for its own reason.
    folder.Write("bar.bmp", "not a picture");
    EXPECT_FALSE(BuildBar());
    EXPECT_EQ(Errors().rfind("Unable to create bitmap for barGraph. : main.bar\n", 0), 0u) << Errors();
}

// ---- keyboard ----

// The key picture: one row of normal images (upsides 8 high, then the downsides 4
// high) above the same row pressed. Each image has its own colour and character.
struct CKeyArea {
    // Null for the pressed images. Their attribute names are made in BuildKeyboard from the normal
    // image's name with "Pressed" added.
    const char* attribute;
    CPictureArea area;
    char character;
};
// The multipliers are odd, so within one byte no two numbers below 256 give the same value. The 26
// images therefore differ in each of the three channels, and a lookup by colour finds exactly one
// image.
std::uint32_t KeyColour(int n) {
    return (static_cast<std::uint32_t>(n * 23 + 40) & 0xFF) << 16 | (static_cast<std::uint32_t>(n * 57 + 10) & 0xFF) << 8 |
           (static_cast<std::uint32_t>(n * 91 + 70) & 0xFF);
}
// Returns the 13 normal images first and then their pressed forms in the same order, so image i
// and image i + 13 belong together. BuildKeyboard relies on this pairing. The colour number runs
// on through both halves, which gives a pressed image another colour than its normal form.
std::vector<CKeyArea> KeyAreas() {
    const struct {
        const char* attribute;
        std::int32_t left, top, right, bottom;
        char normal, pressed;
    } images[] = {
        {"cKeyUpsideRectangle", 0, 0, 4, 8, 'c', 'C'},         {"dKeyUpsideRectangle", 4, 0, 6, 8, 'd', 'D'},
        {"eKeyUpsideRectangle", 6, 0, 10, 8, 'e', 'E'},        {"fKeyUpsideRectangle", 10, 0, 14, 8, 'f', 'F'},
        {"gKeyUpsideRectangle", 14, 0, 16, 8, 'g', 'G'},       {"aKeyUpsideRectangle", 16, 0, 18, 8, 'a', 'A'},
        {"bKeyUpsideRectangle", 18, 0, 22, 8, 'b', 'B'},       {"ebonyKeyRectangle", 22, 0, 26, 8, 'k', 'K'},
        {"lowestKeyUpsideRectangle", 26, 0, 30, 8, 'l', 'L'},  {"highestKeyUpsideRectangle", 30, 0, 36, 8, 'h', 'H'},
        {"ivoryKeyDownsideRectangle", 0, 8, 6, 12, 'i', 'I'},  {"lowestKeyDownsideRectangle", 6, 8, 12, 12, 'm', 'M'},
        {"highestKeyDownsideRectangle", 12, 8, 18, 12, 'n', 'N'},
    };
    std::vector<CKeyArea> areas;
    int n = 0;
    for (const auto& image : images) {
        areas.push_back({image.attribute, {image.left, image.top, image.right, image.bottom, KeyColour(n++)}, image.normal});
    }
    for (const auto& image : images) {
        // The pressed row lies 12 lower in the picture, the height of an upside (8) plus a
        // downside (4).
        areas.push_back({nullptr, {image.left, image.top + 12, image.right, image.bottom + 12, KeyColour(n++)},
                         image.pressed});
    }
    return areas;
}
// Maps painted colours back to letters: small for a released image, capital for a pressed one, and
// a dot for the white background.
CPalette KeyPalette() {
    CPalette palette{{0xFFFFFFFFu, '.'}};
    for (const CKeyArea& key : KeyAreas()) {
        palette[0xFF000000u | key.area.rgb] = key.character;
    }
    return palette;
}

class KeyboardTest : public CPictureFixture {
protected:
    KeyboardTest() {
        std::vector<CPictureArea> areas;
        for (const CKeyArea& key : KeyAreas()) {
            areas.push_back(key.area);
        }
        // 36 is the right edge of the widest row of images, and 24 is two rows of 12. The picture
        // has to grow with the table in KeyAreas.
        folder.Write("keys.bmp", BitmapFile(36, 24, areas));
    }
    // The keyboard "main.k" at (10, 5) over the range, with every image attribute but
    // the left-out ones; `extra` goes in as it is.
    bool BuildKeyboard(const std::string& range, const std::vector<std::string>& leftOut = {},
                       const std::string& extra = "", const std::string& type = "keyboard",
                       const std::string& position = "10,5") {
        std::string attributes;
        const std::vector<CKeyArea> areas = KeyAreas();
        const std::size_t half = areas.size() / 2;
        // Writes one rectangle attribute for each image that is not left out. For i = 13 the name
        // comes from image 0, giving "cKeyUpsideRectanglePressed", while the rectangle comes from
        // image 13 itself. `extra` is put behind these, and tests that repeat a tag there expect
        // the later one to count.
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const std::string name = std::string(areas[i % half].attribute) + (i >= half ? "Pressed" : "");
            if (std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end()) {
                continue;
            }
            const CPictureArea& a = areas[i].area;
            attributes += "<" + name + ">" + std::to_string(a.left) + "," + std::to_string(a.top) + "," +
                          std::to_string(a.right) + "," + std::to_string(a.bottom) + "</" + name + ">";
        }
        return Rebuild(WideScript(R"(<bitmap><name>keys</name></bitmap>
<panelType><type>p</type><name>main</name><size>340,30</size>
  <control><type>)" + type + R"(</type><name>k</name><position>)" + position + "</position>" + bitmapRef + keyStates + R"(<octaveValueRef>w.n.octave</octaveValueRef>
    <onVelocityValueRef>w.n.velocity</onVelocityValueRef>)" +
                              (range.empty() ? "" : "<physicalKeyRange>" + range + "</physicalKeyRange>") +
                              attributes + extra + R"(</control>
</panelType>
<panel><type>p</type></panel>)"));
    }
    CPimKeyboardControl* Keyboard() { return Find<CPimKeyboardControl>("main.k"); }
    // Script parts that a test may change or clear before it calls BuildKeyboard; a keyboard
    // already built is not affected.
    std::string bitmapRef = "<bitmapRef>keys</bitmapRef>";
    std::string keyStates = "<valueRef>keys.ch[0].note</valueRef>";
    // The window point in the middle of a key's upside or downside.
    CPimPoint On(std::int32_t key, bool downside = false) {
        // Key rectangles are relative to the control, so its default position (10, 5) is added.
        // That makes the result wrong for a keyboard built at another position. A black key has an
        // empty downside, except a lowest key with its own images, so ask for the downside only
        // where there is one.
        const CPimKeyboardControl::CKeyImage rect = Keyboard()->GetKeyRect(key);
        const CPimRect& part = downside ? rect.downside : rect.upside;
        return {10 + (part.left + part.right) / 2, 5 + (part.top + part.bottom) / 2};
    }
    // Enters through the panel's frame client, so the event takes the panel's own input path and
    // any capture counts, instead of reaching the keyboard directly.
    void Mouse(std::int32_t kind, CPimPoint point) { Client("main").OnFrameMouse(kind, {point.x, point.y}, 0); }
    void SetNotes(const std::map<int, int>& notes) {
        // Replaces all 128 states: a note not listed goes back to 0, even if an earlier step of
        // the test had set it.
        CPimNumbers states(128, 0);
        for (const auto& [note, velocity] : notes) {
            states[static_cast<std::size_t>(note)] = velocity;
        }
        Buffers().SetData(Value("keys.ch[0].note"), states);
        // The write has to be committed before the test paints or sends input, or the keyboard
        // might still work with the old states.
        PimCommitChanges();
    }
};

TEST_F(KeyboardTest, TheKeyRangeIsReadAsLowestAndHighestKey) {
    ASSERT_TRUE(Build(FixtureScript())) << Errors();
    const struct {
        const char* text;
        bool valid;
        std::int32_t lowest;
        std::int32_t end;
    } cases[] = {
        {"21,108", true, 21, 109}, {"0,128", true, 0, 129}, {"60,60", true, 60, 61},
        {"10,5", false, 0, 128},   {"0,129", false, 0, 128}, {"-1,5", false, 0, 128},
        {"12", false, 0, 128},     {"a,b", false, 0, 128},
    };
    // A valid text "21,108" gives the lowest key 21 and the end 109, one past the highest. An
    // invalid one fails the read and leaves the default range of 0 to 128 in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CPimKeyboardControl keyboard;
        CPimTags tags{{"name", "k"}, {"valueRef", "keys.ch[0].note"}, {"physicalKeyRange", c.text}};
        // Errors pile up over the loop, so only the text added by this read is compared.
        const std::size_t before = Errors().size();
        EXPECT_EQ(keyboard.Read(tags), c.valid);
        EXPECT_EQ(keyboard.GetLowestKey(), c.lowest);
        EXPECT_EQ(keyboard.GetEndKey(), c.end);
        EXPECT_EQ(Errors().substr(before),
                  c.valid ? std::string() : "Keyboard physicalKeyRange is invalid. : " + std::string(c.text) + "\n");
    }
    CPimKeyboardControl keyboard;
    CPimTags tags{{"name", "k"}};
    EXPECT_TRUE(keyboard.Read(tags));
    EXPECT_EQ(keyboard.GetEndKey() - keyboard.GetLowestKey(), 128) << "MIDI notes 0 to 127 by default";
}

TEST_F(KeyboardTest, KeysAreLaidOutOctaveByOctaveAndHitWhereTheyAreDrawn) {
    ASSERT_TRUE(BuildKeyboard("21,108")) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CPimKeyboardControl* keyboard = Keyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->GetEndKey() - keyboard->GetLowestKey(), 88);
    EXPECT_EQ(keyboard->GetRect(), (CPimRect{10, 5, 10 + 52 * 6, 5 + 12})) << "52 white keys of 6 pixels";

    // Relative to the control. The white feet are 6 wide and an octave takes 7 x 6 = 42. Upsides
    // have their own widths: the lowest A is 4 wide instead of 2, which pushes G# to 40 to 44, two
    // pixels past the foot boundary at 42.
    const struct {
        std::int32_t key;
        CPimRect upside;
        CPimRect downside;
    } rects[] = {
        {21, {0, 0, 4, 8}, {0, 8, 6, 12}},           // lowest key A: its own images
        {22, {4, 0, 8, 8}, {}},                       // A#: black, no downside
        {23, {8, 0, 12, 8}, {6, 8, 12, 12}},          // B
        {24, {12, 0, 16, 8}, {12, 8, 18, 12}},        // C of the next octave
        {32, {40, 0, 44, 8}, {}},                     // G# at the end of the first octave block
        {33, {44, 0, 46, 8}, {42, 8, 48, 12}},        // A, second block
        {107, {302, 0, 306, 8}, {300, 8, 306, 12}},   // B
        {108, {306, 0, 312, 8}, {306, 8, 312, 12}},   // highest key C: its own images
    };
    for (const auto& r : rects) {
        const CPimKeyboardControl::CKeyImage rect = keyboard->GetKeyRect(r.key);
        EXPECT_EQ(rect.upside, r.upside) << r.key;
        EXPECT_EQ(rect.downside, r.downside) << r.key;
    }

    // Window points; the control's top-left is (10, 5).
    const struct {
        CPimPoint point;
        std::int32_t key;
    } hits[] = {
        {{11, 7}, 21},      {{15, 7}, 22},  {{15, 15}, 21},      // a black key's side of a white foot
        {{19, 7}, 23},      {{53, 7}, 32},  {{51, 7}, 32},       // G# straddles the octave blocks
        {{55, 7}, 33},      {{52, 15}, 33}, {{321, 6}, 108},     {{311, 15}, 107},
        {{0, 0}, 21},       {{1000, 1000}, 108},                  // points clamped into the control
        {{15, -40}, 22},
    };
    // Window point (53, 7) is (43, 2) in the control: beyond the first 42 pixels, yet still on G#,
    // which ends at 44. Further down, (52, 15) is (42, 10), where the foot of A begins. HitTest
    // clamps, so (1000, 1000) becomes the last pixel of the highest key.
    for (const auto& h : hits) {
        EXPECT_EQ(keyboard->HitTest(h.point), h.key) << h.point.x << ", " << h.point.y;
    }
}

TEST_F(KeyboardTest, PressedNotesShowTheirPressedImages) {
    ASSERT_TRUE(BuildKeyboard("21,48")) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    // Only a state above 0 shows as pressed. Note 60 lies beyond the highest key 48 and must leave
    // no trace. The range holds 17 white keys, hence the golden area's width of 17 x 6 = 102.
    SetNotes({{21, 90}, {23, 1}, {25, 64}, {30, -20}, {48, 127}, {60, 100}});
    Platform::CPaintSurface surface(120, 20);
    Paint(surface, 120, 20);
    const CPalette palette = KeyPalette();
    EXPECT_TRUE(MatchesGolden(surface, {10, 5, 10 + 102, 5 + 12}, palette, "keyboard-21-48"));
    // `at` of the palette throws for a colour it does not hold, so a blended or scaled pixel fails
    // the test instead of passing as background.
    const auto at = [&](CPimPoint point) { return palette.at(surface.GetPixel(point.x, point.y)); };
    EXPECT_EQ(at(On(21)), 'L');
    EXPECT_EQ(at(On(21, true)), 'M');
    EXPECT_EQ(at(On(23)), 'B') << "velocity 1 is on";
    EXPECT_EQ(at(On(23, true)), 'I');
    EXPECT_EQ(at(On(24)), 'c');
    EXPECT_EQ(at(On(25)), 'K');
    EXPECT_EQ(at(On(30)), 'k') << "a release velocity is off";
    EXPECT_EQ(at(On(48)), 'H');
    EXPECT_EQ(at(On(48, true)), 'N');
}

TEST_F(KeyboardTest, TheOctaveShiftsTheNotesAndNotesOutsideMidiStayReleased) {
    ASSERT_TRUE(BuildKeyboard("21,108")) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CPimKeyboardControl* keyboard = Keyboard();
    // One octave step above 64 adds 12 to the note, so key 60 plays 60 + 12 = 72.
    Set("w.n.octave", 65);
    EXPECT_EQ(keyboard->GetNote(60), 72);
    Mouse(CPimMouseInfo::kLeftDown, On(60));
    Mouse(CPimMouseInfo::kLeftUp, On(60));
    EXPECT_EQ(Value("keys.ch[0].note").GetData()[72], -100) << "pressed, then released";
    EXPECT_EQ(Value("keys.ch[0].note").GetData()[60], 0);

    Set("w.n.octave", 66);  // key 108 plays note 132
    // With a shift of 24 the keys 21 to 108 play notes 45 to 132. Note 127 is within reach of key
    // 103, note 4 of no key, and the notes above 127 have no state to read.
    SetNotes({{4, 100}, {127, 100}});
    Platform::CPaintSurface surface(340, 30);
    Paint(surface, 340, 30);
    const CPalette palette = KeyPalette();
    EXPECT_EQ(palette.at(surface.GetPixel(On(108).x, On(108).y)), 'h') << "note 132 does not exist";
    EXPECT_EQ(palette.at(surface.GetPixel(On(103).x, On(103).y)), 'G') << "key 103 plays note 127";
    EXPECT_EQ(palette.at(surface.GetPixel(On(21).x, On(21).y)), 'l') << "note 45";

    // The press turns off what the range has sounding before it looks for a note to turn on. Key
    // 108 has none, so the only effects are the capture and the end of note 127.
    Mouse(CPimMouseInfo::kLeftDown, On(108));
    EXPECT_TRUE(keyboard->HasCapture()) << "a key of the range, though its note does not exist";
    const CPimNumbers states = Value("keys.ch[0].note").GetData();
    EXPECT_EQ(states[127], -100) << "the other note goes off";
    EXPECT_EQ(states[4], 100) << "no key of the range plays note 4";
    Mouse(CPimMouseInfo::kLeftUp, On(108));
}

// Ordinary value references after the key states do not move the octave and the
// velocity: each is read where its own attribute put it.
TEST_F(KeyboardTest, OctaveAndVelocityAreReadBehindOrdinaryReferences) {
    // The two extra references stand where a lookup by position would expect octave and velocity.
    // They hold 0 and 16 here, so mixing them up could not give note 72 with velocity 90.
    keyStates = "<valueRef>keys.ch[0].note</valueRef><valueRef>w.n.level</valueRef><valueRef>w.n.full</valueRef>";
    ASSERT_TRUE(BuildKeyboard("21,108")) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    Set("w.n.octave", 65);
    Set("w.n.velocity", 90);
    EXPECT_EQ(Keyboard()->GetNote(60), 72);
    Mouse(CPimMouseInfo::kLeftDown, On(60));
    EXPECT_EQ(Value("keys.ch[0].note").GetData()[72], 90);
    Mouse(CPimMouseInfo::kLeftUp, On(60));
}

// Records the key states of every data write, as changes against the write before.
class CDataWrites final : public IPimBufferHandler {
public:
    bool OnSetData(std::span<const CPimDataChange> changes) override {
        // Turns a whole state array into its differences, so "60=100" means that only note 60
        // changed in this write. A write that changes nothing is kept as an empty string, because
        // the number of writes is tested as well. The changed value is not looked at, so set other
        // values before adding this handler.
        for (const CPimDataChange& change : changes) {
            std::string text;
            for (std::size_t note = 0; note < change.numbers.size(); ++note) {
                const std::int32_t before = note < last.size() ? last[note] : 0;
                if (change.numbers[note] != before) {
                    text += (text.empty() ? "" : " ") + std::to_string(note) + "=" + std::to_string(change.numbers[note]);
                }
            }
            writes.push_back(text);
            last = change.numbers;
        }
        return false;
    }
    std::vector<std::string> writes;
    CPimNumbers last = CPimNumbers(128, 0);
};

TEST_F(KeyboardTest, EveryPressDragStepAndReleaseWritesNoteOffsThenNoteOns) {
    ASSERT_TRUE(BuildKeyboard("21,108")) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    auto writes = std::make_unique<CDataWrites>();
    // The buffers own the handler after the move below. The reference keeps it readable for the
    // test as long as they hold on to it.
    CDataWrites& recorded = *writes;
    Buffers().GetHandlers().Add(std::move(writes));
    CPimKeyboardControl* keyboard = Keyboard();

    Mouse(CPimMouseInfo::kLeftDown, On(60));
    Mouse(CPimMouseInfo::kMove, On(61));
    Mouse(CPimMouseInfo::kMove, On(62, true));
    Mouse(CPimMouseInfo::kMove, On(63));
    EXPECT_EQ(keyboard->GetKeyState(63), 100) << "refreshed from the value";
    Mouse(CPimMouseInfo::kLeftUp, On(63));
    // Each of the five events gives two writes, first the notes going off, then the notes going
    // on. The first press has nothing to turn off and the release nothing to turn on, which
    // explains the empty strings at both ends.
    EXPECT_EQ(recorded.writes, (std::vector<std::string>{"", "60=100", "60=-100", "61=100", "61=-100", "62=100",
                                                         "62=-100", "63=100", "63=-100", ""}));
    EXPECT_FALSE(keyboard->HasCapture());

    recorded.writes.clear();
    // The capture ended with the release, so this move must not play. The press at x = 5 is left
    // of the control, which starts at 10: HitTest would clamp it to a key, but a press has to lie
    // inside.
    Mouse(CPimMouseInfo::kMove, On(64));
    Mouse(CPimMouseInfo::kLeftDown, {5, 10});
    EXPECT_TRUE(recorded.writes.empty()) << "moves without a press and points beside the keys write nothing";
}

TEST_F(KeyboardTest, ADragOffTheKeysKeepsTheLastNote) {
    ASSERT_TRUE(BuildKeyboard("60,72")) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    // The range 60 to 72 has 8 white keys and ends at x = 10 + 48 = 58, so both moves are far
    // outside. They still arrive because the press took the capture. The first stays on key 72;
    // the second changes to key 60 and turns 72 off.
    Mouse(CPimMouseInfo::kLeftDown, On(72));
    Mouse(CPimMouseInfo::kMove, {300, 29});  // clamped onto the highest key
    Mouse(CPimMouseInfo::kMove, {0, 0});     // clamped onto the lowest key
    EXPECT_EQ(Value("keys.ch[0].note").GetData()[60], 100);
    EXPECT_EQ(Value("keys.ch[0].note").GetData()[72], -100);
    Mouse(CPimMouseInfo::kLeftUp, {0, 0});
    EXPECT_EQ(Value("keys.ch[0].note").GetData()[60], -100);
}

TEST_F(KeyboardTest, EndKeysWithoutTheirOwnImagesLookLikeTheirKind) {
    ASSERT_TRUE(BuildKeyboard("48,59",
                              {"lowestKeyUpsideRectangle", "lowestKeyDownsideRectangle", "lowestKeyUpsideRectanglePressed",
                               "lowestKeyDownsideRectanglePressed", "highestKeyUpsideRectangle",
                               "highestKeyDownsideRectangle", "highestKeyUpsideRectanglePressed",
                               "highestKeyDownsideRectanglePressed"}))
        << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    // Keys 48 to 59 are one octave from C to B: 7 feet of 6 pixels. The missing end images change
    // nothing in the width, since the ordinary C, B and white foot take their place.
    EXPECT_EQ(Keyboard()->GetRect().Width(), 42);
    SetNotes({{59, 100}});
    Platform::CPaintSurface surface(60, 20);
    Paint(surface, 60, 20);
    const CPalette palette = KeyPalette();
    EXPECT_EQ(palette.at(surface.GetPixel(On(48).x, On(48).y)), 'c');
    EXPECT_EQ(palette.at(surface.GetPixel(On(48, true).x, On(48, true).y)), 'i');
    EXPECT_EQ(palette.at(surface.GetPixel(On(59).x, On(59).y)), 'B');
    EXPECT_EQ(palette.at(surface.GetPixel(On(59, true).x, On(59, true).y)), 'I');
}

// A black lowest key drawn from its own images stands on a white key's foot: the foot
// is drawn with it, pressed or not. Here C# starts the keyboard; C is narrowed so that
// the lowest image, as wide as a foot, ends where C# ends.
TEST_F(KeyboardTest, ABlackLowestKeyWithItsOwnImagesShowsItsFoot) {
    // The narrowed C (2) and the widened D (4) keep the octave at 42 pixels. C# then ends at 2 + 4
    // = 6, exactly the width of the lowest image and of a foot.
    ASSERT_TRUE(BuildKeyboard("25,48", {},
                              "<cKeyUpsideRectangle>0,0,2,8</cKeyUpsideRectangle>"
                              "<cKeyUpsideRectanglePressed>0,12,2,20</cKeyUpsideRectanglePressed>"
                              "<dKeyUpsideRectangle>4,0,8,8</dKeyUpsideRectangle>"
                              "<dKeyUpsideRectanglePressed>4,12,8,20</dKeyUpsideRectanglePressed>"
                              "<lowestKeyUpsideRectangle>26,0,32,8</lowestKeyUpsideRectangle>"
                              "<lowestKeyUpsideRectanglePressed>26,12,32,20</lowestKeyUpsideRectanglePressed>"))
        << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    ASSERT_EQ(Keyboard()->GetKeyRect(25).downside, (CPimRect{0, 8, 6, 12}));
    const CPalette palette = KeyPalette();
    for (const auto& [velocity, foot] : {std::pair{0, 'm'}, std::pair{100, 'M'}}) {
        SetNotes({{25, velocity}});
        Platform::CPaintSurface surface(120, 20);
        Paint(surface, 120, 20);
        // Only the foot is compared. The widened images reach into their neighbours' areas of the
        // picture, so an upside would show more than one colour.
        EXPECT_EQ(palette.at(surface.GetPixel(On(25, true).x, On(25, true).y)), foot) << velocity;
    }
}

TEST_F(KeyboardTest, IncompleteOrMisfittingImagesFailTheRead) {
    const struct {
        const char* what;
        const char* range;
        std::vector<std::string> leftOut;
        std::string extra;
        const char* message;
    } cases[] = {
        {"lowest upside without its pressed form", "21,108", {"lowestKeyUpsideRectanglePressed", "lowestKeyDownsideRectanglePressed"}, "", nullptr},
        {"a black lowest key without images", "22,40", {"lowestKeyUpsideRectangle", "lowestKeyDownsideRectangle", "lowestKeyUpsideRectanglePressed", "lowestKeyDownsideRectanglePressed"}, "", nullptr},
        {"no black key", "21,108", {"ebonyKeyRectanglePressed"}, "", nullptr},
        {"no white downside", "21,108", {"ivoryKeyDownsideRectangle"}, "", nullptr},
        {"pressed image of another size", "21,108", {}, "<dKeyUpsideRectanglePressed>4,12,7,20</dKeyUpsideRectanglePressed>", nullptr},
        {"bad rectangle", "21,108", {}, "<cKeyUpsideRectangle>1,2,3</cKeyUpsideRectangle>",
         "Keyboard cKeyUpsideRectangle is invalid. : 1,2,3\n"},
        {"bad pressed rectangle", "21,108", {}, "<ebonyKeyRectanglePressed>x</ebonyKeyRectanglePressed>",
         "Keyboard ebonyKeyRectanglePressed is invalid. : x\n"},
        {"bad range", "10,5", {}, "", "Keyboard physicalKeyRange is invalid. : 10,5\n"},
        {"unknown bitmap", "21,108", {}, "<bitmapRef>none</bitmapRef>", "Unable to find bitmap none.\n"},
    };
    // White end keys can borrow ordinary images, but a black lowest key cannot, so "22,40" fails
    // where "48,59" without end images passes. A pressed image must match its normal one in size:
    // 3 wide against 2 fails for D.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(BuildKeyboard(c.range, c.leftOut, c.extra));
        // Rows without a message only require that the build fails; their error text is left open.
        if (c.message) {
            EXPECT_EQ(Errors().rfind(c.message, 0), 0u) << Errors();
        }
    }
}

TEST_F(KeyboardTest, AKeyboardAtTheEndOfTheCoordinatesStaysSafe) {
    // The first position lies so close to the largest 32-bit number that the keyboard's far edges
    // would pass it: 2147483600 + 312 is above 2147483647. The second is near the smallest one.
    for (const char* position : {"2147483600,2147483640", "-2147483000,-2147483000"}) {
        SCOPED_TRACE(position);
        ASSERT_TRUE(BuildKeyboard("21,108", {}, "", "keyboard", position)) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
        CPimKeyboardControl* keyboard = Keyboard();
        const CPimRect rect = keyboard->GetRect();
        // Calls the control directly with a point made from its own rectangle, because On() only
        // knows the position (10, 5). There is nothing to compare afterwards: the press, the
        // release and the drawing just have to come to an end.
        keyboard->OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftDown, {rect.left + 1, rect.top + 1}, 0});
        keyboard->OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftUp, {rect.left + 1, rect.top + 1}, 0});
        Platform::CPaintSurface surface(20, 20);
        keyboard->Draw(CDrawInfo(surface.GetPainter()));
    }
}

TEST_F(KeyboardTest, CreateNeedsKeyStatesAndAPictureButNotItsFile) {
    // One part is missing at a time, and the key states are put back before the bitmap reference
    // is cleared. The octave and velocity references stay in the script and do not count as key
    // states.
    keyStates.clear();
    EXPECT_FALSE(BuildKeyboard("21,108"));
    EXPECT_EQ(Errors().rfind("There is no value reference.\n", 0), 0u) << Errors();
    keyStates = "<valueRef>keys.ch[0].note</valueRef>";
    bitmapRef.clear();
    EXPECT_FALSE(BuildKeyboard("21,108"));
    EXPECT_EQ(Errors().rfind("There is no bitmap reference for keyboard. : main.k\n", 0), 0u) << Errors();

    bitmapRef = "<bitmapRef>keys</bitmapRef>";
    folder.Write("keys.bmp", "not a picture");
    // Unlike the bar graph, a keyboard is still built when its picture cannot be loaded. Its size
    // comes from the rectangles in the script, 52 x 6 = 312, and drawing leaves the surface blank.
    ASSERT_TRUE(BuildKeyboard("21,108")) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    EXPECT_EQ(Keyboard()->GetRect().Width(), 312) << "sized by its layout";
    Platform::CPaintSurface surface(340, 30);
    Paint(surface, 340, 30);
    EXPECT_EQ(surface.GetInkBounds(), (Platform::Rect{})) << "nothing to draw with";
}

// A key-state value that holds only 16 notes.
class CShortKeyStates final : public CPimValue {
public:
    int GetKind() const override { return 2; }
    CPimNumbers GetData() const override { return numbers; }
    void SetData(const CPimNumbers& data) override { numbers = data; }
    CPimNumbers numbers = CPimNumbers(16, 0);
};

class CShortKeyboard final : public CPimKeyboardControl {
public:
    // Replaces only the key states, reference 0; octave and velocity still come from the script's
    // values.
    CPimValue* GetValue(std::int32_t index) const override {
        return index == 0 ? &states : CPimKeyboardControl::GetValue(index);
    }
    // Being static, it can be handed out as writable from the const GetValue and set by the test
    // without a control at hand. It is shared by every keyboard of this type.
    static CShortKeyStates states;
};
CShortKeyStates CShortKeyboard::states;

TEST_F(KeyboardTest, AShortKeyStateValueIsReadAndWrittenOnlyWhereItHoldsNotes) {
    // The type has to be known to the factory before the build, which looks it up by the name in
    // the script.
    factory.Add("shortKeyboard", &PimNewControl<CShortKeyboard>);
    ASSERT_TRUE(BuildKeyboard("0,48", {}, "", "shortKeyboard")) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CShortKeyboard::states.numbers[15] = 80;
    CPimKeyboardControl* keyboard = Keyboard();
    // The states were changed behind the control's back, without a commit, so it has to be told to
    // read them again.
    keyboard->Refresh();
    EXPECT_EQ(keyboard->GetKeyState(15), 80);
    EXPECT_EQ(keyboard->GetKeyState(16), 0) << "notes the value does not hold are off";
    // Key 30 has no state in the value, so this press only turns off note 15. The move to key 10
    // then plays a note that is held.
    Mouse(CPimMouseInfo::kLeftDown, On(30));
    Mouse(CPimMouseInfo::kMove, On(10));
    Mouse(CPimMouseInfo::kLeftUp, On(10));
    CPimNumbers expected(16, 0);
    // Note 15 was on with 80 but ends at -100: a release writes the negated velocity value, not
    // the negated state. The comparison also covers the length, so the write for note 30 must not
    // have made the array longer.
    expected[15] = -100;
    expected[10] = -100;
    EXPECT_EQ(CShortKeyboard::states.numbers, expected);
}

}  // namespace
