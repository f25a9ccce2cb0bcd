#pragma once

#include "framework/views/PimControl.h"

#include <cstdint>
#include <string>

class CPimStateBitmap;
class CPimStringTable;
class CPimTextWriter;

// Display-only controls: they keep the view's default input handling.

// The text of value 0: a string-table entry, the number plus an offset, or the
// value's own text, each followed by the unit.
class CPimStaticTextControl : public CPimControl {
public:
    const std::string& GetTypeName() const override;
    // "textWriterRef" (required), "offsetValue", "stringTableRef", "unit".
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;

    // The text last built by Refresh (or set by a derived control).
    virtual std::string GetText() const { return m_text; }

protected:
    void SetText(std::string text) { m_text = std::move(text); }

private:
    CPimTextWriter* m_textWriter = nullptr;
    std::int32_t m_offset = 0;
    const CPimStringTable* m_stringTable = nullptr;
    std::string m_text;
    std::string m_unit;
};

// Text like the static text for the lower indices of value 0, and the bitmap's
// states, right-aligned, for its top indices (as many as the bitmap has states).
class CPimStaticTextPictureControl : public CPimControl {
public:
    ~CPimStaticTextPictureControl() override;

    const std::string& GetTypeName() const override;
    // "textWriterRef", "offsetValue", "unit", "stringTableRef", "bitmapRef".
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;

    const std::string& GetText() const { return m_text; }
    // -1 while the text shows.
    std::int32_t GetPictureState() const { return m_pictureState; }

private:
    CPimTextWriter* m_textWriter = nullptr;
    std::int32_t m_offset = 0;
    std::string m_unit;
    const CPimStringTable* m_stringTable = nullptr;
    CPimStateBitmap* m_bitmap = nullptr;
    bool m_acquired = false;
    std::string m_text;
    std::int32_t m_pictureState = -1;
};

// A fixed text.
class CPimLabelControl : public CPimControl {
public:
    const std::string& GetTypeName() const override;
    // "textWriterRef" (required), "label".
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;

    virtual std::string GetText() const { return m_label; }
    void SetText(std::string label) { m_label = std::move(label); }

private:
    CPimTextWriter* m_textWriter = nullptr;
    std::string m_label;
};

// The bitmap state selected by the index of value 0 plus an offset.
class CPimPictureControl : public CPimControl {
public:
    ~CPimPictureControl() override;

    const std::string& GetTypeName() const override;
    // "bitmapRef" (required), "offsetIndex".
    bool Read(CPimTags& tags) override;
    // The size becomes that of one state.
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;
    // Moves; the size stays.
    void SetRect(const CPimRect& rect) override;

    std::int32_t GetState() const { return m_state; }

private:
    CPimStateBitmap* m_bitmap = nullptr;
    bool m_acquired = false;
    std::int32_t m_offsetIndex = 0;
    std::int32_t m_state = 0;
};
