/*
 * Implements display controls for a value's text, a value shown as text or picture, a fixed label
 * and a bitmap state picked by a value. Each one's Read passes its tags through ReadTags, which
 * resolves resource names to pointers, and Create then refuses a control that lacks what it needs,
 * so Read has to come first. Where there is a Refresh, it turns the value into stored text or a
 * state number, and Draw paints only what was stored. The bitmap controls acquire their bitmap in
 * Create and release it in the destructor.
 */
#include "framework/views/PimStaticControls.h"

#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/core/PimTextWriter.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimValueDefinition.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimTableIndex.h"

namespace {

// Fetched anew on each use and possibly null, so the finders below test it before looking anything
// up.
CPimResourceManager* StaticResources() { return CPimResourceManager::GetInstance(); }

// Null stands both for an unknown name and for a missing resource manager; the Read methods report
// the two alike.
CPimTextWriter* FindTextWriter(const std::string& name) {
    return StaticResources() ? StaticResources()->GetTextWriters().Find(name) : nullptr;
}

const CPimStringTable* FindStringTable(const std::string& name) {
    return StaticResources() ? StaticResources()->GetStringTables().Find(name) : nullptr;
}

CPimStateBitmap* FindStaticBitmap(const std::string& name) {
    return StaticResources() ? StaticResources()->GetBitmaps().Find(name) : nullptr;
}

// Takes the recognised tags out of the list; `read` answers false to stop (failure),
// and is told whether it knew the tag.
template <typename Reader>
bool ReadTags(CPimTags& tags, Reader read) {
    for (auto tag = tags.begin(); tag != tags.end();) {
        // Assumed known, so a reader only has to clear this in its final branch.
        bool known = true;
        // On failure the offending tag and those after it stay in the list, while the recognised
        // ones before it are already gone.
        if (!read(*tag, known)) {
            return false;
        }
        // erase() returns the next tag, so only a kept tag needs a step forward. The reader's
        // reference to a removed tag ends here, so it has to copy whatever it wants to keep.
        tag = known ? tags.erase(tag) : tag + 1;
    }
    return true;
}

}  // namespace

// ---- static text

const std::string& CPimStaticTextControl::GetTypeName() const {
    static const std::string name = "staticText";
    return name;
}

bool CPimStaticTextControl::Read(CPimTags& tags) {
    // The base class reads first. What neither it nor the reader below recognises stays in the
    // list.
    if (!CPimControl::Read(tags)) {
        return false;
    }
    return ReadTags(tags, [this](const CPimTag& tag, bool& known) {
        if (tag.name == "textWriterRef") {
            m_textWriter = FindTextWriter(tag.content);
            if (!m_textWriter) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find text writer %s.\n", tag.content.c_str());
                return false;
            }
        } else if (tag.name == "offsetValue") {
            if (!PimScanLong(tag.content, m_offset)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "StaticText %s offsetValue is invalid. : %s\n", m_name.c_str(),
                                tag.content.c_str());
                return false;
            }
        } else if (tag.name == "stringTableRef") {
            m_stringTable = FindStringTable(tag.content);
            if (!m_stringTable) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find string table %s.\n", tag.content.c_str());
                return false;
            }
        } else if (tag.name == "unit") {
            m_unit = tag.content;
        } else {
            known = false;
        }
        return true;
    });
}

bool CPimStaticTextControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create static text control.\n");
        return false;
    }
    // A value and a text writer are required. Offset, string table and unit are optional and have
    // no check here.
    if (m_references.empty()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no value reference.\n");
        return false;
    }
    if (!m_textWriter) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no text writer reference.\n");
        return false;
    }
    return true;
}

void CPimStaticTextControl::Refresh() {
    // Without a value the text from the last refresh stays.
    const CPimValue* value = GetValue(0);
    if (!value) {
        return;
    }
    // Integers go through the string table and offset, and values of kind 1 are taken as strings.
    // A value that is neither leaves the text as it was.
    if (value->GetDefinition().IsInteger()) {
        // The unit is added whether or not a string table is set, unlike in the static text
        // picture.
        m_text = PimIntegerText(*value, m_stringTable, m_offset) + m_unit;
    } else if (value->GetKind() == 1) {
        m_text = PimStringText(*value) + m_unit;
    }
}

void CPimStaticTextControl::Draw(const CDrawInfo& drawInfo) {
    // The writer is tested here as well, so drawing does not depend on Create() having succeeded.
    if (IsOpen() && m_textWriter && drawInfo.IsVisible(m_rect)) {
        m_textWriter->Draw(drawInfo, m_rect, GetText());
    }
}

// ---- static text picture

CPimStaticTextPictureControl::~CPimStaticTextPictureControl() {
    // Only a successful Acquire() in Create() sets the flag, so a control that failed earlier
    // releases nothing.
    if (m_acquired) {
        m_bitmap->Release();
    }
}

const std::string& CPimStaticTextPictureControl::GetTypeName() const {
    static const std::string name = "staticTextPicture";
    return name;
}

bool CPimStaticTextPictureControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    const std::string name = GetFullName();
    return ReadTags(tags, [this, &name](const CPimTag& tag, bool& known) {
        // Each branch that can fail leaves its message format here, and a null pointer means
        // success.
        const char* failure = nullptr;
        if (tag.name == "textWriterRef") {
            m_textWriter = FindTextWriter(tag.content);
            failure = m_textWriter ? nullptr : "Unable to find text writer for static text picture. : %s : %s.\n";
        } else if (tag.name == "offsetValue") {
            failure = PimScanLong(tag.content, m_offset) ? nullptr
                                                         : "Offset value is invalid for static text picture. : %s : %s\n";
        } else if (tag.name == "unit") {
            m_unit = tag.content;
        } else if (tag.name == "stringTableRef") {
            m_stringTable = FindStringTable(tag.content);
            failure = m_stringTable ? nullptr : "Unable to find string table for static text picture. : %s : %s.\n";
        } else if (tag.name == "bitmapRef") {
            m_bitmap = FindStaticBitmap(tag.content);
            failure = m_bitmap ? nullptr : "Unable to find bitmap for static text picture. : %s : %s.\n";
        } else {
            known = false;
        }
        if (failure) {
            // One call serves all the formats, so each must take exactly two strings: the
            // control's name, then the tag's content.
            PimWriteErrorTo(PimGetViewErrorOutput(), failure, name.c_str(), tag.content.c_str());
        }
        return failure == nullptr;
    });
}

bool CPimStaticTextPictureControl::Create(CPimPanel* parent) {
    // The checks run in order and stop at the first failure, so the bitmap is acquired only when
    // everything else is in place. The last condition also stores the result, and it skips a
    // bitmap already held, so a repeated call does not acquire twice against the single release.
    const char* failure = nullptr;
    if (!CPimControl::Create(parent)) {
        failure = "Unable to create static text picture. : %s\n";
    } else if (m_references.empty()) {
        failure = "There is no value reference for static text picture. : %s\n";
    } else if (!m_textWriter) {
        failure = "There is no text writer reference for static text picture. : %s\n";
    } else if (!m_bitmap) {
        failure = "There is no bitmap reference for static text picture. : %s\n";
    } else if (!m_acquired && !(m_acquired = m_bitmap->Acquire())) {
        failure = "Unable to create bitmap for static text picture. : %s\n";
    }
    if (failure) {
        // Every message in the chain takes just the control's full name.
        PimWriteErrorTo(PimGetViewErrorOutput(), failure, GetFullName().c_str());
        return false;
    }
    return true;
}

void CPimStaticTextPictureControl::Refresh() {
    const CPimValue* value = GetValue(0);
    // Without a value or a bitmap the last text or picture stays.
    if (!value || !m_bitmap) {
        return;
    }
    const std::int64_t index = value->GetIndex();
    const std::int64_t count = value->GetDefinition().GetIndexCount();
    const std::int32_t states = m_bitmap->GetStateCount();
    // The last indices of the value are shown as pictures, one for each bitmap state, and those
    // before them as text. With 100 indices and 3 states, 0 to 96 are text and 97 to 99 are states
    // 0 to 2. If there are at least as many states as indices, every index from 0 up is a picture.
    // The offset, like the unit, applies only when there is no string table.
    if (index < count - states) {
        // A table entry goes without the unit here.
        m_text = m_stringTable ? PimTableEntry(*m_stringTable, index) : PimIntegerText(*value, nullptr, m_offset) + m_unit;
        // A negative state tells Draw() to write the text.
        m_pictureState = -1;
        return;
    }
    // Cleared so that no earlier number is left while a picture is shown.
    m_text.clear();
    // Aligns the last index with the last state: index 98 of 100 with 3 states gives 98 + 3 - 100
    // = 1.
    const std::int32_t state = PimClampToTable(index + states - count, states);
    // Any negative answer becomes -1, and Draw() then writes the text, which is empty by now.
    m_pictureState = state < 0 ? -1 : state;
}

void CPimStaticTextPictureControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    // The text and the picture exclude each other, and the sign of the state decides between them.
    if (m_pictureState < 0) {
        if (m_textWriter) {
            m_textWriter->Draw(drawInfo, m_rect, m_text);
        }
        return;
    }
    if (m_acquired) {
        const CPimSize size = m_bitmap->GetStateSize();
        // The picture sits against the right edge and is centred vertically: between 10 and 50 a
        // picture 20 high starts at 30 - 10 = 20. The two edges are added in 64 bits because their
        // sum could overflow 32.
        const CPimPoint at{m_rect.right - size.cx,
                           static_cast<std::int32_t>((static_cast<std::int64_t>(m_rect.top) + m_rect.bottom) / 2 -
                                                     size.cy / 2)};
        m_bitmap->Draw(drawInfo, at, m_pictureState);
    }
}

// ---- label

const std::string& CPimLabelControl::GetTypeName() const {
    static const std::string name = "label";
    return name;
}

bool CPimLabelControl::Read(CPimTags& tags) {
    // The base class reads first, and the reader below then looks at the tags that are left.
    if (!CPimControl::Read(tags)) {
        return false;
    }
    const std::string name = GetFullName();
    return ReadTags(tags, [this, &name](const CPimTag& tag, bool& known) {
        if (tag.name == "textWriterRef") {
            m_textWriter = FindTextWriter(tag.content);
            if (!m_textWriter) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find text writer for label. : %s : %s.\n",
                                name.c_str(), tag.content.c_str());
                return false;
            }
        } else if (tag.name == "label") {
            // The text is copied from the tag, which is erased from the list right after this
            // reader returns.
            m_label = tag.content;
        } else {
            known = false;
        }
        return true;
    });
}

bool CPimLabelControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create label control. : %s.\n", GetFullName().c_str());
        return false;
    }
    // A label needs no value reference because its text comes from its own tag. Only the text
    // writer is required, and a missing label text is not reported.
    if (!m_textWriter) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no text writer reference for label control. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    return true;
}

void CPimLabelControl::Draw(const CDrawInfo& drawInfo) {
    if (IsOpen() && m_textWriter && drawInfo.IsVisible(m_rect)) {
        m_textWriter->Draw(drawInfo, m_rect, GetText());
    }
}

// ---- picture

CPimPictureControl::~CPimPictureControl() {
    // Create() also succeeds when the bitmap could not be acquired, so the flag, not the pointer,
    // decides whether there is something to release.
    if (m_acquired) {
        m_bitmap->Release();
    }
}

const std::string& CPimPictureControl::GetTypeName() const {
    static const std::string name = "picture";
    return name;
}

bool CPimPictureControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    const std::string name = GetFullName();
    return ReadTags(tags, [this, &name](const CPimTag& tag, bool& known) {
        if (tag.name == "bitmapRef") {
            // The lookup only finds the bitmap; Create() acquires it.
            m_bitmap = FindStaticBitmap(tag.content);
            if (!m_bitmap) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find bitmap for picture. : %s : %s.\n", name.c_str(),
                                tag.content.c_str());
                return false;
            }
        } else if (tag.name == "offsetIndex") {
            // The offset is added to the value's index in Refresh() to choose the state.
            if (!PimScanLong(tag.content, m_offsetIndex)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Offset index is invalid for picture. : %s : %s\n",
                                name.c_str(), tag.content.c_str());
                return false;
            }
        } else {
            known = false;
        }
        return true;
    });
}

bool CPimPictureControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create picture control %s.\n", m_name.c_str());
        return false;
    }
    // Unlike a bitmap that fails to load, a missing value or bitmap reference fails the control.
    if (m_references.empty()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no value reference for picture control %s.\n",
                        m_name.c_str());
        return false;
    }
    if (!m_bitmap) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no bitmap reference for picture control %s.\n",
                        m_name.c_str());
        return false;
    }
    // A picture whose file cannot be loaded is still created; it draws nothing.
    if (!m_acquired) {
        // The result is kept because both Draw() and the destructor depend on it.
        m_acquired = m_bitmap->Acquire();
    }
    // Asked for after the attempt to load. The control takes the size of one bitmap state, so only
    // the left and top of its configured rectangle count: a left of 30 and a state 16 wide give a
    // right edge of 46.
    const CPimSize size = m_bitmap->GetStateSize();
    m_rect.right = PimWrapAdd(m_rect.left, size.cx);
    m_rect.bottom = PimWrapAdd(m_rect.top, size.cy);
    return true;
}

void CPimPictureControl::Refresh() {
    const CPimValue* value = GetValue(0);
    // Without a value or a bitmap the last state stays.
    if (!value || !m_bitmap) {
        return;
    }
    // The offset is added in 64 bits so that a large index cannot overflow before it is limited to
    // the table. Index 2 with an offset of -1 asks for state 1.
    const std::int32_t state =
        PimClampToTable(static_cast<std::int64_t>(value->GetIndex()) + m_offsetIndex, m_bitmap->GetStateCount());
    // A negative answer falls back to state 0, whereas the static text picture would switch to
    // text.
    m_state = state < 0 ? 0 : state;
}

void CPimPictureControl::Draw(const CDrawInfo& drawInfo) {
    if (IsOpen() && m_acquired && drawInfo.IsVisible(m_rect)) {
        m_bitmap->Draw(drawInfo, {m_rect.left, m_rect.top}, m_state);
    }
}

void CPimPictureControl::SetRect(const CPimRect& rect) {
    // Only the position is taken from the new rectangle. A 16 by 16 picture given (5, 5, 105, 105)
    // ends up at (5, 5, 21, 21), so a layout cannot stretch it.
    CPimRect moved = rect;
    // The size comes from the rectangle still in place, which Create() fitted to the bitmap, so
    // both edges are worked out before the base class is handed the new one.
    moved.right = PimWrapAdd(rect.left, m_rect.Width());
    moved.bottom = PimWrapAdd(rect.top, m_rect.Height());
    CPimControl::SetRect(moved);
}
