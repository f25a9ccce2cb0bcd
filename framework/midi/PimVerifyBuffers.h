#pragma once

#include "foundation/ul/Dialog.h"

#include <cstdint>
#include <string>

// Checks that the device stores every value of the named structs faithfully: each
// value's minimum, maximum and default is sent, the struct read back through the
// first MIDI input's requester, and every value that came back different is listed
// in "BufferVerification.txt" in the script folder. `names` holds full struct names,
// one per line. False with a message box when a precondition fails, or when any
// struct failed (all named structs are still verified).
bool PimVerifyBuffers(const std::string& names);

// The file the verification writes: "BufferVerification.txt" in the script folder.
std::string PimGetBufferVerificationPath();

// Our template of the verification dialog: a multi-line edit for the names, OK and
// Cancel. Registering makes it available under kVerifyBufferDialogId.
inline constexpr std::int32_t kVerifyBufferDialogId = 32880;
inline constexpr std::int32_t kVerifyBufferEditId = 1000;
void PimRegisterVerifyBufferDialog();

// Asks for the struct names (kept in the profile) and runs the verification; it
// closes only when the verification succeeds.
class CVerifyBufferDialog : public UL::CResizableDialog {
public:
    CVerifyBufferDialog(std::int32_t templateId, std::int32_t editId, Platform::WindowHandle parent = nullptr);

    void GetPlacementKey(std::string& section, std::string& entry) const override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void LayoutControls(std::int32_t clientWidth, std::int32_t clientHeight) override;

private:
    std::int32_t m_editId;
};
