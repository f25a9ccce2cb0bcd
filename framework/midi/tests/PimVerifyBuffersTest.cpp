/*
 * Runs PimVerifyBuffers and its dialog against a looped-back MIDI device and compares the report
 * file and the messages in box with expected text. The fixture builds the script and points the
 * framework at a temporary folder, where the report then goes. Tests that need a working device
 * call Connect first, and some then change how it answers. A run over several structs is checked
 * against StructReport texts joined in order.
 */
#include "MidiLoopback.h"

#include "foundation/ul/WindowServices.h"
#include "framework/midi/PimVerifyBuffers.h"
#include "platform/QtWindow.h"
#include "platform/Settings.h"
#include "platform/fakes/TempFolder.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class CVerifyBuffersTest : public CMidiFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(BuildMidi(kMidiScript)) << errors.GetText();
        PimGetFramework().SetScriptFolder(folder.Path());
    }
    void TearDown() override { PimGetFramework().SetScriptFolder(""); }

    // A report that cannot be opened reads as an empty string, so absence is tested with
    // ReportExists.
    std::string Report() const {
        std::ifstream file(PimGetBufferVerificationPath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    bool ReportExists() const { return std::filesystem::exists(PimGetBufferVerificationPath()); }

    Platform::CTempFolder folder{ZTE_BINARY_DIR, "verify"};
};

// Gives one heading and nine lines, three values in each of three passes. An entry of unmatched is
// a pass and a value with one blank between, such as "maximun level"; an unmarked line still ends
// in a blank.
std::string StructReport(const std::string& name, const std::vector<std::string>& unmatched = {}) {
    const auto mark = [&](const std::string& pass, const std::string& value) {
        for (const std::string& entry : unmatched) {
            if (entry == pass + " " + value) {
                return std::string("ERROR: Unmatched.");
            }
        }
        return std::string();
    };
    std::string text = "struct: " + name + ":\n";
    // These words are compared letter for letter with the report, so they can change only together
    // with the text the verifier writes.
    for (const std::string pass : {"mininum", "maximun", "default"}) {
        for (const std::string value : {"level", "tempo", "title"}) {
            text += "    " + pass + " value: " + name + "." + value + ": " + mark(pass, value) + "\n";
        }
    }
    return text;
}

TEST_F(CVerifyBuffersTest, PreconditionsFailWithTheirMessageAndWriteNothing) {
    EXPECT_FALSE(PimVerifyBuffers("wq.common"));
    EXPECT_EQ(box->written, "MIDI requester is not set to MIDI input.\n");

    Connect();
    box->written.clear();
    // Two of the four names are good structs, yet the bad ones stop the run before anything is
    // sent. Both are named, so checking goes on past the first; wq.common.level is refused as a
    // value inside a struct.
    EXPECT_FALSE(PimVerifyBuffers("wq.common\n  wq.nope \nwq.extra\nwq.common.level"));
    EXPECT_EQ(box->written, "Struct wq.nope is not defined.\nStruct wq.common.level is not defined.\n");
    EXPECT_TRUE(memory.received.empty()) << "nothing is verified";
    EXPECT_FALSE(ReportExists());

    midi.Destroy();
    box->written.clear();
    EXPECT_FALSE(PimVerifyBuffers("wq.common"));
    EXPECT_EQ(box->written, "There is no MIDI input.\n");
}

TEST_F(CVerifyBuffersTest, FaithfulDeviceGivesACleanReport) {
    Connect();
    EXPECT_TRUE(PimVerifyBuffers("\n\nwq.extra\n\n  wq.common\t\n"));
    EXPECT_EQ(Report(), StructReport("wq.extra") + StructReport("wq.common"));
    EXPECT_EQ(Value("wq.common.tempo").GetInteger(), 120) << "the last pass leaves the defaults";
    EXPECT_TRUE(box->written.empty());
}

TEST_F(CVerifyBuffersTest, DeviceThatLosesAByteIsReportedAndTheRestStillVerified) {
    Connect();
    // The device's memory at wq.extra.level never keeps anything but 0.
    struct CStuckOut : public CPimMidiOutDevice {
        explicit CStuckOut(CLoopbackMemory& m) : memory(m) {}
        void Send(const CPimMidiBytes& bytes) override {
            memory.Take(bytes);
            // Runs after Take so that it overwrites what the message has just stored; the index
            // comes to 0x2000080.
            memory.bytes[(0x10 << 21) + 0x80] = 0;
        }
        CLoopbackMemory& memory;
    } stuck(memory);
    midi.GetOutputs()[0]->SetOutputDevice(&stuck);
    // A root struct without values of its own is verified through its children.
    EXPECT_FALSE(PimVerifyBuffers("wq"));
    // The stuck 0 agrees with the minimum pass, so just the other two passes are marked for level.
    EXPECT_EQ(Report(), StructReport("wq.common") +
                            StructReport("wq.extra", {"maximun level", "default level"}) +
                            StructReport("wq.last"));
    // The output was given the address of a local, so it is detached before that local goes out of
    // scope.
    midi.GetOutputs()[0]->SetOutputDevice(nullptr);
}

TEST_F(CVerifyBuffersTest, SilentDeviceFailsEachRead) {
    Connect();
    memory.answer = CLoopbackMemory::kSilent;
    EXPECT_FALSE(PimVerifyBuffers("wq.common"));
    const std::string report = Report();
    // With position 0, rfind tests for a prefix: the read error must come straight after the
    // heading, ahead of the value lines.
    EXPECT_EQ(report.rfind("struct: wq.common:\n    error: Unable to read struct wq.common.\n", 0), 0u) << report;
    EXPECT_NE(report.find("    mininum value: wq.common.level: ERROR: Unmatched.\n"), std::string::npos);
    EXPECT_NE(report.find("    mininum value: wq.common.title: \n"), std::string::npos)
        << "string values are never unmatched";
}

TEST_F(CVerifyBuffersTest, UnwritableReportFolderIsReported) {
    Connect();
    PimGetFramework().SetScriptFolder(folder.Path() + "/missing");
    EXPECT_FALSE(PimVerifyBuffers("wq.common"));
    EXPECT_EQ(box->written, "Unable to open buffer verification file.\n");
}

// The dialog under test, with its OK reachable.
class CTestVerifyDialog : public CVerifyBufferDialog {
public:
    CTestVerifyDialog() : CVerifyBufferDialog(kVerifyBufferDialogId, kVerifyBufferEditId) {}
    void PressOk() { OnOK(); }
};

TEST_F(CVerifyBuffersTest, DialogOffersTheLastNamesAndClosesOnlyOnSuccess) {
    Platform::CMemorySettings settings;
    Platform::InstallSettings(&settings);
    // Stored before Create, because the edit field is filled from it.
    settings.Write("VerifyBufferDialog", "StructName", "wq.nope");
    PimRegisterVerifyBufferDialog();
    Connect();
    {
        // The inner scope ends the dialog while the settings are still installed, since closing it
        // stores the window position there.
        CTestVerifyDialog dialog;
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(UL::GetDlgItemText(dialog.GetSafeHwnd(), kVerifyBufferEditId), "wq.nope");
        EXPECT_NE(dialog.GetSizeGrip(), nullptr);
        dialog.PressOk();
        EXPECT_NE(dialog.GetSafeHwnd(), nullptr) << "a failed verification keeps the dialog open";
        EXPECT_EQ(box->written, "Struct wq.nope is not defined.\n");

        UL::SetDlgItemText(dialog.GetSafeHwnd(), kVerifyBufferEditId, "wq.common");
        static_cast<QPushButton*>(Platform::ToWidget(dialog.GetDlgItem(UL::kIdOk)))->click();
        std::string saved;
        settings.Read("VerifyBufferDialog", "StructName", saved);
        EXPECT_EQ(saved, "wq.common");
        EXPECT_EQ(Report(), StructReport("wq.common"));
        dialog.DestroyWindow();
        std::string placement;
        EXPECT_TRUE(settings.Read("VerifyBufferDialog", "Position", placement));
    }
    Platform::InstallSettings(nullptr);
}

} // namespace
