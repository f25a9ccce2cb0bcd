/*
 * Passes the framework's cursor requests on to the platform cursor, through one process-wide
 * object that maps kinds to resource ids and remembers the view that last set a shape.
 */
#include "framework/views/Cursor.h"

#include "platform/Cursor.h"

CCursor& CCursor::GetInstance() {
    static CCursor cursor;
    return cursor;
}

void CCursor::RegisterDefault() {
    CCursor& cursor = GetInstance();
    CPimCursor::Install(&cursor);
    cursor.Register(0, Platform::kArrowCursorId);
}

void CCursor::Register(std::int32_t kind, std::int32_t resourceId) { m_resources[kind] = resourceId; }

void CCursor::SetCursor(std::int32_t kind, CPimView* owner) {
    m_owner = owner;
    // Searched with find, since operator[] would add an entry for each unknown kind that is asked
    // for.
    const auto found = m_resources.find(kind);
    const std::int32_t id = found == m_resources.end() || found->second == 0 ? Platform::kArrowCursorId : found->second;
    Platform::GetCursor().SetShape(id);
}

void CCursor::ResetCursor() {
    m_owner = nullptr;
    Platform::GetCursor().SetArrow();
}

void CCursor::SetCursorPos(CPimPoint screenPoint) { Platform::GetCursor().SetPosition({screenPoint.x, screenPoint.y}); }

CPimPoint CCursor::GetCursorPos() const {
    const Platform::Point p = Platform::GetCursor().GetPosition().value_or(Platform::Point{});
    return {p.x, p.y};
}
