/*
 * Shows a text set by its tags: Read takes the text and looks up its writer by name, and Draw
 * paints it into the control's rectangle.
 */
#include "Editor/shell/controls/SilkText.h"

#include "Editor/shell/controls/ControlAttributes.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimTextWriter.h"
#include "framework/views/DrawInfo.h"

const std::string& CSilkText::GetTypeName() const {
    static const std::string name = "silkText";
    return name;
}

bool CSilkText::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    // This result is not passed on; only the writer's decides what Read returns.
    TakeAttributes(tags, "text", *this, [this](const std::string& text) {
        m_text = text;
        return true;
    });
    auto& writers = CPimResourceManager::GetInstance()->GetTextWriters();
    return TakeAttributes(tags, "textWriterRef", *this, [this, &writers](const std::string& name) {
        m_textWriter = writers.Find(name);
        // An unknown name counts as a failed attribute.
        return m_textWriter != nullptr;
    });
}

void CSilkText::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_textWriter || !drawInfo.IsVisible(GetRect())) {
        return;
    }
    m_textWriter->Draw(drawInfo, GetRect(), m_text);
}
