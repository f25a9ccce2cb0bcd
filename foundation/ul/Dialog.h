#pragma once

#include "foundation/ul/DialogTemplate.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace UL {

// Results of a dialog, as its OK and Cancel buttons (control ids 1 and 2) end it.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// A dialog built from its template (found by resource id) that remembers its
// window position in the profile under the key a derived dialog gives.
// Placement is read once when the dialog opens and written once when its window
// is destroyed, also when it was cancelled.
class CDialogA {
public:
    CDialogA();
    explicit CDialogA(std::int32_t templateId, Platform::WindowHandle parent = nullptr);
    virtual ~CDialogA();
    CDialogA(const CDialogA&) = delete;
    CDialogA& operator=(const CDialogA&) = delete;

    // Builds the window, runs it until EndDialog, destroys it; the result given
    // to EndDialog, or -1 when the window could not be built.
    int DoModal();
    // Builds the window without waiting for it, shown when its template has the
    // visible style; false when the template is missing. DestroyWindow ends it (before the object is destroyed, so that
    // the derived dialog still saves its placement).
    bool Create(Platform::WindowHandle parent = nullptr);
    void DestroyWindow();
    void EndDialog(int result);

    Platform::WindowHandle GetSafeHwnd() const;
    // Whether a modal window over the dialog (a message box it owns) runs its
    // loop: destroying the dialog now would destroy that window under it.
    bool HasModalChild() const;
    Platform::WindowHandle GetDlgItem(std::int32_t id) const;
    std::int32_t GetTemplateId() const { return m_templateId; }
    void SetTemplateId(std::int32_t templateId) { m_templateId = templateId; }

    // Profile section and entry of the saved placement; empty switches it off.
    virtual void GetPlacementKey(std::string& section, std::string& entry) const;
    virtual void RestorePlacement();
    virtual void SavePlacement();

protected:
    // After the controls exist and before the window shows. True gives the
    // focus to the first control in tab order.
    virtual bool OnInitDialog();
    // While the window still exists, before it goes.
    virtual void OnDestroy();
    virtual void OnSize(std::int32_t clientWidth, std::int32_t clientHeight);
    // Button clicks by control id; OK and Cancel end the dialog.
    virtual void OnCommand(std::int32_t id);
    virtual void OnOK();
    virtual void OnCancel();

    // The placement restore, keeping the window at least this large.
    void RestorePlacementAtLeast(Size minimum);

private:
    bool Build(Platform::WindowHandle parent);

    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
    bool m_visibleOnCreate = false;
    std::int32_t m_templateId = 0;
    Platform::WindowHandle m_parent = nullptr;
};

// A dialog the user can resize, no smaller than it opened, which moves its
// controls by anchor rules (LayoutControls with a CDialogLayout) against the
// places its own template gives them.
class CResizableDialog : public CDialogA {
public:
    explicit CResizableDialog(bool withSizeGrip = true);
    CResizableDialog(std::int32_t templateId, Platform::WindowHandle parent, bool withSizeGrip = true);

    void RestorePlacement() override;

    Size GetInitialSize() const { return m_initialSize; }
    const CDialogTemplate& GetTemplate() const { return m_template; }
    Platform::WindowHandle GetSizeGrip() const { return m_sizeGrip; }

    // Control id of the size grip.
    static constexpr std::int32_t kSizeGripId = 3;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(std::int32_t clientWidth, std::int32_t clientHeight) override;
    // Called on every resize once the template is loaded.
    virtual void LayoutControls(std::int32_t clientWidth, std::int32_t clientHeight);

private:
    bool m_withSizeGrip;
    Size m_initialSize;
    CDialogTemplate m_template;
    Platform::WindowHandle m_sizeGrip = nullptr;
};

}  // namespace UL
