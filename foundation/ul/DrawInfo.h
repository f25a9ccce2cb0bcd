#pragma once

#include "foundation/ul/Geometry.h"

class QPainter;

namespace UL {

// What one paint hands to the pictures: the painter of the paint (not owned,
// null when there is nothing to paint on) and a test whether a rectangle needs
// painting at all.
class ADrawInfo {
public:
    explicit ADrawInfo(QPainter* painter = nullptr) : m_painter(painter) {}
    virtual ~ADrawInfo() = default;

    virtual bool IsVisible(const Rect& rect) const = 0;

    QPainter* GetPainter() const { return m_painter; }
    void SetPainter(QPainter* painter) { m_painter = painter; }

private:
    QPainter* m_painter;
};

}  // namespace UL
