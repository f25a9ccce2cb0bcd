#pragma once

// Only for code that may use Qt: turns widgets into the opaque handles of the
// window system and back.
#include "platform/WindowSystem.h"

#include <QWidget>

namespace Platform {

inline WindowHandle ToHandle(QWidget* widget) { return reinterpret_cast<WindowHandle>(widget); }
inline QWidget* ToWidget(WindowHandle window) { return reinterpret_cast<QWidget*>(window); }

// The dialog control id of a widget lives in this dynamic property.
inline constexpr const char kControlIdProperty[] = "zteControlId";

void SetControlId(QWidget* widget, std::int32_t id);

}  // namespace Platform

namespace Platform {

// The window that asked for a cursor last (a panel window under the pointer);
// cursor shapes go to it. A destroyed window is forgotten by itself.
void SetCursorWindow(QWidget* widget);

}  // namespace Platform
