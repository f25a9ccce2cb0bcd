/*
 * Tests the drawing resources: text writers that are set up from tags and place text, bitmaps that
 * hold several states in one picture, and the manager that builds both from definition lists. The
 * main fixture publishes its manager, because the resources report their faults through the
 * published one. Text placement is checked with a fake painter of fixed widths, and real drawing
 * on an offscreen surface. Read removes the tags it understands, so whatever remains is what the
 * manager reports as unknown.
 */
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/script/PimTextOut.h"
#include "framework/core/PimTextWriter.h"

#include "foundation/ul/DrawInfo.h"
#include "platform/fakes/FakeTextPainter.h"
#include "platform/fakes/PaintSurface.h"
#include "platform/fakes/BitmapFile.h"
#include "platform/fakes/FileReadWatch.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Calls each rectangle visible, so that no drawing is left out for being hidden. A null painter
// will do where the fake text painter receives the output.
class CDrawInfo final : public UL::ADrawInfo {
public:
    explicit CDrawInfo(QPainter* painter) : UL::ADrawInfo(painter) {}
    bool IsVisible(const UL::Rect&) const override { return true; }
};

// Publishes a resource manager whose errors go to a string, as the root does.
class PimResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager.SetErrorOutput(&m_errors);
        CPimResourceManager::Publish(&m_manager);
    }
    // Withdraws the manager before the fixture destroys it, so that no pointer to a dead object
    // stays published.
    void TearDown() override { CPimResourceManager::Publish(nullptr); }

    CPimResourceManager m_manager;
    CPimTextOutStringStream m_errors;
};

// Text writers ---------------------------------------------------------------

class PimTextWriterReadTest : public PimResourcesTest {
protected:
    Platform::CFakeTextPainter m_painter;
    Platform::CTextPainterScope m_painterScope{m_painter};
};

TEST_F(PimTextWriterReadTest, ReadsAttributesLaterTagsWinningAndCreatesTheFont) {
    CTextWriter writer;
    // Values are trimmed and keywords match in either case, as " TRUE " and "Center" show. Both
    // textAlignment and textAlignmentHorizontal set the horizontal alignment, so Center, which
    // comes later, replaces right.
    CPimTags tags = {{"name", "label"},
                     {"fontFaceName", "  X \n"},
                     {"fontHeight", " 14"},
                     {"verticalFont", " TRUE "},
                     {"textAlignment", "right"},
                     {"textAlignmentHorizontal", "Center"},
                     {"textAlignmentVertical", "bottom"},
                     {"backgroundMode", "Transparent"},
                     {"fontColor", "65280,0,256"},
                     {"backgroundColor", "1,2,3"},
                     {"truncate", "nonsense"},
                     {"somethingElse", "kept"}};
    ASSERT_TRUE(writer.Read(tags));
    // The unknown tag is left for the caller to judge; Read itself does not fail on it.
    EXPECT_EQ(tags, (CPimTags{{"somethingElse", "kept"}}));
    CPimTextWriterAttributes a;
    ASSERT_TRUE(writer.GetAttributes(a));
    EXPECT_EQ(writer.GetName(), "label");
    EXPECT_EQ(a.faceName, "X");
    EXPECT_EQ(a.height, 14);
    EXPECT_TRUE(a.vertical);
    EXPECT_EQ(a.horizontalAlignment, CPimTextWriterAttributes::kCenter);
    EXPECT_EQ(a.verticalAlignment, CPimTextWriterAttributes::kBottom);
    EXPECT_EQ(a.backgroundMode, CPimTextWriterAttributes::kTransparent);
    // The components are kept as written. They are 16-bit values, and reading them neither clamps
    // them nor reduces them to 8 bits.
    EXPECT_EQ(a.fontColor, (CPimColor{65280, 0, 256}));
    EXPECT_EQ(a.backgroundColor, (CPimColor{1, 2, 3}));
    // A text that is not a known keyword turns truncation off here without a message, unlike the
    // keywords of the other attributes.
    EXPECT_FALSE(writer.IsTruncating());
    EXPECT_EQ(m_errors.GetText(), "");
}

TEST_F(PimTextWriterReadTest, DefaultsWhenNothingIsGiven) {
    CTextWriter writer;
    CPimTags tags = {{"name", "plain"}};
    ASSERT_TRUE(writer.Read(tags));
    CPimTextWriterAttributes a;
    writer.GetAttributes(a);
    EXPECT_EQ(a.height, 10);
    // 65280 is 0xFF00, and drawing uses the high byte, so the default background is white.
    EXPECT_EQ(a.backgroundColor, (CPimColor{65280, 65280, 65280}));
    EXPECT_EQ(a.horizontalAlignment, CPimTextWriterAttributes::kLeft);
    EXPECT_EQ(a.verticalAlignment, CPimTextWriterAttributes::kMiddle);
    EXPECT_EQ(a.backgroundMode, CPimTextWriterAttributes::kOpaque);
    EXPECT_TRUE(writer.IsTruncating());
}

TEST_F(PimTextWriterReadTest, InvalidAttributesFailWithTheirMessage) {
    // The messages quote the value before trimming, blanks and tabs included. A fault in
    // textAlignment is reported as textAlignmentHorizontal, the attribute it sets.
    const struct {
        CPimTag tag;
        const char* message;
    } cases[] = {
        {{"verticalFont", "yes"}, "TextWriter w verticalFont is invalid. : yes\n"},
        {{"textAlignment", "middle"}, "TextWriter w textAlignmentHorizontal is invalid. : middle\n"},
        {{"textAlignmentVertical", " \t"}, "TextWriter w textAlignmentVertical is invalid. :  \t\n"},
        {{"backgroundMode", "clear"}, "TextWriter w backgroundMode is invalid. : clear\n"},
        {{"fontHeight", "tall"}, "TextWriter w fontHeight is invalid. : tall\n"},
        {{"fontColor", "1,2"}, "TextWriter w fontColor is invalid. : 1,2\n"},
        {{"backgroundColor", "red"}, "TextWriter w backgroundColor is invalid. : red\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag.name);
        CPimTextOutStringStream errors;
        m_manager.SetErrorOutput(&errors);
        CTextWriter writer;
        CPimTags tags = {{"name", "w"}, c.tag};
        EXPECT_FALSE(writer.Read(tags));
        EXPECT_EQ(errors.GetText(), c.message);
        // The row's own error stream is about to be destroyed, so the manager has to let go of it
        // first.
        m_manager.SetErrorOutput(&m_errors);
    }
    // A blank face name is reported but reading goes on.
    CTextWriter writer;
    CPimTags tags = {{"name", "w"}, {"fontFaceName", "  "}};
    EXPECT_TRUE(writer.Read(tags));
    EXPECT_EQ(m_errors.GetText(), "TextWriter w fontFaceName is invalid. :   \n");
    // No font: Read gives Create's failure.
    m_painter.failFonts = true;
    CTextWriter fontless;
    CPimTags more = {{"name", "v"}};
    EXPECT_FALSE(fontless.Read(more));
}

// Layout with a font of 5 pixels per byte and lines of 12 pixels.
class PimTextWriterLayoutTest : public PimTextWriterReadTest {
protected:
    // Sets up the one shared writer again and returns a reference to it, so a later call also
    // changes what an earlier call returned.
    CTextWriter& Writer(int horizontal, int vertical, bool verticalFont = false) {
        CPimTextWriterAttributes a;
        a.faceName = "DEFAULT";
        a.height = 10;
        // The numbers 0, 1 and 2 stand for left, centre and right here, and for top, middle and
        // bottom in the vertical alignment.
        a.horizontalAlignment = horizontal;
        a.verticalAlignment = vertical;
        a.vertical = verticalFont;
        m_writer.Create(a);
        return m_writer;
    }
    // Draws once and returns the placement. The drawn text is left in m_text until the next call
    // overwrites it. The record is emptied first, so the count of 1 proves that this call made
    // exactly one drawing.
    Platform::TextDrawing Drawn(CTextWriter& writer, const CPimRect& rect, std::string_view text) {
        m_painter.drawn.clear();
        EXPECT_TRUE(writer.Draw(m_drawInfo, rect, text));
        EXPECT_EQ(m_painter.drawn.size(), 1u);
        m_text = m_painter.drawn.back().text;
        return m_painter.drawn.back().drawing;
    }
    CTextWriter m_writer;
    CDrawInfo m_drawInfo{nullptr};
    std::string m_text;
};

TEST_F(PimTextWriterLayoutTest, HorizontalAlignmentPlacesTheTextBox) {
    const CPimRect rect{10, 20, 110, 60};  // 100 x 40; "abcd" is 20 wide, lines 12 high
    // The centred origin is 10 + (100 - 20) / 2 = 50 across and 20 + (40 - 12) / 2 = 34 down.
    // Right and bottom alignment give 110 - 20 = 90 and 60 - 12 = 48.
    const struct {
        int horizontal, vertical;
        Platform::Point origin;
    } cases[] = {
        {0, 0, {10, 20}}, {1, 1, {50, 34}}, {2, 2, {90, 48}}, {0, 2, {10, 48}}, {2, 0, {90, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << "," << c.vertical);
        const Platform::TextDrawing drawing = Drawn(Writer(c.horizontal, c.vertical), rect, "abcd");
        EXPECT_EQ(drawing.origin, c.origin);
        EXPECT_EQ(m_text, "abcd");
        // The clip is the whole target rectangle, whatever the alignment, and not the box around
        // the text.
        EXPECT_EQ(drawing.clip, (Platform::Rect{10, 20, 110, 60}));
        EXPECT_FALSE(drawing.vertical);
    }
}

TEST_F(PimTextWriterLayoutTest, TruncatedTextEndsWithDotsAndStartsAtTheLeft) {
    const CPimRect rect{0, 0, 50, 20};  // room for fewer than 10 bytes
    // The 12 bytes need 60 pixels and have 50. Text that is cut must end up narrower than the
    // rectangle with its dots, while uncut text may fill it exactly, as the 10 bytes further down
    // do. Once cut, the text starts at the left edge and the centring asked for no longer applies.
    const Platform::TextDrawing drawing = Drawn(Writer(1, 1), rect, "abcdefghijkl");
    EXPECT_EQ(m_text, "abcdef...");  // 45 < 50; "abcdefg..." would be 50
    EXPECT_EQ(drawing.origin.x, 0);
    // One character with its dots is 4 bytes, or 20 pixels, and is still wider than the 5
    // available; the cut stops there all the same.
    Drawn(Writer(2, 1), {0, 0, 5, 20}, "abc");
    EXPECT_EQ(m_text, "a...");  // at least one character stays
    Drawn(Writer(0, 1), {0, 0, 50, 20}, "abcdefghij");
    EXPECT_EQ(m_text, "abcdefghij");  // exactly fits: not cut
    m_writer.SetTruncating(false);
    // With truncation off the text is passed on whole, although it is wider than the rectangle.
    Drawn(m_writer, rect, "abcdefghijkl");
    EXPECT_EQ(m_text, "abcdefghijkl");
}

TEST_F(PimTextWriterLayoutTest, TruncationKeepsMultibyteCharactersWhole) {
    // Each "é" is two bytes: ten of them are 100 pixels wide with the byte-wide font.
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "\xC3\xA9";
    }
    // Two characters and the dots are 4 + 3 = 7 bytes, or 35 pixels. A third character would make
    // 9 bytes and 45 pixels, too wide for the 40 available.
    Drawn(Writer(0, 1), {0, 0, 40, 20}, text);
    EXPECT_EQ(m_text, "\xC3\xA9\xC3\xA9...");  // 35 < 40
}

TEST_F(PimTextWriterLayoutTest, VerticalTextRunsUpwardsInItsColumn) {
    const CPimRect rect{0, 0, 40, 100};  // "abcd" is 20 long; lines 12 wide
    // The origin is the lower end of the text, from which it runs up. At the top that is y = 20,
    // the length of the text; in the middle it is (100 + 20) / 2 = 60, and at the bottom 100.
    // Across the column x is 0, then (40 - 12) / 2 = 14, then 40 - 12 = 28.
    const struct {
        int horizontal, vertical;
        Platform::Point origin;
    } cases[] = {
        {0, 0, {0, 20}}, {1, 1, {14, 60}}, {2, 2, {28, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << "," << c.vertical);
        const Platform::TextDrawing drawing = Drawn(Writer(c.horizontal, c.vertical, true), rect, "abcd");
        EXPECT_TRUE(drawing.vertical);
        EXPECT_EQ(drawing.origin, c.origin);
    }
    // For vertical text the height sets the limit: 10 bytes need 50 pixels and have 30. Two
    // characters and the dots take 25, and a third would make exactly 30, which is not narrower.
    // Top alignment was asked for, but cut text starts at its beginning, which is the lower edge.
    const Platform::TextDrawing cut = Drawn(Writer(1, 0, true), {0, 0, 40, 30}, "abcdefghij");
    EXPECT_EQ(m_text, "ab...");
    EXPECT_EQ(cut.origin, (Platform::Point{14, 30}));  // starts at the bottom
}

// Rendering with a real font on an offscreen image.
TEST(PimTextWriterRenderTest, AlignsClipsAndTruncatesOnAnImage) {
    CTextWriter writer;
    CPimTextWriterAttributes a;
    a.faceName = "DejaVu Sans";
    a.height = 16;
    // An opaque background would fill the rectangle, and the painted bounds would then say nothing
    // about where the text lies.
    a.backgroundMode = CPimTextWriterAttributes::kTransparent;
    const CPimRect rect{20, 10, 220, 50};
    // Creates the writer again with the given alignment, draws on a new surface and returns the
    // bounds of the painted pixels. The surface is larger than each rectangle used, so ink outside
    // the clip would show up in the bounds.
    const auto inkOf = [&](int horizontal, std::string_view text, bool vertical = false,
                           CPimRect where = CPimRect{20, 10, 220, 50}) {
        a.horizontalAlignment = horizontal;
        a.vertical = vertical;
        EXPECT_TRUE(writer.Create(a));
        Platform::CPaintSurface surface(260, 260);
        CDrawInfo info(surface.GetPainter());
        EXPECT_TRUE(writer.Draw(info, where, text));
        return surface.GetInkBounds();
    };
    const Platform::Rect left = inkOf(0, "Mix");
    const Platform::Rect center = inkOf(1, "Mix");
    const Platform::Rect right = inkOf(2, "Mix");
    // A real glyph may begin a little inside its box, hence the tolerance of 2 pixels inwards.
    // There is none outwards, because the clip must hold.
    EXPECT_LE(left.left, rect.left + 2);
    EXPECT_GE(left.left, rect.left);
    EXPECT_NEAR((center.left + center.right) / 2, (rect.left + rect.right) / 2, 3);
    EXPECT_GE(right.right, rect.right - 3);
    EXPECT_LE(right.right, rect.right);
    // The same text has the same width at either edge, so neither side lost pixels to the clip.
    EXPECT_EQ(left.Width(), right.Width());
    // Vertically centred in the rectangle.
    EXPECT_GE(left.top, rect.top);
    EXPECT_LE(left.bottom, rect.bottom);

    // Too long: cut with "..." and clipped to the rectangle.
    const std::string longText(60, 'W');
    const Platform::Rect cut = inkOf(1, longText);
    EXPECT_GE(cut.left, rect.left);
    EXPECT_LE(cut.right, rect.right);
    EXPECT_LE(cut.left, rect.left + 2);  // left-aligned although centred
    // Truncation is set on the writer and is not one of the attributes, so it must survive the
    // Create inside inkOf.
    writer.SetTruncating(false);
    const Platform::Rect clipped = inkOf(0, longText);
    // The uncut text runs on past the edge, so its ink has to reach the clip's right side exactly.
    EXPECT_EQ(clipped.right, rect.right);
    writer.SetTruncating(true);

    // Vertical text stands in its column, upright length along y.
    const Platform::Rect vertical = inkOf(0, "Mixer", true, CPimRect{20, 10, 60, 250});
    EXPECT_GT(vertical.Height(), vertical.Width());
    EXPECT_LE(vertical.bottom, 250);
    EXPECT_GE(vertical.left, 20);
}

TEST(PimTextWriterRenderTest, OpaqueBackgroundFillsTheRectangleWithTheHighBytes) {
    CTextWriter writer;
    CPimTextWriterAttributes a;
    a.faceName = "DejaVu Sans";
    // Drawing takes the high byte of each component and drops the low one without rounding: 0x12FF
    // becomes 0x12, 0x3400 becomes 0x34 and 0x56AB becomes 0x56.
    a.backgroundColor = {0x12FF, 0x3400, 0x56AB};
    ASSERT_TRUE(writer.Create(a));
    Platform::CPaintSurface surface(40, 40);
    CDrawInfo info(surface.GetPainter());
    // An empty text still paints the background, which is opaque by default.
    ASSERT_TRUE(writer.Draw(info, {5, 5, 35, 35}, ""));
    EXPECT_EQ(surface.GetPixel(5, 5), 0xFF123456u);
    // The right and bottom edges do not belong to the rectangle, so this pixel keeps the white of
    // the surface.
    EXPECT_EQ(surface.GetPixel(35, 35), 0xFFFFFFFFu);
    // Here the painter really is needed, and Draw has to refuse the call without one.
    CDrawInfo noPainter(nullptr);
    EXPECT_FALSE(writer.Draw(noPainter, {0, 0, 10, 10}, "x"));
}

// State bitmaps ----------------------------------------------------------------

// A 24-bit bitmap file of one colour per horizontal band of `bandHeight` rows.
std::string BitmapFile(int width, const std::vector<std::uint32_t>& bands, int bandHeight) {
    // The callback picks the band by whole-number division: with bands of 3 rows, rows 0 to 2 give
    // band 0 and rows 3 to 5 give band 1.
    return Platform::BitmapFile(width, static_cast<int>(bands.size()) * bandHeight,
                                [&](int, int y) { return bands[static_cast<std::size_t>(y / bandHeight)]; });
}

class PimStateBitmapTest : public PimResourcesTest {
protected:
    void SetUp() override {
        PimResourcesTest::SetUp();
        // Picture files are looked up under this folder. It is a setting of the global framework,
        // so TearDown has to reset it for the tests that follow.
        PimGetFramework().SetScriptFolder(m_folder.Path());
        // A picture of 4 x 6 pixels with red rows above blue ones, which makes two states of 4 x 3
        // when read with a stateCount of 2.
        m_folder.Write("knob.bmp", BitmapFile(4, {0xFF0000, 0x0000FF}, 3));
    }
    void TearDown() override {
        PimGetFramework().SetScriptFolder("");
        PimResourcesTest::TearDown();
    }
    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "statebitmap"};
};

TEST_F(PimStateBitmapTest, ReadsStatesDirectionAndMask) {
    CPimStateBitmap bitmap;
    CPimTags tags = {{"name", "knob"}, {"stateCount", "2"}, {"direction", "1"}, {"mask", "0"}, {"other", "x"}};
    ASSERT_TRUE(bitmap.Read(tags));
    EXPECT_EQ(tags.size(), 1u);
    EXPECT_EQ(bitmap.GetStateCount(), 2);
    EXPECT_EQ(bitmap.GetDirection(), 1);
    EXPECT_FALSE(bitmap.IsMasked());

    // Each of the three attributes can fail in two ways, by a text that is no number and by a
    // number out of range, and each way has its own message.
    const struct {
        CPimTag tag;
        const char* message;
    } cases[] = {
        {{"stateCount", "many"}, "Bitmap b state count is invalid. : many\n"},
        {{"stateCount", "0"}, "Bitmap b state count must be greater than 0.\n"},
        {{"direction", "x"}, "Bitmap b direction is invalid : x\n"},
        {{"direction", "2"}, "Bitmap b direction must be 0 (vertical) or 1 (horizontal).\n"},
        {{"mask", "?"}, "Bitmap b maskColor is invalid. : ?\n"},
        {{"mask", "-1"}, "Bitmap b mask must be 0 (do not use) or 1 (use).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CPimTextOutStringStream errors;
        m_manager.SetErrorOutput(&errors);
        CPimStateBitmap bad;
        CPimTags badTags = {{"name", "b"}, c.tag};
        EXPECT_FALSE(bad.Read(badTags));
        EXPECT_EQ(errors.GetText(), c.message);
    }
}

TEST_F(PimStateBitmapTest, PicturePathsAreTheBitmapFolderAndTheName) {
    // The name is added to the folder as written, and parts such as ".." are not resolved. The
    // test for a dot looks at the whole name, folder parts included.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"knob", m_folder.Path() + "/knob.bmp"},
        {"knob.png", m_folder.Path() + "/knob.png"},
        {"sub/knob", m_folder.Path() + "/sub/knob.bmp"},
        {"../knob", m_folder.Path() + "/../knob"},  // the name holds a dot: no ".bmp"
        {"../knob.bmp", m_folder.Path() + "/../knob.bmp"},
        {"sub/../../knob.bmp", m_folder.Path() + "/sub/../../knob.bmp"},
        {"a..b", m_folder.Path() + "/a..b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPimStateBitmap bitmap;
        bitmap.SetName(c.name);
        // This only forms the path and opens nothing, so the names need no file behind them.
        EXPECT_EQ(bitmap.GetPicturePath(), c.path);
    }
}

TEST_F(PimStateBitmapTest, LoadsWhileAcquiredAndDrawsOneState) {
    CPimStateBitmap bitmap;
    CPimTags tags = {{"name", "knob"}, {"stateCount", "2"}};
    ASSERT_TRUE(bitmap.Read(tags));
    bitmap.Release();  // count 0: nothing happens
    EXPECT_EQ(bitmap.GetReferenceCount(), 0);
    ASSERT_TRUE(bitmap.Acquire());
    // A second acquisition raises the count to 2. The picture must then stay loaded until two
    // releases have followed.
    ASSERT_TRUE(bitmap.Acquire());
    EXPECT_EQ(bitmap.GetSize(), (CPimSize{4, 6}));
    // The states lie one below the other unless a direction is given, so the height is divided, 6
    // / 2 = 3, and the width stays 4.
    EXPECT_EQ(bitmap.GetStateSize(), (CPimSize{4, 3}));

    Platform::CPaintSurface surface(10, 10);
    CDrawInfo info(surface.GetPainter());
    // State 1 starts at row 3 of the picture and covers x 1 to 4 and y 1 to 3 on the surface. The
    // pixels (5, 1) and (1, 4) checked below lie just outside and must stay white.
    EXPECT_TRUE(bitmap.Draw(info, {1, 1}, 1));
    // Copies 2 x 6 pixels without regard to states, so red from state 0 and blue from state 1 both
    // appear in the same two columns.
    EXPECT_TRUE(bitmap.DrawUnmasked(info, {6, 0}, {2, 6}, {0, 0}));
    EXPECT_EQ(surface.GetPixel(1, 1), 0xFF0000FFu);  // state 1 is the blue band
    EXPECT_EQ(surface.GetPixel(4, 3), 0xFF0000FFu);
    EXPECT_EQ(surface.GetPixel(5, 1), 0xFFFFFFFFu);
    EXPECT_EQ(surface.GetPixel(1, 4), 0xFFFFFFFFu);
    EXPECT_EQ(surface.GetPixel(6, 0), 0xFFFF0000u);  // the whole strip, unmasked
    EXPECT_EQ(surface.GetPixel(7, 5), 0xFF0000FFu);

    bitmap.Release();
    bitmap.Release();
    EXPECT_EQ(bitmap.GetSize(), (CPimSize{0, 0}));  // unloaded with the last release

    CPimStateBitmap missing;
    missing.SetName("absent");
    EXPECT_FALSE(missing.Acquire());
    // A failed acquisition leaves the count at 0, so no Release is owed for it.
    EXPECT_EQ(missing.GetReferenceCount(), 0);
}

// The manager reads the pictures ahead while the framework is built; the first
// acquisition still shows each file as it is then.
TEST_F(PimStateBitmapTest, TheManagerReadsPicturesAheadAndAcquisitionShowsTheFileAsItIsThen) {
    m_folder.Write("pad.bmp", BitmapFile(2, {0x00FF00}, 2));
    // The watches have to exist before Create, which starts the reading, or a quick read could go
    // by unnoticed.
    Platform::CFileReadWatch knobRead(m_folder.Path() + "/knob.bmp");
    Platform::CFileReadWatch padRead(m_folder.Path() + "/pad.bmp");
    m_manager.SetResourceFactory(std::make_unique<CResourceFactory>());
    m_manager.SetReadingAhead(true);
    m_manager.GetBitmapDefinitions() = {{"bitmap", {{"name", "knob"}, {"stateCount", "2"}}},
                                        {"bitmap", {{"name", "pad"}}}};
    ASSERT_TRUE(m_manager.Create());
    ASSERT_TRUE(knobRead.WaitForRead()) << "read before any view asked";
    // pad.bmp may only be replaced after it has been read once. Otherwise the read ahead could
    // pick up the new file, and the test would prove nothing.
    ASSERT_TRUE(padRead.WaitForRead());
    // The new picture is 3 x 1 where the old one was 2 x 2, so the size alone tells which of the
    // two was used.
    m_folder.Write("pad.bmp", BitmapFile(3, {0xFF0000}, 1));

    CPimStateBitmap& knob = *m_manager.GetBitmaps().Find("knob");
    CPimStateBitmap& pad = *m_manager.GetBitmaps().Find("pad");
    ASSERT_TRUE(knob.Acquire());
    EXPECT_EQ(knob.GetSize(), (CPimSize{4, 6}));
    EXPECT_EQ(knobRead.Reads(), 1) << "the acquisition took what was read";
    ASSERT_TRUE(pad.Acquire());
    EXPECT_EQ(pad.GetSize(), (CPimSize{3, 1})) << "the file written after the read ahead";
    Platform::CPaintSurface surface(3, 1);
    CDrawInfo info(surface.GetPainter());
    EXPECT_TRUE(pad.Draw(info, {0, 0}, 0));
    EXPECT_EQ(surface.GetPixel(2, 0), 0xFFFF0000u);
    pad.Release();
    knob.Release();
}

// The manager -----------------------------------------------------------------

TEST_F(PimResourcesTest, ManagerBuildsBitmapsAndTextWritersAndReportsFaults) {
    Platform::CFakeTextPainter painter;
    Platform::CTextPainterScope scope(painter);
    m_manager.SetResourceFactory(std::make_unique<CResourceFactory>());
    m_manager.GetBitmapDefinitions() = {{"bitmap", {{"name", "knob"}, {"stateCount", "4"}}}};
    m_manager.GetTextWriterDefinitions() = {{"textWriter", {{"name", "label"}, {"fontHeight", "12"}}}};
    // This test writes no picture file. Create builds the bitmap from its tags, and a missing
    // picture would only show at Acquire.
    ASSERT_TRUE(m_manager.Create());
    ASSERT_NE(m_manager.GetBitmaps().Find("knob"), nullptr);
    EXPECT_EQ(m_manager.GetBitmaps().Find("knob")->GetStateCount(), 4);
    ASSERT_NE(m_manager.GetTextWriters().Find("label"), nullptr);
    // The definitions are used up by Create and do not stay in the manager.
    EXPECT_TRUE(m_manager.GetBitmapDefinitions().empty());
    EXPECT_NE(PimCreateTextWriter(), nullptr);

    const struct {
        CPimElementDefinitions bitmaps;
        CPimElementDefinitions textWriters;
        // The whole error text of one Create, so each row also proves that nothing more is
        // reported. In the third row the bitmap's own message comes first; the manager then adds
        // one that names the definition by its element, myBitmap, and not by its name tag.
        const char* message;
    } cases[] = {
        {{{"bitmap", {{"name", "a"}}}, {"bitmap", {{"name", "a"}}}}, {}, "Bitmap a is duplicated.\n"},
        {{{"bitmap", {{"name", "a"}, {"colour", "red"}}}}, {}, "Bitmap a unknown tags. : colour, \n"},
        {{{"myBitmap", {{"name", "a"}, {"stateCount", "0"}}}},
         {},
         "Bitmap a state count must be greater than 0.\nUnable to convert bitmap definition myBitmap to bitmap.\n"},
        {{}, {{"w", {{"name", "t"}}}, {"w", {{"name", "t"}}}}, "Text writer t is duplicated.\n"},
        {{}, {{"w", {{"name", "t"}, {"align", "x"}}}}, "Text Writer t unknown tags. : align, \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Declared before the manager that points to it, so that it is destroyed after the
        // manager.
        CPimTextOutStringStream errors;
        CPimResourceManager manager;
        manager.SetErrorOutput(&errors);
        // The local manager is published so that faults met while reading the tags also reach this
        // row's stream.
        CPimResourceManager::Publish(&manager);
        manager.SetResourceFactory(std::make_unique<CResourceFactory>());
        manager.GetBitmapDefinitions() = c.bitmaps;
        manager.GetTextWriterDefinitions() = c.textWriters;
        EXPECT_FALSE(manager.Create());
        EXPECT_EQ(errors.GetText(), c.message);
        // Puts the fixture's manager back before the local one goes out of scope.
        CPimResourceManager::Publish(&m_manager);
    }

    // Closing removes the bitmaps, so a pointer obtained from Find earlier must not be used after
    // this.
    m_manager.Close();
    EXPECT_EQ(m_manager.GetBitmaps().Find("knob"), nullptr);
    EXPECT_EQ(m_manager.GetResourceFactory(), nullptr);
}

}  // namespace
