#pragma once

#include "framework/script/PimColor.h"

// The colours of the small parameter pictures (bias, envelope, LFO, fade range).
inline constexpr CPimColor kPimCurveBackground{0x2B00, 0x1300, 0x5800};
inline constexpr CPimColor kPimCurveAxis{0xDE00, 0x0000, 0xFF00};
inline constexpr CPimColor kPimCurveLine{0x0000, 0xFF00, 0xDE00};
inline constexpr CPimColor kPimWhite{0xFF00, 0xFF00, 0xFF00};
inline constexpr CPimColor kPimBlack{0, 0, 0};

// A curve is drawn twice: a wide pen in a glow between background and curve colour,
// then the thin curve on top.
inline constexpr double kPimCurveGlow = 0.3;
