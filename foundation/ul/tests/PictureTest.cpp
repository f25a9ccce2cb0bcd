/*
 * Checks picture loading, drawing, scaling and saving by sending tiny images of known pixels
 * through the code and comparing exact results. The picture tests share a fixture that writes
 * pixel lists to PNG files in a folder of its own and reads single pixels back. Drawing tests
 * paint into a QImage through a draw info wrapped around a QPainter, then compare the target with
 * values worked out by hand. The resampler tests need neither files nor fixture: they scale plain
 * arrays of small integers, so each number in the destination tells which source pixel it came
 * from.
 */
#include "foundation/ul/Picture.h"
#include "foundation/ul/Resampler.h"
#include "foundation/ul/StatePicture.h"
#include "foundation/ul/tests/PictureFixture.h"
#include "platform/fakes/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using UL::CPicture;
using UL::Point;
using UL::Size;
using ZteUlTest::Bgra;
using ZteUlTest::PictureTest;

// Draw info that reports every rectangle as visible, so a draw that paints nothing cannot be put
// down to clipping. Built without a painter, it stands for the case in which there is nothing to
// draw on.
class CImageDrawInfo final : public UL::ADrawInfo {
public:
    using ADrawInfo::ADrawInfo;
    bool IsVisible(const UL::Rect&) const override { return true; }
};

TEST_F(PictureTest, LoadPremultipliesAlphaByTruncating) {
    struct Case {
        std::uint32_t straight;
        std::uint32_t premultiplied;
    };
    // Qt's own conversion rounds (blue 3 at alpha 128 would give 2); ours truncates.
    const std::array<Case, 5> cases{{
        {Bgra(200, 100, 50, 128), Bgra(100, 50, 25, 128)},
        {Bgra(3, 3, 3, 128), Bgra(1, 1, 1, 128)},
        {Bgra(255, 254, 1, 255), Bgra(255, 254, 1, 255)},
        {Bgra(255, 255, 255, 0), Bgra(0, 0, 0, 0)},
        {Bgra(255, 10, 128, 1), Bgra(1, 0, 0, 1)},
    }};
    // All cases share one file, a single row in which column i holds case i, so the index in the
    // check below serves both the image and the table.
    std::vector<std::uint32_t> row;
    for (const Case& c : cases) {
        row.push_back(c.straight);
    }
    CPicture picture;
    ASSERT_TRUE(picture.Load(WritePng("alpha.png", static_cast<int>(row.size()), 1, row)));
    EXPECT_TRUE(picture.HasAlphaChannel());
    // The comparison below is of raw premultiplied values, which means something only if the image
    // is kept in this format.
    ASSERT_EQ(picture.GetImage().format(), QImage::Format_ARGB32_Premultiplied);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(PixelAt(picture.GetImage(), static_cast<int>(i), 0), cases[i].premultiplied) << "pixel " << i;
    }
}

// The counterpart of the alpha test: with the last argument of WritePng false, the loaded picture
// reports no alpha channel and its components come back exactly as written.
TEST_F(PictureTest, OpaquePictureLoadsUnchangedWithoutAlphaChannel) {
    CPicture picture;
    ASSERT_TRUE(picture.Load(WritePng("opaque.png", 2, 1, {Bgra(200, 100, 50, 255), Bgra(1, 2, 3, 255)}, false)));
    EXPECT_FALSE(picture.HasAlphaChannel());
    EXPECT_EQ(picture.GetSize(), (Size{2, 1}));
    EXPECT_EQ(PixelAt(picture.GetImage(), 0, 0), Bgra(200, 100, 50, 255));
    EXPECT_EQ(PixelAt(picture.GetImage(), 1, 0), Bgra(1, 2, 3, 255));
}

TEST_F(PictureTest, MalformedFilesFailAndKeepThePicture) {
    // One picture takes all the failing loads in turn. Its size is checked after each in the loop,
    // so a load that dropped the old image before decoding the new one would show at once.
    CPicture picture;
    ASSERT_TRUE(picture.Load(WritePng("good.png", 1, 1, {Bgra(9, 9, 9, 255)}, false)));
    QFile goodFile(dir.filePath("good.png"));
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    // The bytes of a valid file supply the damaged ones: its first half, and its first eight
    // bytes, which are just the PNG signature.
    const QByteArray png = goodFile.readAll();

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The two letters and twelve zero bytes fill the 14 bytes of a BMP file header, so the bytes
    // appended next are read as the start of the picture header. The length is passed along with
    // the text, and the zeros are appended as a counted array.
    QByteArray hugeBmp("BM", 2);
    hugeBmp.append(QByteArray(12, '\0'));
    // Header claims 0x7fffffff x 0x7fffffff pixels with no pixel data.
    hugeBmp.append(QByteArray::fromHex("28000000ffffff7fffffff7f010020000000000000000000"));
    const std::array<Case, 5> cases{{
        {"empty.png", QByteArray()},
        {"garbage.png", QByteArray("not a picture at all")},
        {"truncated.png", png.left(png.size() / 2)},
        {"magic-only.png", png.left(8)},
        {"huge.bmp", hugeBmp},
    }};
    for (const Case& c : cases) {
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing flushes what QFile has buffered; without it the load could meet an empty file
        // and fail for the wrong reason.
        file.close();
        EXPECT_FALSE(picture.Load(file.fileName().toStdString())) << c.name;
        EXPECT_EQ(picture.GetSize(), (Size{1, 1})) << c.name;
    }
    EXPECT_FALSE(picture.Load(dir.filePath("missing.png").toStdString()));
}

// Source 2 x 2 with distinct alpha bytes, stretched to 4 x 4: every pixel doubled.
TEST_F(PictureTest, StretchDrawDoublesPixelsKeepingAlpha) {
    // Four different alpha values, so a pixel that lands in the wrong place or is blended differs
    // from the expected one in its alpha byte or its colour.
    const std::vector<std::uint32_t> pixels{Bgra(10, 20, 30, 255), Bgra(40, 50, 60, 128), Bgra(70, 80, 90, 64),
                                            Bgra(0, 0, 0, 0)};
    // The painter's own scaling (no resampler) is nearest-neighbour as well.
    for (bool resample : {true, false}) {
        CPicture picture(resample);
        ASSERT_TRUE(picture.Load(WritePng("two.png", 2, 2, pixels)));
        QImage target(4, 4, QImage::Format_ARGB32_Premultiplied);
        // White shows whether the stretch copies or blends: the fully transparent source pixel
        // must arrive as 0, whereas blending it would leave the white in place.
        target.fill(Qt::white);
        {
            // The inner block ends the painting before the pixels are read.
            QPainter painter(&target);
            CImageDrawInfo info(&painter);
            // A source size of {0, 0} takes the whole picture, here 2 x 2 pixels spread over 4 x
            // 4.
            ASSERT_TRUE(picture.StretchDraw(info, {0, 0}, {4, 4}, {0, 0}, {0, 0}));
        }
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Integer division gives the source pixel: target columns 0 and 1 come from column
                // 0, columns 2 and 3 from column 1, and rows likewise. The expected value is read
                // from the loaded image, so it is already premultiplied.
                EXPECT_EQ(PixelAt(target, x, y), PixelAt(picture.GetImage(), x / 2, y / 2))
                    << x << "," << y << " resample " << resample;
            }
        }
    }
}

// Wider than 1200 pixels the resampler used to leave the destination all zero.
TEST_F(PictureTest, StretchAndResizeWorkPastTwelveHundredPixels) {
    // Two source pixels over 1201 columns meet in the middle: column 600 maps to 600 * 2 / 1201 =
    // 0.999 and truncates to source 0, column 601 to 1.0008 and source 1. The checks look at both
    // sides of that border and at both ends.
    CPicture picture;
    ASSERT_TRUE(picture.Load(WritePng("wide.png", 2, 1, {Bgra(1, 2, 3, 255), Bgra(4, 5, 6, 255)}, false)));
    QImage target(1201, 1, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    {
        QPainter painter(&target);
        CImageDrawInfo info(&painter);
        ASSERT_TRUE(picture.StretchDraw(info, {0, 0}, {1201, 1}, {0, 0}, {0, 0}));
    }
    EXPECT_EQ(PixelAt(target, 0, 0), Bgra(1, 2, 3, 255));
    EXPECT_EQ(PixelAt(target, 600, 0), Bgra(1, 2, 3, 255));
    EXPECT_EQ(PixelAt(target, 601, 0), Bgra(4, 5, 6, 255));
    EXPECT_EQ(PixelAt(target, 1200, 0), Bgra(4, 5, 6, 255));

    // Resize changes the picture itself instead of a target. Column 749 maps to 749 * 2 / 1500 =
    // 0.9987, still the first pixel, and the last column takes the second.
    ASSERT_TRUE(picture.Resize({1500, 1}, false));
    EXPECT_EQ(picture.GetSize(), (Size{1500, 1}));
    EXPECT_EQ(PixelAt(picture.GetImage(), 749, 0), Bgra(1, 2, 3, 255));
    EXPECT_EQ(PixelAt(picture.GetImage(), 1499, 0), Bgra(4, 5, 6, 255));
}

TEST_F(PictureTest, StretchDrawCopiesASourceRectangle) {
    // 3 x 1 picture, stretch its middle pixel over 2 x 2.
    CPicture picture;
    ASSERT_TRUE(picture.Load(
        WritePng("three.png", 3, 1, {Bgra(1, 1, 1, 255), Bgra(2, 2, 2, 255), Bgra(3, 3, 3, 255)}, false)));
    QImage target(4, 4, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    {
        QPainter painter(&target);
        CImageDrawInfo info(&painter);
        // The arguments are target position, target size, source position and source size. The
        // block covers columns and rows 1 to 2, so the corners (0, 0) and (3, 3) checked below
        // must keep their zero fill.
        ASSERT_TRUE(picture.StretchDraw(info, {1, 1}, {2, 2}, {1, 0}, {1, 1}));
    }
    EXPECT_EQ(PixelAt(target, 0, 0), 0u);
    EXPECT_EQ(PixelAt(target, 1, 1), Bgra(2, 2, 2, 255));
    EXPECT_EQ(PixelAt(target, 2, 2), Bgra(2, 2, 2, 255));
    EXPECT_EQ(PixelAt(target, 3, 3), 0u);
}

TEST(ResamplerTest, BottomUpRowsMapTheSameRowsFromTheTop) {
    // Source rows in memory bottom-up: row 0 from the top is the last memory row.
    const std::array<std::uint32_t, 4> source{1, 2, 3, 4};  // memory rows {1,2} {3,4}: top row is {3,4}
    std::array<std::uint32_t, 8> destination{};             // 2 wide, 4 high
    // Counted from the top, destination rows 0 and 1 are memory rows 3 and 2, and both take the
    // top source row, {3, 4}. With a whole factor the result in memory equals that of the top-down
    // call below.
    UL::ResamplePixels(source.data(), 2, 2, 2, destination.data(), 2, 4, 2, true);
    EXPECT_EQ(destination, (std::array<std::uint32_t, 8>{1, 2, 1, 2, 3, 4, 3, 4}));
    std::array<std::uint32_t, 8> topDown{};
    UL::ResamplePixels(source.data(), 2, 2, 2, topDown.data(), 2, 4, 2, false);
    EXPECT_EQ(topDown, (std::array<std::uint32_t, 8>{1, 2, 1, 2, 3, 4, 3, 4}));
}

TEST(ResamplerTest, ShrinkTakesTruncatedPositionsAndHonoursStrides) {
    // 5 columns to 2: columns 0 and 2 (trunc(1 * 5 / 2)); strides wider than the rows.
    const std::array<std::uint32_t, 6> source{10, 11, 12, 13, 14, 99};
    // The third element lies beyond the two columns written but inside the stride of 3, so it must
    // stay 7. In the same way the 99 in the source is padding and must not turn up in the result.
    std::array<std::uint32_t, 3> destination{7, 7, 7};
    UL::ResamplePixels(source.data(), 5, 1, 6, destination.data(), 2, 1, 3, false);
    EXPECT_EQ(destination, (std::array<std::uint32_t, 3>{10, 12, 7}));
}

TEST(ResamplerTest, AWholeFactorGivesEveryPixelAnEqualBlock) {
    // Each source pixel of 2 x 2 covers exactly factor x factor. Positions from the step
    // 2 / size in floating point drift: added up row by row, row 6 of 12 came from the
    // first source row; multiplied, column 49 of 98 from the first source column.
    const std::array<std::uint32_t, 4> source{1, 2, 3, 4};
    // These factors give the sizes 12 and 98 named above, where row 6 and column 49 are the first
    // that belong to the second source pixel.
    for (const std::size_t factor : {6, 49}) {
        const std::size_t size = 2 * factor;
        std::vector<std::uint32_t> destination(size * size);
        const auto extent = static_cast<std::int32_t>(size);
        UL::ResamplePixels(source.data(), 2, 2, 2, destination.data(), extent, extent, extent, true);
        for (std::size_t row = 0; row < size; ++row) {
            for (std::size_t column = 0; column < size; ++column) {
                // The expected source index is the source row times the source width of 2, plus
                // the source column. For factor 6, row 6 and column 5 give 1 * 2 + 0 = 2, the
                // value 3. ASSERT stops at the first mismatch instead of reporting thousands.
                ASSERT_EQ(destination[row * size + column], source[row / factor * 2 + column / factor])
                    << column << "," << row << " of " << size;
            }
        }
    }
}

TEST(ResamplerTest, RotationHalfTurnMirrorsBothAxesAndNullBuffersAreIgnored) {
    const std::array<std::uint32_t, 4> source{1, 2, 3, 4};
    std::array<std::uint32_t, 4> destination{};
    // Half a turn takes pixel (x, y) from (1 - x, 1 - y), which for 2 x 2 reverses the array.
    UL::ResamplePixels(source.data(), 2, 2, 2, destination.data(), 2, 2, 2, false, 180.0);
    EXPECT_EQ(destination, (std::array<std::uint32_t, 4>{4, 3, 2, 1}));
    // The destination still holds the rotated values, so finding them again below proves that
    // neither the null source nor the zero source width led to any writing.
    UL::ResamplePixels(nullptr, 2, 2, 2, destination.data(), 2, 2, 2, false);
    UL::ResamplePixels(source.data(), 0, 2, 2, destination.data(), 2, 2, 2, false);
    EXPECT_EQ(destination, (std::array<std::uint32_t, 4>{4, 3, 2, 1}));
}

TEST_F(PictureTest, ResizeFitsIntoTheRequestedSize) {
    std::vector<std::uint32_t> pixels(100 * 50, Bgra(5, 6, 7, 255));
    // With keep set, the smaller of the two ratios scales both sides: 300 x 60 asked of 100 x 50
    // gives 3 and 1.2, hence 120 x 60. Without it the requested size is taken as it is, whatever
    // the proportions.
    struct Case {
        Size requested;
        bool keep;
        Size result;
    };
    const std::array<Case, 4> cases{{
        {{60, 60}, true, {60, 30}},
        {{60, 60}, false, {60, 60}},
        {{300, 60}, true, {120, 60}},
        {{100, 50}, true, {100, 50}},
    }};
    const std::string path = WritePng("hundred.png", 100, 50, pixels, false);
    for (const Case& c : cases) {
        // Resize alters the picture it is called on, so each case loads a new one.
        CPicture picture;
        ASSERT_TRUE(picture.Load(path));
        EXPECT_TRUE(picture.Resize(c.requested, c.keep));
        EXPECT_EQ(picture.GetSize(), c.result);
        // The far corner pixel shows that the scaled image is filled right up to its last column
        // and row.
        EXPECT_EQ(PixelAt(picture.GetImage(), c.result.cx - 1, c.result.cy - 1), Bgra(5, 6, 7, 255));
    }
    // 15 / 11 × 11 is 14.999... in doubles; the fit takes the exact quotient.
    CPicture eleven;
    ASSERT_TRUE(eleven.Load(WritePng("eleven.png", 11, 11, std::vector<std::uint32_t>(11 * 11, Bgra(5, 6, 7, 255)), false)));
    // The height limits the fit here, as 15 / 11 is far below 1000 / 11. Truncating the inexact
    // product would give 14 instead of 15.
    EXPECT_TRUE(eleven.Resize({1000, 15}, true));
    EXPECT_EQ(eleven.GetSize(), (Size{15, 15}));
    CPicture empty;
    // An empty picture cannot be resized, and a zero width is refused below with the loaded
    // picture left at its old size.
    EXPECT_FALSE(empty.Resize({10, 10}, false));
    CPicture picture;
    ASSERT_TRUE(picture.Load(path));
    EXPECT_FALSE(picture.Resize({0, 10}, false));
    EXPECT_EQ(picture.GetSize(), (Size{100, 50}));
}

TEST_F(PictureTest, MaskedDrawAndsTheMaskThenOrsTheImage) {
    // Left pixel: the image; right pixel: its mask.
    const std::uint32_t image = Bgra(0x30, 0x0f, 0x00, 0xff);
    const std::uint32_t mask = Bgra(0x0f, 0xf0, 0x00, 0xff);
    CPicture picture;
    ASSERT_TRUE(picture.Load(WritePng("masked.png", 2, 1, {image, mask}, false)));
    QImage target(1, 1, QImage::Format_ARGB32_Premultiplied);
    // QColor takes red first while Bgra takes blue first, hence the opposite order of the
    // components here and in the values above.
    target.fill(QColor(0x55, 0x33, 0xff));  // red 0x55, green 0x33, blue 0xff
    {
        QPainter painter(&target);
        CImageDrawInfo info(&painter);
        // The last two points are where the image and its mask begin within the same picture, here
        // columns 0 and 1.
        ASSERT_TRUE(picture.DrawMasked(info, {0, 0}, {1, 1}, {0, 0}, {1, 0}));
    }
    // blue (0xff & 0x0f) | 0x30, green (0x33 & 0xf0) | 0x0f, red (0x55 & 0) | 0.
    EXPECT_EQ(PixelAt(target, 0, 0), Bgra(0x3f, 0x3f, 0x00, 0xff));
}

// On the window's opaque pixels and on an image with alpha alike.
TEST_F(PictureTest, DrawBlendsAlphaPicturesAndCopiesOpaqueOnes) {
    // Each picture goes to its own column of one target: the translucent pixel to 0, the second
    // opaque pixel to 1, the two opaque pixels with an alpha channel to 2 and 3, and the
    // translucent half of the mixed picture to 4.
    CPicture alpha;
    ASSERT_TRUE(alpha.Load(WritePng("half.png", 1, 1, {Bgra(0, 0, 200, 128)})));
    CPicture opaque;
    ASSERT_TRUE(opaque.Load(WritePng("solid.png", 2, 1, {Bgra(1, 2, 3, 255), Bgra(9, 8, 7, 255)}, false)));
    // An alpha channel whose pixels are all opaque, and one with a single translucent pixel.
    CPicture opaqueAlpha;
    ASSERT_TRUE(opaqueAlpha.Load(WritePng("solid-alpha.png", 2, 1, {Bgra(4, 5, 6, 255), Bgra(7, 8, 9, 255)})));
    CPicture mixed;
    ASSERT_TRUE(mixed.Load(WritePng("mixed.png", 2, 1, {Bgra(4, 5, 6, 255), Bgra(0, 0, 200, 128)})));
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        SCOPED_TRACE(format);
        // Not black: over black, blending a translucent pixel gives the bytes copying it gives.
        QImage target(5, 1, format);
        target.fill(QColor(255, 0, 255));
        {
            QPainter painter(&target);
            CImageDrawInfo info(&painter);
            ASSERT_TRUE(alpha.Draw(info, {0, 0}, {0, 0}, {0, 0}));
            ASSERT_TRUE(opaque.Draw(info, {1, 0}, {1, 1}, {1, 0}));
            ASSERT_TRUE(opaqueAlpha.Draw(info, {2, 0}, {0, 0}, {0, 0}));
            // Only the translucent pixel of the mixed picture is drawn, and it must blend just
            // like the one in column 0 although its neighbour is opaque.
            ASSERT_TRUE(mixed.Draw(info, {4, 0}, {1, 1}, {1, 0}));
        }
        // 100 premultiplied red at alpha 128 keeps 127 / 255 of what was there: exact for 255.
        EXPECT_EQ(PixelAt(target, 0, 0), Bgra(127, 0, 227, 255));
        EXPECT_EQ(PixelAt(target, 1, 0), Bgra(9, 8, 7, 255));
        EXPECT_EQ(PixelAt(target, 2, 0), Bgra(4, 5, 6, 255));
        EXPECT_EQ(PixelAt(target, 3, 0), Bgra(7, 8, 9, 255));
        EXPECT_EQ(PixelAt(target, 4, 0), Bgra(127, 0, 227, 255));
    }
}

TEST_F(PictureTest, NothingIsDrawnWithoutPainterOrPicture) {
    CPicture picture;
    // Without a painter each of the three draws must return false, both for an empty picture and,
    // at the end, for a loaded one. In between, a valid painter meets the empty picture, so each
    // condition is tested alone.
    CImageDrawInfo noPainter;
    EXPECT_FALSE(picture.Draw(noPainter, {0, 0}, {0, 0}, {0, 0}));
    QImage target(1, 1, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    // Declared after the target and therefore destroyed before it, as Qt requires of a painter
    // that is still active on an image.
    QPainter painter(&target);
    CImageDrawInfo info(&painter);
    EXPECT_FALSE(picture.Draw(info, {0, 0}, {0, 0}, {0, 0}));
    EXPECT_FALSE(picture.StretchDraw(info, {0, 0}, {1, 1}, {0, 0}, {0, 0}));
    EXPECT_FALSE(picture.DrawMasked(info, {0, 0}, {1, 1}, {0, 0}, {0, 0}));
    ASSERT_TRUE(picture.Load(WritePng("one.png", 1, 1, {Bgra(1, 1, 1, 255)}, false)));
    EXPECT_FALSE(picture.Draw(noPainter, {0, 0}, {0, 0}, {0, 0}));
    EXPECT_FALSE(picture.StretchDraw(noPainter, {0, 0}, {1, 1}, {0, 0}, {0, 0}));
    EXPECT_FALSE(picture.DrawMasked(noPainter, {0, 0}, {1, 1}, {0, 0}, {0, 0}));
}

TEST_F(PictureTest, CopyReleaseAndSave) {
    CPicture picture;
    ASSERT_TRUE(picture.Load(WritePng("src.png", 2, 1, {Bgra(1, 2, 3, 128), Bgra(4, 5, 6, 255)})));
    CPicture copy;
    ASSERT_TRUE(copy.CopyFrom(picture));
    EXPECT_TRUE(copy.HasAlphaChannel());
    // Releasing the source must not affect the copy, whose size is checked below. The second call
    // returns false because there is no longer anything to release.
    EXPECT_TRUE(picture.Release());
    EXPECT_FALSE(picture.Release());
    EXPECT_EQ(picture.GetSize(), (Size{0, 0}));
    EXPECT_EQ(copy.GetSize(), (Size{2, 1}));
    // Copying from an empty picture counts as success and leaves the receiver empty. The failing
    // save of an empty picture further down relies on that state.
    EXPECT_TRUE(picture.CopyFrom(CPicture()));
    EXPECT_EQ(picture.GetSize(), (Size{0, 0}));

    const std::string saved = dir.filePath("saved.png").toStdString();
    ASSERT_TRUE(copy.Save(saved, UL::kPicturePng));
    CPicture reloaded;
    ASSERT_TRUE(reloaded.Load(saved));
    // The opaque pixel is the one compared: PNG stores straight alpha, and a translucent colour
    // can lose low bits on its way out of and back into premultiplied form.
    EXPECT_EQ(PixelAt(reloaded.GetImage(), 1, 0), Bgra(4, 5, 6, 255));
    EXPECT_TRUE(copy.Save(dir.filePath("saved.bmp").toStdString(), UL::kPictureBmp));

    // Unknown types, GIF (no writer here) and an empty picture write nothing.
    for (int type : {3, 8, int(UL::kPictureGif)}) {
        const QString path = dir.filePath(QStringLiteral("type%1").arg(type));
        EXPECT_FALSE(copy.Save(path.toStdString(), type)) << type;
        // Returning false is not enough; an unsupported type must not leave even an empty file
        // behind.
        EXPECT_FALSE(QFile::exists(path)) << type;
    }
    EXPECT_FALSE(picture.Save(dir.filePath("empty.png").toStdString(), UL::kPicturePng));
    EXPECT_FALSE(copy.Save(dir.filePath("no/such/folder.png").toStdString(), UL::kPicturePng));
}

TEST_F(PictureTest, ASaveThatFailsLeavesTheOldFile) {
    const QString stick = dir.filePath("stick");
    // The small volume makes the write run out of space for real. It holds the few bytes of the
    // old file easily, but not the new picture.
    Platform::CTmpfsMount mount(stick.toStdString(), "size=64k");
    if (!mount.Mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or a mount namespace)";
    }
    // A picture of a megabyte as BMP, onto a volume with room for far less.
    CPicture picture;
    ASSERT_TRUE(picture.Load(WritePng("large.png", 512, 512, std::vector<std::uint32_t>(512 * 512, Bgra(1, 2, 3, 255)))));
    const std::string target = (stick + "/picture.bmp").toStdString();
    {
        // The block closes the old file before the save, so its text is on the volume by then.
        QFile old(QString::fromStdString(target));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old picture");
    }
    EXPECT_FALSE(picture.Save(target, UL::kPictureBmp));
    QFile old(QString::fromStdString(target));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the old picture"));
    // Hidden entries are listed too, so a temporary file left over from the failed save would show
    // up here.
    EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"picture.bmp"});
}

TEST_F(PictureTest, StatePictureGeometry) {
    struct Case {
        bool horizontal;
        bool masked;
        int width, height;
        Size state;
        Point image2;
        Point mask2;
    };
    // Three states share the long side and a mask halves the other one: 90 x 40 gives 90 / 3 = 30
    // by 40 / 2 = 20. State 2 starts at 2 * 30 = 60 and its mask 20 lower. Without masks the state
    // has the full 40, and the mask origin falls just past the picture's edge.
    const std::array<Case, 4> cases{{
        {true, true, 90, 40, {30, 20}, {60, 0}, {60, 20}},
        {true, false, 90, 40, {30, 40}, {60, 0}, {60, 40}},
        {false, true, 40, 90, {20, 30}, {0, 60}, {20, 60}},
        {false, false, 40, 90, {40, 30}, {0, 60}, {40, 60}},
    }};
    for (const Case& c : cases) {
        UL::CStatePicture states(3, c.horizontal, c.masked);
        // Only the size of the picture matters for the geometry, so its pixels are left at zero.
        ASSERT_TRUE(states.GetPicture().Load(WritePng("states.png", c.width, c.height,
                                                      std::vector<std::uint32_t>(std::size_t(c.width * c.height)),
                                                      false)));
        EXPECT_EQ(states.GetStateSize(), c.state);
        EXPECT_EQ(states.GetStateOrigin(2), c.image2);
        EXPECT_EQ(states.GetMaskOrigin(2), c.mask2);
    }
    UL::CStatePicture none(0);
    // A state count of 0 is raised to 1.
    EXPECT_EQ(none.GetStateCount(), 1);
}

TEST_F(PictureTest, StatePictureDrawsItsStateThroughTheMask) {
    // Two horizontal states of 1 x 1 with masks below: image row {A, B}, mask row {0, all ones}.
    const std::uint32_t a = Bgra(0x11, 0x22, 0x33, 0xff);
    const std::uint32_t b = Bgra(0x01, 0x02, 0x04, 0xff);
    UL::CStatePicture states(2, true, true);
    ASSERT_TRUE(states.GetPicture().Load(
        WritePng("masked-states.png", 2, 2, {a, b, Bgra(0, 0, 0, 0xff), Bgra(0xff, 0xff, 0xff, 0xff)}, false)));
    QImage target(2, 1, QImage::Format_ARGB32_Premultiplied);
    // The grey 0x80 shares no bits with either state, so the result shows what was kept: 0x80 |
    // 0x01 = 0x81 under the white mask. Had the black mask not cleared it, the first pixel would
    // show 0x91 instead of 0x11.
    target.fill(QColor(0x80, 0x80, 0x80));
    {
        QPainter painter(&target);
        CImageDrawInfo info(&painter);
        ASSERT_TRUE(states.Draw(info, {0, 0}, 0));
        ASSERT_TRUE(states.Draw(info, {1, 0}, 1));
    }
    EXPECT_EQ(PixelAt(target, 0, 0), a);                            // background cleared by the black mask
    EXPECT_EQ(PixelAt(target, 1, 0), Bgra(0x81, 0x82, 0x84, 0xff));  // background kept, state ORed on
}

}  // namespace
