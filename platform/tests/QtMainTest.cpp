#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdio>

// The Qt test main must leave number formatting in the C locale and give a working offscreen painter.
TEST(QtTestMain, OffscreenPainterAndCNumericLocale) {
    ASSERT_NE(QGuiApplication::instance(), nullptr);
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.fillRect(0, 0, 2, 2, QColor(255, 0, 0));
    }
    EXPECT_EQ(image.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(3, 3), 0u);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
}
