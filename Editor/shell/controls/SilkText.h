#pragma once

#include "framework/views/PimControl.h"

class CPimTextWriter;

// A fixed label printed on the panel ("text" drawn by "textWriterRef").
class CSilkText : public CPimControl {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    void Draw(const CDrawInfo& drawInfo) override;

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
    CPimTextWriter* m_textWriter = nullptr;
};
