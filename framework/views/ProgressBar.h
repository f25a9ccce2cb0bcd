#pragma once

#include "framework/core/PimManagers.h"

#include "foundation/ul/Dialog.h"

#include <cstdint>
#include <memory>

// Our progress dialog template and its controls.
inline constexpr std::int32_t kProgressDialogId = 3076;
inline constexpr std::int32_t kProgressTextId = 4101;
inline constexpr std::int32_t kProgressControlId = 4104;

// Registers the progress dialog's template under kProgressDialogId.
void PimRegisterProgressDialog();

// Progress in a modeless dialog over the active panel's window, which is
// disabled meanwhile. Nested operations share the outermost one's dialog; it
// stays a second after the last End, and a Begin within that second takes it
// over again; a message box shown over it meanwhile keeps it until answered. The dialog keeps the program alive by handling waiting events
// whenever the shown progress changes.
class CProgressBar final : public UL::CDialogA, public CPimProgressBar {
public:
    CProgressBar(std::int32_t templateId, std::int32_t textId, std::int32_t progressId);
    ~CProgressBar() override;

    void Begin(std::int32_t steps, const std::string& text, bool cancelable) override;
    void End() override;
    // Both act only in the outermost operation.
    void SetPos(std::int32_t position) override;
    void SetText(const std::string& text) override;
    bool IsCancelled() override;
    void SetRange(std::int32_t count) override;

    std::int32_t GetDepth() const { return m_depth; }

    void GetPlacementKey(std::string& section, std::string& entry) const override;

protected:
    void OnOK() override;
    // Esc, the close box and Cancel only ask a cancelable operation to stop.
    void OnCancel() override;

private:
    void Close();
    // Closes the dialog after `delay` ms unless a Begin takes it over, and not
    // while a modal box over it runs.
    void CloseLater(std::int32_t delay);
    void Pump();
    void Paint();
    // Thousandths of the range: the dialog is pumped and painted only when it
    // changes, and at most once in a frame's time while the work steps on.
    std::int32_t Shown(std::int32_t position) const;
    bool IsTimeToShow();

    std::int32_t m_textId;
    std::int32_t m_progressId;
    std::int32_t m_depth = 0;
    bool m_cancelRequest = false;
    bool m_open = false;
    std::int32_t m_shown = -1;
    std::uint32_t m_lastShow = 0;
    // The position at the last text, and the thousandth at which a text was last shown.
    std::int32_t m_textPosition = 0;
    std::int32_t m_textShown = -1;
    Platform::WindowHandle m_owner = nullptr;
    // A later close checks that its dialog is still the one to close.
    std::shared_ptr<std::uint32_t> m_closing = std::make_shared<std::uint32_t>(0);
};
