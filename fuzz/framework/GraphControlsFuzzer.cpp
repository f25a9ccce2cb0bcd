// The drawing controls (bar graph, keyboard, bias, fade range, envelope, LFO) built
// from arbitrary attributes, fed arbitrary numbers, drawn and played. Input: the
// first byte picks the control type, the text up to the first blank line is the
// control element's content (attributes, references), each following line a number
// written into the next value of the fixed tree; then the panel is painted, and
// pressed, dragged and released at points taken from the numbers.
#include "framework/core/PimFramework.h"
#include "framework/core/PimTextWriter.h"
#include "framework/midi/PimMidi.h"
#include "framework/script/PimScan.h"
#include "framework/script/PimTextOut.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/RootPanel.h"
#include "framework/views/tests/PictureFiles.h"

#include "platform/fakes/FakeWindowHost.h"
#include "platform/fakes/FakeWindowSystem.h"
#include "platform/fakes/PaintSurface.h"
#include "platform/fakes/TempFolder.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The order is part of the input format: the first byte indexes this table, so moving or adding
// entries changes which control a stored input builds.
const char* const kTypes[] = {"barGraph", "keyboard", "bias", "fadeRange", "envelope", "lfo"};

// Values named v0 .. v9 with several ranges, and key states.
const char* const kValues = R"(
<structType><type>params</type><name>$name</name><address>$address</address>
  <value><type>int5x7</type><name>v0</name><range>-2147483648,2147483647</range><default>0</default></value>
  <value><type>int5x7</type><name>v1</name><range>-100000,100000</range><default>0</default></value>
  <value><type>int1x7</type><name>v2</name><default>0</default></value>
  <value><type>int1x7</type><name>v3</name><range>0,10</range><default>0</default></value>
  <value><type>int2x7</type><name>v4</name><range>0,300</range><default>0</default></value>
  <value><type>int1x7</type><name>v5</name><range>5,5</range><default>5</default></value>
  <value><type>int1x7</type><name>v6</name><default>64</default></value>
  <value><type>int1x7</type><name>v7</name><range>0,20</range><default>0</default></value>
  <value><type>int1x7</type><name>v8</name><default>100</default></value>
  <value><type>int1x7</type><name>v9</name><range>0,4</range><default>0</default></value>
</structType>
<structType><type>root</type><name>$name</name><address>$address</address>
  <struct><type>params</type><name>p</name><address>00 00</address></struct>
</structType>
<struct><type>root</type><name>c</name><address>10 00 00 00</address></struct>
<midiStruct><name>keys</name></midiStruct>
<bitmap><name>keys</name></bitmap>
)";

// Qt allows one application object per process and keeps referring to argc and argv, hence the
// statics. The platform variable is set before the constructor runs, since that is when Qt picks
// its platform plugin; set later, it would have no effect on a machine without a display.
QGuiApplication& Application() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(argc, argv);
    return application;
}

// The folder and its one picture are made on the first call and shared by all later runs; the
// static flag exists only to run the write once, after the folder is there.
const Platform::CTempFolder& Pictures() {
    static const Platform::CTempFolder folder(std::filesystem::temp_directory_path().string(), "graph-controls-fuzz");
    static const bool written = [] {
        folder.Write("keys.bmp", BitmapFile(40, 24, {{0, 0, 40, 12, 0xE0E0D0}, {22, 0, 26, 8, 0x202020}}));
        return true;
    }();
    (void)written;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Application();
    // An empty input has no type byte to read, and size - 1 below would wrap around.
    if (size == 0) {
        return 0;
    }
    // Any byte gives a valid index: 8 % 6 is 2, which picks bias.
    const char* type = kTypes[data[0] % std::size(kTypes)];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = text.find("\n\n");
    // Without a blank line split is npos, so substr takes the whole text as attributes and the
    // numbers stay empty.
    const std::string attributes = text.substr(0, split);
    std::vector<std::int32_t> numbers;
    if (split != std::string::npos) {
        std::istringstream lines(text.substr(split + 2));
        // Sixteen numbers are all that is used: 0 to 9 fill v0 to v9, and 10 to 15 make the three
        // mouse points. A blank line still takes up a slot, so later numbers keep their positions.
        for (std::string line; std::getline(lines, line) && numbers.size() < 16;) {
            std::int32_t number = 0;
            PimScanLong(line, number);
            numbers.push_back(number);
        }
    }

    // The fakes and their scopes are locals, so they end in reverse order on return, after the
    // managers below have been torn down; the host comes after the window system it points to.
    Platform::CFakeWindowSystem windows;
    Platform::CWindowSystemScope windowsScope(windows);
    Platform::CFakeWindowHost host(&windows);
    Platform::CWindowHostScope hostScope(host);
    CPimFramework& root = PimGetFramework();
    root.SetScriptFolder(Pictures().Path());
    root.GetScriptDefinitions() = {};
    root.SetErrorTextOut(new CPimTextOutBuffer);
    auto owned = std::make_unique<CPimViewManager>();
    // Ownership moves into the framework on the next line; this reference stays usable until
    // SetViewManager(nullptr) at the end.
    CPimViewManager& views = *owned;
    root.SetViewManager(std::move(owned));
    root.SetMidiManager(std::make_unique<CPimMidiManager>());
    root.SetResourceFactory(std::make_unique<CResourceFactory>());
    // The attributes are pasted in unescaped, so the input may also close the control element
    // early and open others. The board is 64 by 64, the size of the surface it is painted on.
    std::istringstream script(std::string(kValues) + "<panelType><type>board</type><name>main</name>"
                              "<size>64,64</size><control><type>" + type + "</type><name>c</name>" + attributes +
                              "</control></panelType><panel><type>board</type></panel>");
    // Each step runs only if the one before it succeeded; attributes that spoil the script lead
    // straight to the teardown.
    if (root.ReadScript(script) && root.CreateManagers() && views.OpenRootPanel("main")) {
        CPimBufferManager& buffers = root.GetBufferManager();
        for (std::size_t n = 0; n < numbers.size() && n < 10; ++n) {
            CPimValue* value = nullptr;
            // The path follows the fixed tree: root c, struct p, then the value, so the fourth
            // number goes to c.p.v3.
            if (buffers.FindValue("c.p.v" + std::to_string(n), value)) {
                buffers.SetValue(*value, numbers[n]);
            }
        }
        // One commit covers all the writes, before the first paint.
        PimCommitChanges();
        auto* panel = dynamic_cast<CRootPanel*>(views.FindRootPanel("main"));
        Platform::CPaintSurface surface(64, 64);
        panel->GetFrameClient().OnFramePaint(surface.GetPainter(), {{0, 0, 64, 64}});
        // Missing numbers count as 0: with twelve numbers the press lands at numbers 10 and 11,
        // while the drag and the release are both at 0,0.
        const auto at = [&numbers](std::size_t n) { return n < numbers.size() ? numbers[n] : 0; };
        panel->GetFrameClient().OnFrameMouse(CPimMouseInfo::kLeftDown, {at(10), at(11)}, 0);
        panel->GetFrameClient().OnFrameMouse(CPimMouseInfo::kMove, {at(12), at(13)}, 0);
        panel->GetFrameClient().OnFrameMouse(CPimMouseInfo::kLeftUp, {at(14), at(15)}, 0);
        // Painted again so that drawing also meets the state the mouse left behind.
        panel->GetFrameClient().OnFramePaint(surface.GetPainter(), {{0, 0, 64, 64}});
    }
    // Runs whether or not the panel opened, because the framework object is shared by all runs and
    // would otherwise carry this input's managers and script folder into the next.
    root.DestroyManagers();
    root.SetViewManager(nullptr);
    root.SetMidiManager(nullptr);
    root.SetScriptFolder("");
    return 0;
}
