/*
 * Links a control to its parent panel and carries its writes to the values. Coordinates and
 * redraws are forwarded to the panel stored by Create; before that a point comes back unchanged
 * and nothing is redrawn. The Commit methods look up the bound value, change it in the buffer
 * manager and then run PimCommitChanges, which brings the views up to date before the call
 * returns.
 */
#include "framework/views/PimControl.h"

#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "framework/values/PimBufferManager.h"
#include "framework/script/PimTextOut.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimViewManager.h"

CPimBufferManager* PimGetViewBufferManager() {
    CPimViewManager* manager = CPimViewManager::GetInstance();
    CPimBufferManager* buffers = manager ? manager->GetBufferManager() : nullptr;
    return buffers ? buffers : CPimBufferManager::GetInstance();
}

bool PimCommitChanges() {
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (!buffers) {
        return false;
    }
    buffers->ProcessChanges();
    // The answer is kept in a local so that clearing the change list can come last.
    const bool changed = buffers->UpdateViews();
    buffers->ClearChanged();
    return changed;
}

void CPimControl::SetCapture(bool on) {
    if (m_parent) {
        m_parent->SetCapture(on);
    }
    CPimView::SetCapture(on);
}

CPimView* CPimControl::GetParent() const { return m_parent; }

CPimPoint CPimControl::ClientToScreen(CPimPoint point) const {
    return m_parent ? m_parent->ClientToScreen(point) : point;
}

CPimPoint CPimControl::ScreenToClient(CPimPoint point) const {
    return m_parent ? m_parent->ScreenToClient(point) : point;
}

bool CPimControl::Read(CPimTags& tags) {
    if (!CPimView::Read(tags)) {
        return false;
    }
    // A consumed tag is erased and erase yields the next one, so only the last branch advances.
    // Each valueRef is appended, so script order sets the indexes; a repeated tip replaces the
    // earlier one.
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name == "valueRef") {
            m_references.emplace_back(tag->content);
            tag = tags.erase(tag);
        } else if (tag->name == "tip") {
            m_tip = tag->content;
            tag = tags.erase(tag);
        } else if (tag->name == "tipJapanese") {
            m_tipJapanese = tag->content;
            tag = tags.erase(tag);
        } else {
            ++tag;
        }
    }
    return true;
}

const std::string& CPimControl::GetTip() const { return GetTip(PimGetLocalizedStrings().GetLanguage()); }

const std::string& CPimControl::GetTip(int language) const {
    return language == GT::CLanguageStringTable::kJapanese && !m_tipJapanese.empty() ? m_tipJapanese : m_tip;
}

bool CPimControl::Create(CPimPanel* parent) {
    if (!CPimView::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create control %s.\n", m_name.c_str());
        return false;
    }
    // Stored only once the base has succeeded, so a failed call leaves the parent as it was.
    m_parent = parent;
    return true;
}

void CPimControl::Invalidate(const CPimRect* rect) {
    if (m_parent) {
        // A null rectangle means the control's own area, not the whole panel.
        m_parent->Invalidate(rect ? rect : &m_rect);
    }
}

void CPimControl::Update(const CPimRect* rect) {
    if (m_parent) {
        m_parent->Update(rect ? rect : &m_rect);
    }
}

bool CPimControl::OnBuffersChanged(const CPimChangedBuffers& changed) {
    const bool refreshed = CPimView::OnBuffersChanged(changed);
    const bool parentOpen = m_parent && m_parent->IsOpen();
    // SetOpen stands left of the || so that it runs even when a refresh has already made the
    // answer true. Without a parent the control is told to close.
    return SetOpen(parentOpen) || refreshed;
}

void CPimControl::Dump(CPimTextOut& out) const {
    out.Indent(4);
    CPimView::Dump(out);
    out.Write("\n");
    out.Indent(-4);
}

void CPimControl::DumpNames(CPimTextOut& out) const {
    out.Indent(4);
    CPimView::DumpNames(out);
    out.Indent(-4);
}

// The control's own OnBuffersChanged can run inside this call, so a caller should have its state
// in order first. True means the write was handed over; the answer of PimCommitChanges is not
// passed on.
bool CPimControl::CommitInteger(std::int32_t index, std::int32_t number) {
    CPimValue* value = GetValue(index);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (!value || !buffers) {
        return false;
    }
    buffers->SetValue(*value, number);
    PimCommitChanges();
    return true;
}

// The first argument picks the reference, the second is what gets written: CommitIndex(0, 3) gives
// index 3 to the value of the first valueRef.
bool CPimControl::CommitIndex(std::int32_t index, std::int32_t valueIndex) {
    CPimValue* value = GetValue(index);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (!value || !buffers) {
        return false;
    }
    buffers->SetValueIndex(*value, valueIndex);
    PimCommitChanges();
    return true;
}

bool CPimControl::CommitString(std::int32_t index, std::string_view text) {
    CPimValue* value = GetValue(index);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (!value || !buffers) {
        return false;
    }
    buffers->SetString(*value, text);
    PimCommitChanges();
    return true;
}
