/*
 * Adapts framework knob, slider and button controls to tempo and zoom. The knob rounds the value
 * it derives from an angle and supplies a tip that shows tenths as a decimal tempo. The zoom
 * controls pick up a referenced value while reading their tags, keep it in m_activate, and raise
 * it once the base class has handled the end of the drag or the release.
 */
#include "Editor/shell/controls/KnobAndZoom.h"

#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/Edits.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"

const std::string& CTempoKnob::GetTypeName() const {
    static const std::string name = "tempoKnob";
    return name;
}

// Integer division drops the last digit, so 1837 becomes 183 and then 1830.
std::int32_t CTempoKnob::AngleToValue(std::int32_t angle) { return CPimKnobControl::AngleToValue(angle) / 10 * 10; }

namespace {

class CTempoTipBarOperator final : public CPimSingleTipBarOperator {
public:
    using CPimSingleTipBarOperator::CPimSingleTipBarOperator;
    std::string GetText() const override {
        const CPimValue* value = GetControl().GetValue(0);
        return value ? DecimalText(value->GetInteger(), kTempoDivision) : std::string();
    }

private:
    // The tempo is kept in tenths of a beat per minute.
    static constexpr std::int32_t kTempoDivision = 10;
};

}  // namespace

std::unique_ptr<CPimTipBarOperator> CTempoKnob::CreateTipBarOperator() {
    return std::make_unique<CTempoTipBarOperator>(*this);
}

CPimValue* ReadActivateValue(CPimTags& tags, CPimValueReferences& references) {
    CPimValue* activate = nullptr;
    // erase returns the following tag, so the iterator is advanced by hand only past tags that
    // stay. Matching tags are removed whether or not they resolve.
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name != "activateValueRef") {
            ++tag;
            continue;
        }
        CPimValueReference reference(tag->content);
        if (reference.Resolve() && reference.GetValue()) {
            // Take the pointer before the move below, which hands the reference over to the
            // caller's list.
            activate = reference.GetValue();
            references.push_back(std::move(reference));
        }
        tag = tags.erase(tag);
    }
    return activate;
}

void RaiseActivateValue(CPimValue* value) {
    if (!value) {
        return;
    }
    CPimBufferManager& manager = ResolveBufferManager(PimGetViewBufferManager());
    manager.SetValueIndex(*value, 1);
    PimCommitChanges();
}

const std::string& CZoomBar::GetTypeName() const {
    static const std::string name = "zoomBar";
    return name;
}

bool CZoomBar::Read(CPimTags& tags) {
    // The base class reads first; if it fails, the tags are not searched and m_activate stays as
    // it was.
    if (!CPimSliderControl::Read(tags)) {
        return false;
    }
    m_activate = ReadActivateValue(tags, m_references);
    return true;
}

void CZoomBar::OnDragEnd(const CPimMouseInfo& mouse) {
    CPimSliderControl::OnDragEnd(mouse);
    RaiseActivateValue(m_activate);
}

const std::string& CZoomButton::GetTypeName() const {
    static const std::string name = "zoomButton";
    return name;
}

bool CZoomButton::Read(CPimTags& tags) {
    if (!CPimIncrementButton::Read(tags)) {
        return false;
    }
    m_activate = ReadActivateValue(tags, m_references);
    return true;
}

void CZoomButton::OnReleased(const CPimMouseInfo& mouse) {
    CPimIncrementButton::OnReleased(mouse);
    RaiseActivateValue(m_activate);
}
