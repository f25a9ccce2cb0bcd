#pragma once

// What the framework control tests share: the views fixture with bitmaps written
// into a temporary script folder, text writers over the recording text painter, a
// recording tip bar, a cursor whose position the test sets, and pictures of drawn
// controls as rows of letters.

#include "ViewsFixture.h"

#include "framework/core/PimTextWriter.h"
#include "framework/views/PimCursor.h"

#include "platform/fakes/BitmapFile.h"
#include "platform/fakes/FakeTextPainter.h"
#include "platform/fakes/PaintSurface.h"
#include "platform/fakes/TempFolder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A pointer the test moves by hand (offscreen has none).
class CTestPimCursor final : public CPimCursor {
public:
    CPimPoint GetCursorPos() const override { return position; }
    void SetCursorPos(CPimPoint screenPoint) override { position = screenPoint; }
    CPimPoint position{-1000, -1000};
};

// Colours of the generated bitmaps by letter; '.' is the white background.
inline const std::map<char, std::uint32_t>& ControlPalette() {
    static const std::map<char, std::uint32_t> palette = {
        {'a', 0xFF0000}, {'b', 0x00FF00}, {'c', 0x0000FF}, {'d', 0xFFFF00}, {'e', 0xFF00FF},
        {'f', 0x00FFFF}, {'g', 0x800000}, {'h', 0x008000}, {'i', 0x000080}, {'j', 0x808000},
        {'k', 0x800080}, {'l', 0x008080}, {'m', 0x404040}, {'n', 0xC0C0C0}, {'o', 0xFF8000},
        {'p', 0x0080FF}, {'q', 0x80FF00}, {'r', 0xFF0080}, {'s', 0x8000FF}, {'t', 0x00FF80},
        {'.', 0xFFFFFF},
    };
    return palette;
}

// Values of the control tests, below "c.v".
inline const char* const kControlValues = R"(
<numberTable><name>steps</name><table>10, 20, 40</table></numberTable>
<stringTable><name>four</name><table>w0, w1, w2, w3</table></stringTable>
<structType><type>cLeaf</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>eleven</name><range>0,10</range><default>5</default></value>
  <value><type>int1x7</type><name>twenty</name><range>0,19</range><default>0</default></value>
  <value><type>int1x7</type><name>ten</name><range>0,9</range><default>0</default></value>
  <value><type>int1x7</type><name>stepped</name><numberTableRef>steps</numberTableRef><default>20</default></value>
  <value><type>int5x7</type><name>huge</name><range>0,268435455</range><default>0</default></value>
  <value><type>string</type><name>title</name><size>00 04</size><default>AB</default></value>
  <value><type>int2x7</type><name>cl</name><range>0,2000</range><default>0</default></value>
  <value><type>int2x7</type><name>cu</name><range>0,2000</range><default>0</default></value>
  <value><type>int2x7</type><name>sl</name><range>0,2000</range><default>0</default></value>
  <value><type>int2x7</type><name>su</name><range>0,2000</range><default>0</default></value>
  <value><type>int1x7</type><name>op</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>offDefault</name><numberTableRef>steps</numberTableRef><default>25</default></value>
</structType>
<structType><type>cRoot</type><name>$name</name><address>$address</address>
  <struct><type>cLeaf</type><name>v</name><address>00 00</address></struct>
</structType>
<struct><type>cRoot</type><name>c</name><address>30 00 00 00</address></struct>
)";

class CControlsFixture : public CViewsFixture {
protected:
    CControlsFixture() {
        PimGetFramework().SetScriptFolder(folder.Path());
        CPimCursor::Install(&cursor);
    }
    ~CControlsFixture() override {
        CPimCursor::Install(nullptr);
        PimGetFramework().SetScriptFolder("");
    }

    // A bitmap of `states` states, each `width` x `height`, side by side or one
    // below the other; each state is filled by quarters with the four letters of
    // its entry ("abcd": top-left, top-right, bottom-left, bottom-right; one letter
    // fills the state). Returns the script element.
    std::string Bitmap(const std::string& name, int width, int height, const std::vector<std::string>& states,
                       bool sideBySide = true) {
        const int count = static_cast<int>(states.size());
        const int fileWidth = sideBySide ? width * count : width;
        const int fileHeight = sideBySide ? height : height * count;
        folder.Write(name + ".bmp", Platform::BitmapFile(fileWidth, fileHeight, [&](int x, int y) {
                         const int state = sideBySide ? x / width : y / height;
                         const int sx = x % width;
                         const int sy = y % height;
                         const std::string& letters = states[static_cast<std::size_t>(state)];
                         const char letter =
                             letters.size() < 4
                                 ? letters[0]
                                 : letters[static_cast<std::size_t>((sy >= height / 2 ? 2 : 0) + (sx >= width / 2 ? 1 : 0))];
                         return ControlPalette().at(letter);
                     }));
        return "<bitmap><name>" + name + "</name><stateCount>" + std::to_string(count) + "</stateCount><direction>" +
               (sideBySide ? "1" : "0") + "</direction></bitmap>";
    }

    // Resources, the fixture's values and the extra definitions, then the root
    // panel "c" (200 x 120 at screen position 300, 200, opened) holding `controls`.
    bool BuildControls(const std::string& definitions, const std::string& controls) {
        PimGetFramework().SetResourceFactory(std::make_unique<CResourceFactory>());
        const std::string script = FixtureScript(
            kControlValues + definitions + "<textWriter><name>tw</name><fontFaceName>Fake</fontFaceName><fontHeight>10</fontHeight><backgroundMode>transparent</backgroundMode></textWriter><textWriter><name>tw2</name><fontFaceName>Second</fontFaceName></textWriter>" +
            "<panelType><type>cPanel</type><name>c</name><size>200,120</size><windowPosition>300,200</windowPosition>" + controls +
            "</panelType><panel><type>cPanel</type></panel>");
        if (!Build(script)) {
            return false;
        }
        if (installTipBar) {
            PimGetFramework().SetTipBar(tipBar = new CPimTipBar);
        }
        return Views().OpenRootPanel("c");
    }
    // Between the cases of a table.
    void Reset() {
        PimGetFramework().DestroyManagers();
        text.drawn.clear();
    }

    // The panel drawn on a white image, as rows of palette letters ('?' for a colour
    // outside the palette) over the rectangle.
    std::vector<std::string> Picture(const CPimRect& area) {
        Platform::CPaintSurface surface(200, 120);
        Client("c").OnFramePaint(surface.GetPainter(), {{0, 0, 200, 120}});
        surface.Finish();
        std::vector<std::string> rows;
        for (int y = area.top; y < area.bottom; ++y) {
            std::string row;
            for (int x = area.left; x < area.right; ++x) {
                const std::uint32_t rgb = surface.GetPixel(x, y) & 0xFFFFFFu;
                char letter = '?';
                for (const auto& [name, colour] : ControlPalette()) {
                    if (colour == rgb) {
                        letter = name;
                    }
                }
                row.push_back(letter);
            }
            rows.push_back(row);
        }
        return rows;
    }
    // The texts the text writers drew at the last paint.
    std::vector<std::string> DrawnTexts() {
        text.drawn.clear();
        Platform::CPaintSurface surface(200, 120);
        Client("c").OnFramePaint(surface.GetPainter(), {{0, 0, 200, 120}});
        std::vector<std::string> texts;
        for (const auto& drawn : text.drawn) {
            texts.push_back(drawn.text);
        }
        return texts;
    }

    void Mouse(std::int32_t kind, CPimPoint point, unsigned flags = 0) {
        Client("c").OnFrameMouse(kind, {point.x, point.y}, flags);
    }
    void Press(CPimPoint point, unsigned flags = 0) { Mouse(CPimMouseInfo::kLeftDown, point, flags); }
    void Move(CPimPoint point, unsigned flags = 0) { Mouse(CPimMouseInfo::kMove, point, flags); }
    void Release(CPimPoint point, unsigned flags = 0) { Mouse(CPimMouseInfo::kLeftUp, point, flags); }
    void Wheel(CPimPoint point, double delta, unsigned flags = 0) {
        Client("c").OnFrameWheel(0, {point.x, point.y}, flags, delta);
    }
    // One 50 ms period of the windows' timer.
    void Tick() {
        clock.Advance(50);
        Client("c").OnFrameTimer();
    }
    void SetIndex(const std::string& name, std::int32_t index) {
        Buffers().SetValueIndex(Value(name), index);
        PimCommitChanges();
    }

    Platform::CTempFolder folder{ZTE_BINARY_DIR, "controls"};
    Platform::CFakeTextPainter text;
    Platform::CTextPainterScope textScope{text};
    CTestPimCursor cursor;
    CPimTipBar* tipBar = nullptr;
    bool installTipBar = true;
};
