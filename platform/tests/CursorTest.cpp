/*
 * Drives the Qt cursor through a real widget and reads the result back from Qt. Image ids are
 * registered first, then the window that shows them is set, and only then are shapes chosen.
 */
#include "platform/Cursor.h"
#include "platform/QtWindow.h"
#include "platform/fakes/TempFolder.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>


namespace {

TEST(QtCursorTest, ShapesComeFromRegisteredImagesAndUnknownIdsShowTheArrow) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "cursor");
    const std::string path = folder / "cursor-31.png";
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0xFF00FF00u);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    Platform::RegisterCursorResource(3079, path, {5, 7});
    // Registered, but its file does not exist; 4242 below is not registered at all. Both must end
    // as the arrow.
    Platform::RegisterCursorResource(3080, path + ".missing", {0, 0});

    QWidget window;
    Platform::SetCursorWindow(&window);
    Platform::CQtCursor cursor;
    cursor.SetShape(3079);
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(window.cursor().hotSpot(), QPoint(5, 7));
    for (std::int32_t id : {Platform::kArrowCursorId, 3080, 4242}) {
        // Puts the bitmap back first, so an arrow left by the previous round cannot pass for this
        // one.
        cursor.SetShape(3079);
        cursor.SetShape(id);
        EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor) << id;
    }
    cursor.SetShape(3079);
    cursor.SetArrow();
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    // The widget is a local, so the global setting must not keep pointing to it.
    Platform::SetCursorWindow(nullptr);
}

TEST(QtCursorTest, PointerPositionIsReported) {
    Platform::CQtCursor cursor;
    cursor.SetPosition({123, 45});
    const auto position = cursor.GetPosition();
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(*position, (Platform::Point{123, 45}));
}

}  // namespace
