#pragma once

#include "framework/views/PimView.h"

#include <cstdint>
#include <string>
#include <string_view>

class CPimBufferManager;

// The base of every control a script can place in a panel. It binds to values by
// its "valueRef" attributes (index 0 first), draws into its panel's window, passes
// capture and coordinates up to the panel and opens and closes with it.
class CPimControl : public CPimView {
public:
    // Passes to the parent first, so every ancestor up to the window takes or
    // releases the capture together.
    void SetCapture(bool on) override;
    CPimView* GetParent() const override;
    CPimPoint ClientToScreen(CPimPoint point) const override;
    CPimPoint ScreenToClient(CPimPoint point) const override;
    // The view's attributes, then each "valueRef", "tip" and "tipJapanese"; other
    // tags stay for the derived reader.
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Invalidate(const CPimRect* rect = nullptr) override;
    void Update(const CPimRect* rect = nullptr) override;
    // Refreshes when its values changed, then follows the parent's open state.
    bool OnBuffersChanged(const CPimChangedBuffers& changed) override;
    void Dump(CPimTextOut& out) const override;
    void DumpNames(CPimTextOut& out) const override;

    // The script type name the control was created under.
    virtual const std::string& GetTypeName() const = 0;
    // Whether the control takes the keyboard focus and keeps it to act on keys, so
    // that a modal panel may hand it the focus when its window becomes active.
    virtual bool TakesFocus() const { return false; }

    CPimPanel* GetParentPanel() const { return m_parent; }

    // What the control does, in the program's language (the English text where
    // the Japanese one is missing); shown while the pointer rests on the control.
    const std::string& GetTip() const;
    const std::string& GetTip(int language) const;

protected:
    // Writes through the change road and commits: the change comes back to every
    // control bound to the value, this one included. False when the reference at
    // the index has no value.
    bool CommitInteger(std::int32_t index, std::int32_t number);
    bool CommitIndex(std::int32_t index, std::int32_t valueIndex);
    bool CommitString(std::int32_t index, std::string_view text);

private:
    CPimPanel* m_parent = nullptr;
    std::string m_tip;
    std::string m_tipJapanese;
};

// The buffer manager views write through: the view manager's, else the published one.
CPimBufferManager* PimGetViewBufferManager();

// Ends a change the way every view does: the changes are processed (sent), the
// views updated and the change list cleared. The views' answer; false without a
// buffer manager.
bool PimCommitChanges();
