/*
 * Translates the framework's edit and choice calls into platform popup requests and returns the
 * platform's answer. Edit converts its rectangle from client to screen coordinates, while RunModal
 * expects one already on the screen.
 */
#include "framework/views/PopupEdit.h"

#include "framework/core/PimTextWriter.h"
#include "framework/views/RootPanel.h"

#include "platform/PopupEdit.h"

namespace {

Platform::Rect ToRect(const CPimRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Falls back to left when there is no writer, its attributes cannot be read, or the alignment is
// neither right nor center.
Platform::EPopupAlign AlignOf(const CPimTextWriter* writer) {
    CPimTextWriterAttributes attributes;
    if (!writer || !writer->GetAttributes(attributes)) {
        return Platform::EPopupAlign::Left;
    }
    switch (attributes.horizontalAlignment) {
    case CPimTextWriterAttributes::kRight:
        return Platform::EPopupAlign::Right;
    case CPimTextWriterAttributes::kCenter:
        return Platform::EPopupAlign::Center;
    default:
        return Platform::EPopupAlign::Left;
    }
}

}  // namespace

CPimPopupEdit& CPimPopupEdit::GetInstance() {
    static CModalPopupEdit instance;
    return instance;
}

bool CModalPopupEdit::Edit(CPimRootPanel& rootPanel, const CPimRect& rect, std::string& text,
                           const std::string& initialText, const CPimTextWriter* textWriter) {
    const CPimPoint topLeft = rootPanel.ClientToScreen({rect.left, rect.top});
    Platform::PopupEditRequest request;
    // Only the corner is converted and the size is carried over: a rect of 10, 20, 110, 40 whose
    // corner maps to 310, 220 becomes 310, 220, 410, 240.
    request.rect = {topLeft.x, topLeft.y, topLeft.x + (rect.right - rect.left), topLeft.y + (rect.bottom - rect.top)};
    request.text = initialText;
    request.font = textWriter ? textWriter->GetFont() : nullptr;
    request.align = AlignOf(textWriter);
    request.inputMethod = IsInputMethodAllowed();
    // Only a CRootPanel supplies a window; for another kind of root panel the request keeps its
    // default parent.
    if (auto* root = dynamic_cast<CRootPanel*>(&rootPanel)) {
        request.parent = root->GetWindow();
    }
    return Platform::GetPopupEdit().Edit(request, text);
}

bool CPopupCombo::RunModal(const CPimRect& rect, Platform::WindowHandle parent) {
    Platform::PopupChoiceRequest request;
    request.rect = ToRect(rect);
    request.items = m_items;
    request.current = m_current;
    request.font = m_textWriter ? m_textWriter->GetFont() : nullptr;
    request.parent = parent;
    // The member is both the preselected index in the request and the place where the choice is
    // returned.
    return Platform::GetPopupEdit().Choose(request, m_current);
}
