#pragma once

#include "platform/Geometry.h"

namespace UL {

using Platform::Point;
using Platform::Rect;
using Platform::Size;

}  // namespace UL
