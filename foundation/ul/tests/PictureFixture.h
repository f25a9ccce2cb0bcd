#pragma once

// What the picture tests share: PNG files written in a folder of their own, and
// pixels read back as 32-bit values (blue, green, red, alpha bytes).

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ZteUlTest {

inline std::uint32_t Bgra(unsigned b, unsigned g, unsigned r, unsigned a) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

class PictureTest : public ::testing::Test {
protected:
    QTemporaryDir dir{QString::fromUtf8(ZTE_BINARY_DIR) + QStringLiteral("/ul-picture-XXXXXX")};

    // Writes a PNG of the given straight (not premultiplied) pixels, row by row.
    std::string WritePng(const char* name, int width, int height, const std::vector<std::uint32_t>& pixels,
                         bool alpha = true) {
        QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.setPixel(x, y, pixels[static_cast<std::size_t>(y * width + x)]);
            }
        }
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdString();
    }

    static std::uint32_t PixelAt(const QImage& image, int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x];
    }
};

}  // namespace ZteUlTest
