/*
 * Checks the comparison on small drawn windows instead of real screenshots. Window builds the
 * reference, and each case alters a fresh copy or draws it with other arguments before handing it
 * to ComparePictures. The first test checks only the verdicts, the second the numbers and the
 * message, the third the colours DifferencePicture paints. All of them use the default tolerance,
 * so the sizes and shades drawn here are tied to those defaults.
 */
#include "tools/editortour/PictureCompare.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Screenshots::ComparePictures;
using Screenshots::DifferencePicture;
using Screenshots::SPicture;

// Button and panel lie more than the default slack of 32 apart in each colour channel (red 0x5A -
// 0x20 = 58), so losing a control cannot pass as a change of shade.
constexpr std::uint32_t kPanel = 0xFF202530u;
constexpr std::uint32_t kButton = 0xFF5A6270u;
constexpr std::uint32_t kInk = 0xFFE8E8E8u;
constexpr std::uint32_t kEdge = 0xFF9098A0u;  // an antialiased step between ink and button

SPicture Blank(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

// Writes without clipping, so the rectangle has to lie inside the picture.
void Fill(SPicture& picture, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
          std::uint32_t colour) {
    for (std::int32_t y = top; y < top + height; ++y) {
        for (std::int32_t x = left; x < left + width; ++x) {
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = colour;
        }
    }
}

// A capital E, 5 by 7, with a grey step at the end of each bar as antialiasing leaves it.
void Glyph(SPicture& picture, std::int32_t left, std::int32_t top, std::uint32_t edge = kEdge) {
    Fill(picture, left, top, 1, 7, kInk);
    // The middle bar is one pixel shorter: its grey step sits at left + 3, those of the outer bars
    // at left + 4.
    for (const std::int32_t bar : {0, 3, 6}) {
        Fill(picture, left + 1, top + bar, bar == 3 ? 2 : 3, 1, kInk);
        Fill(picture, left + (bar == 3 ? 3 : 4), top + bar, 1, 1, edge);
    }
}

// A small window: a panel, a wide button with a caption of three glyphs, a small
// square control.
SPicture Window(std::int32_t captionShift = 0, std::uint32_t button = kButton, std::uint32_t edge = kEdge) {
    SPicture picture = Blank(200, 120, kPanel);
    Fill(picture, 20, 20, 60, 18, button);
    // Glyphs are 5 wide and 7 apart, so they start at 36, 43 and 50 and leave two pixels of button
    // between them.
    for (std::int32_t glyph = 0; glyph < 3; ++glyph) {
        Glyph(picture, 36 + captionShift + glyph * 7, 25, edge);
    }
    // Keeps kButton whatever `button` says, so a case with another button colour changes the wide
    // button alone. Its 36 pixels all fall into the square that starts at 96,32.
    Fill(picture, 100, 40, 6, 6, kButton);
    return picture;
}

struct SCase {
    const char* what;
    // A function, so each picture is drawn inside the loop, when its case runs.
    std::function<SPicture()> actual;
    bool matches;
};

TEST(PictureCompare, AbsorbsWhatMachinesDoDifferentlyAndCatchesWhatAUserWouldSee) {
    const SPicture reference = Window();
    const SCase cases[] = {
        {"the same picture", [] { return Window(); }, true},
        {"the caption one pixel over (hinting)", [] { return Window(1); }, true},
        {"other antialiasing steps", [] { return Window(0, kButton, 0xFFB0B8C0u); }, true},
        {"every shade a little lighter",
         [] {
             SPicture picture = Window();
             for (std::uint32_t& pixel : picture.pixels) {
                 // Adds 16 to each colour channel, half the allowed slack. The brightest channel,
                 // 0xE8, becomes 0xF8, so nothing carries into the neighbouring channel or into
                 // alpha.
                 pixel += 0x00101010u;
             }
             return picture;
         },
         true},
        {"the caption one glyph shifted by one pixel",
         [] {
             SPicture picture = Window();
             // Wipes the middle glyph, then draws it again one pixel to the right; the wiped area
             // ends just before the third glyph at 50.
             Fill(picture, 43, 25, 6, 7, kButton);
             Glyph(picture, 44, 25);
             return picture;
         },
         true},
        {"the caption moved by four pixels", [] { return Window(4); }, false},
        {"the button missing",
         [] {
             SPicture picture = Window();
             Fill(picture, 20, 20, 60, 18, kPanel);
             return picture;
         },
         false},
        // Few pixels of the whole, but most of its square.
        {"the small control missing",
         [] {
             SPicture picture = Window();
             Fill(picture, 100, 40, 6, 6, kPanel);
             return picture;
         },
         false},
        {"an area left blank",
         [] {
             SPicture picture = Window();
             Fill(picture, 120, 70, 40, 30, 0xFFFFFFFFu);
             return picture;
         },
         false},
        // A thin line lies inside the range of its neighbourhood in the picture
        // that has it; only the other way round shows it.
        {"a stray one-pixel line across the panel",
         [] {
             SPicture picture = Window();
             // 60 of 24000 pixels are 0.25 % of the whole, and a square the line crosses fully
             // holds 16 of 256, 6.25 %; both are over their limits.
             Fill(picture, 10, 90, 60, 1, kInk);
             return picture;
         },
         false},
        {"the button in another colour", [] { return Window(0, 0xFF8A3030u); }, false},
        {"one row more", [] { SPicture picture = Blank(200, 121, kPanel); return picture; }, false},
    };
    for (const SCase& item : cases) {
        SCOPED_TRACE(item.what);
        const auto comparison = ComparePictures(reference, item.actual());
        EXPECT_EQ(comparison.matches, item.matches) << comparison.Describe();
    }
}

TEST(PictureCompare, SaysWhereAndHowMuchDiffers) {
    SPicture actual = Window();
    Fill(actual, 100, 40, 6, 6, kPanel);
    const auto comparison = ComparePictures(Window(), actual);
    EXPECT_TRUE(comparison.sameSize);
    // Exactly the control's pixels count. Its button colour is nowhere near them in the actual
    // picture, while the panel pixels that replaced it are judged against the reference as well
    // and add no pixel outside it.
    EXPECT_EQ(comparison.differingPixels, 36);
    EXPECT_EQ(comparison.worstRegionX, 96);
    EXPECT_EQ(comparison.worstRegionY, 32);
    // The corner follows from 100 / 16 = 6 and 40 / 16 = 2, times 16. The whole square is the
    // divisor, giving about 14 % against a limit of 4 %, while 36 of 24000 is only 0.15 % of the
    // picture.
    EXPECT_DOUBLE_EQ(comparison.worstRegionFraction, 36.0 / 256.0);
    EXPECT_LT(comparison.totalFraction, 0.002);  // the whole alone would have let it pass

    const auto sizes = ComparePictures(Window(), Blank(201, 120, kPanel));
    EXPECT_FALSE(sizes.sameSize);
    // The message names the actual size first and the reference second, so swapped arguments would
    // fail here.
    EXPECT_NE(sizes.Describe().find("201x120, its reference 200x120"), std::string::npos) << sizes.Describe();
}

TEST(PictureCompare, TheDifferencePictureMarksPixelsAndSquaresOverTheirLimit) {
    SPicture actual = Window();
    Fill(actual, 100, 40, 6, 6, kPanel);
    const SPicture reference = Window();
    const SPicture difference = DifferencePicture(reference, actual, ComparePictures(reference, actual));
    ASSERT_EQ(difference.width, 200);
    ASSERT_EQ(difference.height, 120);
    // Well inside the square, where the frame does not cover the red.
    EXPECT_EQ(difference.At(102, 42), 0xFFFF0000u);  // a missing pixel
    EXPECT_EQ(difference.At(96, 32), 0xFFFF00FFu);   // the frame of its square
    // The opposite corner, 96 + 15 and 32 + 15, shows that the frame encloses the full 16 by 16
    // square.
    EXPECT_EQ(difference.At(111, 47), 0xFFFF00FFu);
    const std::uint32_t calm = difference.At(5, 5);
    EXPECT_NE(calm, 0xFFFF0000u);
    EXPECT_EQ(calm & 0xFFu, (calm >> 8) & 0xFFu);  // grey where nothing differs

    // Of different sizes, what only one covers is red.
    const SPicture wider = Blank(210, 100, kPanel);
    // 210x100 against 200x120 makes each picture larger in one direction, so the result is 210x120
    // and has a corner that neither covers.
    const SPicture both = DifferencePicture(reference, wider, ComparePictures(reference, wider));
    ASSERT_EQ(both.width, 210);
    ASSERT_EQ(both.height, 120);
    EXPECT_EQ(both.At(205, 50), 0xFFFF0000u);
    EXPECT_EQ(both.At(50, 110), 0xFFFF0000u);
    EXPECT_EQ(both.At(205, 110), 0xFFFFFFFFu);  // covered by neither
}

}  // namespace
