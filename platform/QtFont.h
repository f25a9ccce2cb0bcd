#pragma once

// Only for code that may use Qt: the Qt font behind a font of the text painter.
#include "platform/TextPainter.h"

#include <QFont>

namespace Platform {

// Null for a font that the Qt text painter did not make.
const QFont* ToQFont(const IFont* font);

}  // namespace Platform
