/*
 * Tests whether the device returns the values it is sent, and supplies the dialog that starts the
 * test. PimVerifyBuffers resolves the requester and all struct names before it opens the report or
 * sends anything, then walks each struct tree depth first. Each struct goes through three passes
 * of sending, requesting and comparing, with the value objects themselves holding first the
 * outgoing and then the received numbers. The dialog template is built as bytes in memory and must
 * be registered before a dialog uses its id.
 */
#include "framework/midi/PimVerifyBuffers.h"

#include "foundation/gt/Profile.h"
#include "foundation/gt/Tokenizer.h"
#include "foundation/ul/DialogLayout.h"
#include "foundation/ul/DialogResources.h"
#include "foundation/ul/WindowServices.h"
#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/midi/PimMidi.h"
#include "framework/values/PimStruct.h"
#include "framework/script/PimText.h"
#include "framework/script/PimTextOut.h"
#include "framework/core/PimWaitCursor.h"

#include <array>

namespace {

// The pass names are spelt as the report has always spelt them.
constexpr std::array<const char*, 3> kPassNames{"mininum", "maximun", "default"};

// The pass number also indexes kPassNames, so the cases here and the names there must keep the
// same order.
std::int32_t PassValue(const CPimValueDefinition& definition, int pass) {
    switch (pass) {
    case 0:
        return definition.GetMinimum();
    case 1:
        return definition.GetMaximum();
    default:
        return definition.GetDefault();
    }
}

// Without a message box output the text is dropped, and callers still report failure through their
// return value.
void ToBox(const std::string& text) {
    if (CPimTextOut* box = PimGetFramework().GetMessageBoxTextOut()) {
        box->Write(text);
    }
}

// Runs the passes and writes the report. It keeps references only, so the requester and the output
// must outlive it.
class CVerification {
public:
    CVerification(CPimMidiRequester& requester, CPimTextOut& out) : m_requester(requester), m_out(out) {}

    // Children first, then the struct itself when it holds values.
    bool VerifyTree(CPimStruct& structure) {
        bool good = true;
        if (CPimStructList* children = structure.GetChildStructs()) {
            for (const auto& child : *children) {
                // The recursive call stands before && good so that an earlier failure does not
                // short-circuit it; the same order is used wherever results are combined here.
                good = VerifyTree(*child) && good;
            }
        }
        CPimValues* values = structure.GetChildValues();
        if (values && !values->empty()) {
            good = VerifyStruct(structure, *values) && good;
        }
        return good;
    }

private:
    // Overwrites the struct's integer values in the tree and on the device. Earlier contents are
    // not restored: the last pass sends the defaults.
    bool VerifyStruct(CPimStruct& structure, CPimValues& values) {
        bool good = true;
        const std::string name = structure.GetFullName();
        m_out.WriteFormat("struct: %s:\n", name.c_str());
        m_out.Indent(4);
        for (int pass = 0; pass < 3; ++pass) {
            // All values are sent before the single request below, so one answer covers the whole
            // struct. Values that are not integers are sent as they stand.
            for (CPimValue& value : values) {
                const bool integer = value.GetDefinition().IsInteger();
                if (integer) {
                    value.SetInteger(PassValue(value.GetDefinition(), pass));
                }
                value.SendDt1();
                // Only a correct answer from the device can bring the expected number back.
                if (integer) {
                    // Puts in the next pass's number, wrapping from default to minimum. With range
                    // 0 to 127 and default 100, pass 0 sends 0 and then stores 127, so a value the
                    // device leaves unanswered still reads 127 and is reported.
                    value.SetInteger(PassValue(value.GetDefinition(), (pass + 1) % 3));
                }
            }
            const CPimAddressRange range = structure.GetAbsoluteRange();
            // A failed request is noted but does not end the pass; the comparison below then shows
            // which values stayed at the substitute number.
            if (!m_requester.RequestData(CPimAddress(range.GetBegin()), range.GetSize())) {
                m_out.WriteFormat("error: Unable to read struct %s.\n", name.c_str());
                good = false;
            }
            for (CPimValue& value : values) {
                m_out.WriteFormat("%s value: %s: ", kPassNames[static_cast<std::size_t>(pass)],
                                  value.GetFullName().c_str());
                // Non-integer values are listed but not compared, so a line without an error says
                // nothing about them.
                if (value.GetDefinition().IsInteger() && value.GetInteger() != PassValue(value.GetDefinition(), pass)) {
                    m_out.Write("ERROR: Unmatched.");
                    good = false;
                }
                m_out.Write("\n");
            }
        }
        m_out.Indent(-4);
        return good;
    }

    CPimMidiRequester& m_requester;
    CPimTextOut& m_out;
};

} // namespace

std::string PimGetBufferVerificationPath() {
    std::string folder = PimGetFramework().GetScriptFolder();
    // An empty folder gets no slash, which leaves a relative file name instead of one at the root.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder + "BufferVerification.txt";
}

bool PimVerifyBuffers(const std::string& names) {
    const CPimWaitCursor wait;
    CPimMidiManager* midi = CPimMidiManager::GetInstance();
    if (!midi || midi->GetInputs().empty()) {
        ToBox("There is no MIDI input.\n");
        return false;
    }
    CPimMidiRequester* requester = midi->GetInputs().front()->GetRequester();
    if (!requester) {
        ToBox("MIDI requester is not set to MIDI input.\n");
        return false;
    }

    CPimBufferManager* buffers = CPimBufferManager::GetInstance();
    std::vector<CPimStruct*> structs;
    // Unknown names are gathered so that one message lists them all, and a single one stops the
    // run before any value is sent. Without a buffer manager every name counts as unknown.
    std::string unknown;
    GT::CTokenizer tokens(names, '\n', true);
    for (int i = 0; i < tokens.GetCount(); ++i) {
        std::string name;
        if (!PimTrim(tokens.GetToken(i), name)) {
            continue;
        }
        CPimStruct* found = nullptr;
        if (buffers && buffers->FindStruct(name, found)) {
            structs.push_back(found);
        } else {
            unknown += "Struct " + name + " is not defined.\n";
        }
    }
    if (!unknown.empty()) {
        ToBox(unknown);
        return false;
    }

    CPimTextOutFStream out;
    // Truncates the previous report. Opening only after the checks above means a mistyped name
    // leaves that report intact.
    out.GetStream().open(PimGetBufferVerificationPath(), std::ios::out | std::ios::trunc);
    if (!out.GetStream().is_open()) {
        ToBox("Unable to open buffer verification file.\n");
        return false;
    }
    CVerification verification(*requester, out);
    // If no names remain, the loop does nothing, the report is empty and the result is true.
    bool good = true;
    for (CPimStruct* structure : structs) {
        good = verification.VerifyTree(*structure) && good;
    }
    out.GetStream().close();
    // Checked after closing because buffered text may only reach the disk then; an earlier write
    // error also still shows in the stream state.
    if (out.GetStream().fail()) {
        ToBox("Unable to close buffer verification file.\n");
        return false;
    }
    return good;
}

// ---- CVerifyBufferDialog ----

namespace {

constexpr const char* kSection = "VerifyBufferDialog";

// Writes the plain dialog-template layout: little-endian words, texts in UTF-16,
// items aligned to four bytes.
class CTemplateWriter {
public:
    void Word(std::uint16_t word) {
        // The low byte goes first whatever the host's byte order: 0x1234 is stored as 34 12.
        m_bytes.push_back(static_cast<std::uint8_t>(word));
        m_bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    void DoubleWord(std::uint32_t word) {
        Word(static_cast<std::uint16_t>(word));
        Word(static_cast<std::uint16_t>(word >> 16));
    }
    void Text(const char* text) {
        for (; *text; ++text) {
            // The cast to unsigned stops a char above 0x7F from being sign-extended. Each char
            // becomes one UTF-16 unit, so multi-byte text would not survive.
            Word(static_cast<std::uint8_t>(*text));
        }
        Word(0);
    }
    void Align() {
        while (m_bytes.size() % 4 != 0) {
            m_bytes.push_back(0);
        }
    }
    // Field order is fixed by the dialog template format. The item starts on a four-byte boundary
    // counted from the start of the buffer, and 0xFFFF announces a class ordinal in place of a
    // class name.
    void Item(std::uint32_t style, std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy, std::uint16_t id,
              std::uint16_t classOrdinal, const char* title) {
        Align();
        DoubleWord(style);
        DoubleWord(0);
        for (const std::int16_t n : {x, y, cx, cy}) {
            Word(static_cast<std::uint16_t>(n));
        }
        Word(id);
        Word(0xFFFF);
        Word(classOrdinal);
        Text(title);
        Word(0); // no creation data
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

std::vector<std::uint8_t> BuildVerifyBufferTemplate() {
    constexpr std::uint16_t kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
    CTemplateWriter writer;
    // Popup with caption, system menu, sizing frame and a font.
    writer.DoubleWord(0x80CC0040);
    writer.DoubleWord(0);
    // The number of items, which must match the Item calls below.
    writer.Word(4);
    for (const std::uint16_t n : {0, 0, 220, 120}) {
        writer.Word(n);
    }
    writer.Word(0); // no menu
    writer.Word(0); // default class
    writer.Text("Buffer Verification");
    writer.Word(9);
    writer.Text("Sans");
    writer.Item(0x50000000, 7, 7, 120, 8, 0xFFFF, kStatic, "Struct names:");
    writer.Item(0x50A11044, 7, 18, 206, 74, kVerifyBufferEditId, kEdit, "");
    // Both buttons end at 99 + 14 = 113, and Cancel ends at 163 + 50 = 213 like the edit, leaving
    // a margin of 7 in the 220 by 120 dialog.
    writer.Item(0x50010001, 110, 99, 50, 14, UL::kIdOk, kButton, "OK");
    writer.Item(0x50010000, 163, 99, 50, 14, UL::kIdCancel, kButton, "Cancel");
    return writer.Bytes();
}

} // namespace

void PimRegisterVerifyBufferDialog() {
    // Built on the first call and kept for the life of the program, so the registered bytes stay
    // valid.
    static const std::vector<std::uint8_t> bytes = BuildVerifyBufferTemplate();
    UL::RegisterDialogResource(kVerifyBufferDialogId, bytes);
}

CVerifyBufferDialog::CVerifyBufferDialog(std::int32_t templateId, std::int32_t editId, Platform::WindowHandle parent)
    : UL::CResizableDialog(templateId, parent, true), m_editId(editId) {}

void CVerifyBufferDialog::GetPlacementKey(std::string& section, std::string& entry) const {
    section = kSection;
    entry = "Position";
}

bool CVerifyBufferDialog::OnInitDialog() {
    // The base class runs first, and its result is passed on because this override does not move
    // the focus.
    const bool focus = UL::CResizableDialog::OnInitDialog();
    UL::SetDlgItemText(GetSafeHwnd(), m_editId, GT::GetProfileString(kSection, "StructName", ""));
    return focus;
}

void CVerifyBufferDialog::LayoutControls(std::int32_t clientWidth, std::int32_t clientHeight) {
    (void)clientWidth;
    (void)clientHeight;
    // The sizes are not needed: the layout works from the window and its template. The buttons
    // keep to the bottom right corner while the edit stretches with all four sides.
    UL::CDialogLayout layout(GetSafeHwnd(), GetTemplate());
    layout.Anchor(UL::kIdOk, UL::CDialogLayout::kRight | UL::CDialogLayout::kBottom);
    layout.Anchor(UL::kIdCancel, UL::CDialogLayout::kRight | UL::CDialogLayout::kBottom);
    layout.Anchor(m_editId, UL::CDialogLayout::kLeft | UL::CDialogLayout::kRight | UL::CDialogLayout::kTop |
                                UL::CDialogLayout::kBottom);
}

void CVerifyBufferDialog::OnOK() {
    const std::string names = UL::GetDlgItemText(GetSafeHwnd(), m_editId);
    // Saved before the run, so the names are offered again even if verification fails and the user
    // cancels.
    GT::WriteProfileString(kSection, "StructName", names);
    if (PimVerifyBuffers(names)) {
        UL::CResizableDialog::OnOK();
    }
}
