#include "tools/pimscript/ScriptCheck.h"

#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimScriptPath.h"
#include "framework/script/PimScan.h"
#include "framework/script/PimTextOut.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"
#include "framework/values/PimValueDefinition.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimControlFactory.h"
#include "framework/views/PimViewManager.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Text writers that only keep their attributes: the check draws nothing.
class CCheckTextWriter : public CPimTextWriter {
public:
    // Succeeds whatever the attributes say, so a font this machine lacks does not stop the build;
    // CheckTextWriters judges the face name afterwards.
    bool Create(const CPimTextWriterAttributes& attributes) override {
        m_attributes = attributes;
        return true;
    }
    // Gives back what Create stored. CheckTextWriters takes the face name from it and
    // CheckPatternEditor the height.
    bool GetAttributes(CPimTextWriterAttributes& attributes) const override {
        attributes = m_attributes;
        return true;
    }
    bool Draw(const UL::ADrawInfo&, const CPimRect&, std::string_view) override { return false; }

private:
    CPimTextWriterAttributes m_attributes;
};

// Set on the resource manager before its Create, so that the script's text writers are made as
// CCheckTextWriter and their attributes can be read back.
class CCheckResourceFactory : public IPimResourceFactory {
public:
    std::unique_ptr<CPimTextWriter> CreateTextWriter() override { return std::make_unique<CCheckTextWriter>(); }
};

// Stands in for the control types this tool cannot make (the editor's, and the
// framework's not built yet) while the panels are built: it reads what every
// control reads (name, place, "valueRef") and takes the rest, which the checks
// below judge by type. So the build tests the panels themselves (types and macros,
// bitmaps, open conditions, window attributes, value references) and the
// framework's own controls read their attributes for real.
class CStandInControl : public CPimControl {
public:
    explicit CStandInControl(std::string_view type) : m_type(type) {}
    bool Read(CPimTags& tags) override {
        if (!CPimControl::Read(tags)) {
            return false;
        }
        // A tag left over would count as one that no reader takes and stop the panel build.
        // Clearing them lets the build go on; CheckControl compares the same tags with
        // ReadAttributes later.
        tags.clear();
        return true;
    }
    void Draw(const CDrawInfo&) override {}
    const std::string& GetTypeName() const override { return m_type; }

private:
    // A copy of its own: the constructor gets only a view of the name, and GetTypeName returns a
    // reference that must last as long as the control.
    std::string m_type;
};

class CStandInFactory : public CPimControlFactory {
public:
    CStandInFactory() : CPimControlFactory(CRegister{}) {}
    std::unique_ptr<CPimControl> Create(std::string_view typeName) override {
        // "combo" is the editor's, a framework combo with one more attribute.
        if (typeName != "combo") {
            if (std::unique_ptr<CPimControl> control = CPimControlFactory::Create(typeName)) {
                return control;
            }
        }
        return std::make_unique<CStandInControl>(typeName);
    }
};

// Collects what the checks find. Problem only counts and prints, so a check can go on after a
// finding and one run shows as many as possible. The stream is held by reference and must outlive
// the report.
class CReport {
public:
    explicit CReport(std::ostream& out) : m_out(out) {}
    void Problem(const std::string& text) {
        m_out << "problem: " << text << "\n";
        ++m_count;
    }
    int GetCount() const { return m_count; }

private:
    std::ostream& m_out;
    int m_count = 0;
};

// A panel or control after macro substitution, with its place in its window.
struct SView {
    bool isPanel = false;
    std::string root;      // name of its root panel
    std::string fullName;  // dotted, from the root panel
    std::string type;      // control type, or the panel's type name
    // As they stand after the macros are resolved. A name may occur more than once; FindTag then
    // takes the last.
    CPimTags tags;
    CPimPoint origin;      // absolute top-left in the root panel's window
    // Empty for a view that no node panel's condition hides. CheckLayout compares these names to
    // tell which views can be on screen together.
    std::string shownBy;   // the innermost node panel with an open condition, if any
};

// The last tag of the name wins: with size "10,10" followed by size "20,20" the second is found.
// The pointer leads into `tags`, so it holds only while that list is unchanged; null means there
// is no such tag.
const std::string* FindTag(const CPimTags& tags, std::string_view name) {
    const std::string* found = nullptr;
    for (const CPimTag& tag : tags) {
        if (tag.name == name) {
            found = &tag.content;
        }
    }
    return found;
}

// The fallback stands in only for a missing tag. A tag that is present but empty gives an empty
// string, which is how CheckMainPanel finds empty tips as well as absent ones.
std::string TagOr(const CPimTags& tags, std::string_view name, std::string fallback = {}) {
    const std::string* found = FindTag(tags, name);
    return found ? *found : fallback;
}

// The lengths are compared first because the subtraction is unsigned: for "tip" and "ValueRef", 3
// - 8 would wrap round to a huge position and substr would throw.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Instantiates a panel element as the view manager does: the type's own tags and
// children, macros taken from the element's tags.
void Expand(const CPimTypeDefinitions& types, const CPimElementDefinition& element, const SView* parent,
            std::vector<SView>& views, CReport& report, int depth = 0) {
    // Looked up again for each instance, since several elements may use one type with different
    // macro values.
    const CPimTypeDefinition* found = types.Find(element.type);
    // A type that holds itself among its nodes would recurse without end. Root panels start at
    // depth 0, so depth 16 is the last one expanded, and a panel at depth 17 is reported and
    // dropped with all it holds.
    if (!found || depth > 16) {
        report.Problem("no panel type " + element.type);
        return;
    }
    // PimResolveMacros changes the tags in place, so it works on a copy. Written into the shared
    // definition, the first element's values would stay there for the next element of the same
    // type.
    CPimTypeDefinition type = *found;
    if (!PimResolveMacros(element.tags, type.tags)) {
        report.Problem("macros do not resolve in panel type " + element.type);
        return;
    }
    SView panel;
    panel.isPanel = true;
    panel.type = type.type;
    panel.tags = type.tags;
    // The name is read after the macros are resolved, so it may itself come from the element.
    // Below a root it is joined with a dot: parent "main" and name "edit" give "main.edit".
    const std::string name = TagOr(type.tags, "name");
    panel.fullName = parent ? parent->fullName + "." + name : name;
    panel.root = parent ? parent->root : name;
    CPimPoint position;
    PimScanPoint(TagOr(type.tags, "position", "0,0"), position);
    // A root panel starts at 0,0 whatever its position tag says, because origins count from the
    // corner of its own window. Below it the positions add up: a parent at 100,40 and a position
    // of 10,5 give 110,45.
    panel.origin = parent ? CPimPoint{parent->origin.x + position.x, parent->origin.y + position.y} : CPimPoint{};
    // A node panel with its own openCondition names itself; one without takes over its parent's
    // entry. The condition of a root panel is left out, since it opens or closes the whole window
    // and so cannot separate two views inside it.
    panel.shownBy = parent && FindTag(type.tags, "openCondition") ? panel.fullName
                    : parent                                     ? parent->shownBy
                                                                 : std::string();
    views.push_back(panel);
    // A copy, not a reference into `views`: the recursion below appends to that vector, which may
    // move its elements, and the children are handed a pointer to this panel.
    const SView self = views.back();
    // The child is taken by value, so the macros in its tags are resolved from this element alone.
    // It is then the element of the next level, which means a macro value travels down one level
    // at a time and has to be passed on by each panel on the way.
    for (CPimElementDefinition child : type.nodes) {
        if (!PimResolveMacros(element.tags, child.tags)) {
            report.Problem("macros do not resolve in a child panel of " + self.fullName);
            // Only this child is left out; its siblings are still expanded, so that one bad macro
            // does not hide other problems.
            continue;
        }
        Expand(types, child, &self, views, report, depth + 1);
    }
    // Controls go into the list after the node panels of the same type, with everything those
    // hold. The order shows in the messages: CheckLayout compares each view with the ones before
    // it.
    for (CPimElementDefinition leaf : type.leaves) {
        if (!PimResolveMacros(element.tags, leaf.tags)) {
            report.Problem("macros do not resolve in a control of " + self.fullName);
            continue;
        }
        SView control;
        control.type = leaf.type;
        control.tags = leaf.tags;
        control.root = self.root;
        // A control without a name gets a full name that ends in the dot, so two of them in one
        // panel count as duplicates in CheckScript.
        control.fullName = self.fullName + "." + TagOr(leaf.tags, "name");
        PimScanPoint(TagOr(leaf.tags, "position", "0,0"), position);
        control.origin = {self.origin.x + position.x, self.origin.y + position.y};
        control.shownBy = self.shownBy;
        views.push_back(control);
    }
}

// The control types the editor's factory adds to the framework's.
const std::set<std::string> kEditorTypes = {
    "patternMatrixEdit", "arrangeEdit", "connectButton", "nameEdit", "noteDrumPad", "tempoKnob", "zoomBar",
    "zoomButton", "decimalEdit", "combo", "selectBankPattern", "selectBankArrange", "selectBankDrumKit",
    "selectPresetPattern", "selectPresetArrange", "selectSongPattern", "selectSongArrange", "selectDrumKit",
    "selectKitListener", "timeSigCombo", "writeButton", "commandButton", "playButton", "playControl",
    "panControl", "currentToneListener", "modifiedListener", "numberStatic", "velocityEdit", "rectButton",
    "circleButton", "currentKitTone", "dragSymbol", "songNameList", "patternNameList", "arrangeNameList",
    "drumKitNameList", "selectToneCopyList", "silkText", "voiceMonitor", "levelControl", "chokeControl",
    "editorKeys", "focusFrame",
};

// These draw text of their own, so CheckControl asks each of them for a textWriterRef.
const std::set<std::string> kPopTypes = {
    "combo", "edit", "editDouble", "display", "nameEdit", "decimalEdit", "velocityEdit", "selectBankPattern",
    "selectBankArrange", "selectBankDrumKit", "selectPresetPattern", "selectPresetArrange", "selectSongPattern",
    "selectSongArrange", "selectDrumKit", "timeSigCombo", "currentKitTone", "voiceMonitor",
};

// CheckControl passes these to CheckList, which wants the six text writers and column widths that
// fit the header texts.
const std::set<std::string> kListTypes = {"listControl", "songNameList", "patternNameList", "arrangeNameList",
                                          "drumKitNameList", "selectToneCopyList"};

// For these CheckControl tests the number of bitmap states and the omitSize, and ViewSize takes
// the area from the bitmap. zoomButton and latchButton are not among them: ViewSize lists them by
// themselves, and their states are not counted.
const std::set<std::string> kButtonTypes = {"unlatchButton", "connectButton", "commandButton", "writeButton",
                                            "playButton", "rectButton", "circleButton", "noteDrumPad"};

// The attributes each control type reads, for the types this script uses: a tag no
// reader takes stops the panel build, also for types whose controls are made by
// the editor and so stand in here.
std::map<std::string, std::set<std::string>> ReadAttributes() {
    using CNames = std::set<std::string>;
    // Merges the given sets with the six names that every control may carry, so the entries below
    // list only what is special to a type.
    const auto join = [](std::initializer_list<CNames> parts) {
        CNames all = {"name", "position", "size", "valueRef", "tip", "tipJapanese"};
        for (const CNames& part : parts) {
            all.insert(part.begin(), part.end());
        }
        return all;
    };
    const CNames button = {"bitmapRef", "textWriterRef", "label", "flatLabel", "enableCondition", "feedback"};
    const CNames unlatch = {"function", "arguments", "action"};
    const CNames editorButton = {"isFrontLabel", "pressValue", "releaseValue"};
    const CNames rect = {"omitSize"};
    const CNames circle = {"halfMode"};
    const CNames tipBar = {"useTipBar"};
    const CNames pop = {"textPosition", "textSize", "buttonPosition", "textWriterRef",
                        "bitmapRef",    "stringTableRef", "offsetValue", "useWheel"};
    const CNames combo = {"divisionItemOffset", "divisionStringTableRef", "delimiter", "isDrawText"};
    const CNames list = {"textWriterRef",           "headerWriterRef",          "currentWriterRef",
                         "selectWriterRef",         "inactiveCurrentWriterRef", "inactiveSelectWriterRef",
                         "firstRowValueRef",        "lastRowValueRef",          "currentRowValueRef",
                         "firstVisibleRowValueRef", "lastVisibleRowValueRef",   "activateValueRef",
                         "headerTexts",             "columnWidths",             "rowHeight"};
    const CNames freeRects = {
        "useTipBar", "activateValueRef", "vCurrentRangeLowerValueRef", "vCurrentRangeUpperValueRef",
        "vScrollRangeLowerValueRef", "vScrollRangeUpperValueRef", "hCurrentRangeLowerValueRef",
        "hCurrentRangeUpperValueRef", "hScrollRangeLowerValueRef", "hScrollRangeUpperValueRef", "textWriterRef",
        "panelPictureRef", "embankmentLeft", "embankmentTop", "embankmentRight", "embankmentBottom",
        "contentsMarginRight", "contentsMarginBottom", "listBackColor", "embankmentBackColor", "itemBackColor",
        "itemSelectColor", "itemCurrentColor", "dragAroundColor", "enableAroundSelect", "enableMultiSelect",
        "enableItemDrag", "enableItemDrop"};
    const CNames scrollRefs = {"currentRangeLowerValueRef", "currentRangeUpperValueRef", "scrollRangeLowerValueRef",
                               "scrollRangeUpperValueRef", "operatedValueRef"};
    // CheckControl tests tags only for types that have an entry here. One without, such as
    // display, may carry any tag, so a type newly used in the script needs its entry added.
    std::map<std::string, CNames> read;
    for (const char* type : {"connectButton", "commandButton", "writeButton", "playButton", "rectButton"}) {
        read[type] = join({button, unlatch, editorButton, rect});
    }
    for (const char* type : {"circleButton", "noteDrumPad"}) {
        read[type] = join({button, unlatch, editorButton, circle});
    }
    read["zoomButton"] = join({button, {"deltaValue", "activateValueRef"}});
    read["knob"] = join({tipBar, {"bitmapRef", "angleRange"}});
    // Copied from the entry made just above. Placed before it, the lookup would create an empty
    // entry for knob and copy that, and every tag of a tempoKnob would be reported.
    read["tempoKnob"] = read["knob"];
    read["slider"] = join({tipBar, {"bitmapRef", "direction", "resolution"}});
    // Builds on the slider's entry, which therefore has to be filled in first.
    read["zoomBar"] = join({read["slider"], {"activateValueRef"}});
    read["scroll"] = join({scrollRefs, {"direction", "knobColor", "bitmapRef"}});
    for (const char* type : {"edit", "nameEdit"}) {
        read[type] = join({pop});
    }
    for (const char* type : {"decimalEdit", "velocityEdit"}) {
        read[type] = join({pop, {"decimalDivision"}});
    }
    for (const char* type : {"combo", "timeSigCombo", "selectPresetPattern", "selectSongPattern", "selectPresetArrange",
                             "selectSongArrange", "selectDrumKit"}) {
        read[type] = join({pop, combo});
    }
    for (const char* type : {"selectBankPattern", "selectBankArrange", "selectBankDrumKit"}) {
        read[type] = join({pop, combo, {"isEditValueRef"}});
    }
    for (const char* type : {"songNameList", "patternNameList", "arrangeNameList", "drumKitNameList",
                             "selectToneCopyList", "listControl"}) {
        read[type] = join({list});
    }
    read["patternMatrixEdit"] = join({freeRects, {"noteItemPictureRef", "maskCurrentPictureRef",
                                                  "tickResolutionValueRef", "cellWidthValueRef", "cellHeightValueRef"}});
    read["arrangeEdit"] = join({freeRects, {"cellWidthValueRef", "itemPictureRef"}});
    read["dragSymbol"] = join({{"bitmapRef"}});
    read["silkText"] = join({{"text", "textWriterRef"}});
    read["latchButton"] = join({button, {"onValue", "offValue"}});
    for (const char* type : {"selectKitListener", "playControl", "panControl", "levelControl", "chokeControl",
                             "currentToneListener", "modifiedListener"}) {
        // With nothing to add, these types read just the six common names.
        read[type] = join({});
    }
    return read;
}

// The fonts the set-up script installs; the program ships none.
const std::set<std::string> kFaces = {"DejaVu Sans", "IPAGothic"};

// One line of what a value must be. For strings only the type counts here, since CheckValues tests
// their length instead and skips the numbers.
struct SValueRule {
    const char* name;
    CPimValueType type;
    // The two go together: kAny as the minimum lifts the test of both, whatever the maximum holds.
    std::int32_t minimum, maximum;  // kAny: any
    std::int32_t defaultValue;      // kAny: any
};

// Marks a number that is not tested. It is INT_MIN because 0 and other small numbers occur as real
// limits and defaults; in return, no rule can ask for INT_MIN itself.
constexpr std::int32_t kAny = INT_MIN;

// The values the domain binds, with what its code relies on.
const SValueRule kValueRules[] = {
    {"wq.common.songName", CPimValueType::String, 0, 0, kAny},
    {"wq.common.tempo", CPimValueType::Int2x7, 250, 2500, 1200},
    {"wq.common.volume", CPimValueType::Int1x7, 0, 100, 100},
    {"wq.patternEdit.currentBank", CPimValueType::Int1x7, 0, 1, kAny},
    {"wq.arrangeEdit.currentBank", CPimValueType::Int1x7, 0, 1, kAny},
    {"wq.drumKitEdit.currentBank", CPimValueType::Int1x7, 0, 1, kAny},
    {"wq.patternEdit.currentNumber", CPimValueType::Int2x7, 0, 326, kAny},
    {"wq.arrangeEdit.currentNumber", CPimValueType::Int1x7, 0, 49, kAny},
    {"wq.drumKitEdit.currentNumber", CPimValueType::Int1x7, 0, 8, kAny},
    {"wq.patternEdit.update", CPimValueType::Int1x7, 0, 127, kAny},
    {"wq.arrangeEdit.update", CPimValueType::Int1x7, 0, 127, kAny},
    {"wq.drumKitEdit.update", CPimValueType::Int1x7, 0, 127, kAny},
    {"wq.patternEdit.isEdit", CPimValueType::Int1x7, 0, 1, 0},
    {"wq.arrangeEdit.isEdit", CPimValueType::Int1x7, 0, 1, 0},
    {"wq.drumKitEdit.isEdit", CPimValueType::Int1x7, 0, 1, 0},
    {"wq.patternEdit.name", CPimValueType::String, 0, 0, kAny},
    {"wq.patternEdit.length", CPimValueType::Int2x7, 1, 999, 1},
    {"wq.patternEdit.timeSig", CPimValueType::Int1x7, 0, 31, 19},
    // -1 marks an empty cell: only the five-byte type keeps it.
    {"wq.patternEdit.velocity", CPimValueType::Int5x7, 1, 127, 100},
    {"wq.patternEdit.tickResolution", CPimValueType::Int1x7, kAny, kAny, 24},
    {"wq.patternEdit.visibleMeasure", CPimValueType::Int2x7, 1, 999, kAny},
    {"wq.arrangeEdit.name", CPimValueType::String, 0, 0, kAny},
    {"wq.arrangeEdit.cellWidth", CPimValueType::Int1x7, 20, 200, 50},
    {"wq.drumKitEdit.noteNumber", CPimValueType::Int1x7, 24, 88, 36},
    {"wq.drumKitEdit.pan", CPimValueType::Int1x7, 0, 100, 50},
    {"wq.drumKitEdit.level", CPimValueType::Int1x7, 0, 100, 100},
    {"wq.drumKitEdit.choke", CPimValueType::Int1x7, 0, 1, 0},
    {"wq.panel.readSong", CPimValueType::Int1x7, 0, 1, 0},
    {"wq.panel.writePattern", CPimValueType::Int1x7, 0, 1, 0},
    {"wq.panel.writeArrange", CPimValueType::Int1x7, 0, 1, 0},
    {"wq.panel.writeDrumKit", CPimValueType::Int1x7, 0, 1, 0},
    {"wq.panel.toneCopy", CPimValueType::Int1x7, 0, 1, 0},
};

// Compared as a whole with the script's number table, so the order and the count matter as much as
// the numbers: the same seven in rising order would be reported.
const std::vector<std::int32_t> kTickResolutions = {96, 48, 32, 24, 16, 12, 6};

// The checks that need the built values and resources. It holds references only, so both managers
// must have been created before the checks run and must outlive it. The checks report and go on;
// none of them changes the script's definitions.
class CChecker {
public:
    CChecker(CReport& report, CPimBufferManager& buffers, CPimResourceManager& resources)
        : m_report(report), m_buffers(buffers), m_resources(resources) {}

    // Null when the script defines no value of that name, so callers test the result before use.
    CPimValue* Value(const std::string& name) const {
        CPimValue* value = nullptr;
        return m_buffers.FindValue(name, value) ? value : nullptr;
    }

    void CheckValues() {
        for (const SValueRule& rule : kValueRules) {
            const CPimValue* value = Value(rule.name);
            if (!value) {
                m_report.Problem(std::string("no value ") + rule.name);
                // Without the value, or with one of another type, the rest of the rule has nothing
                // to compare, so one message stands for the whole rule.
                continue;
            }
            const CPimValueDefinition& definition = value->GetDefinition();
            if (definition.GetType() != rule.type) {
                m_report.Problem(std::string(rule.name) + " has the wrong type");
                continue;
            }
            if (rule.type == CPimValueType::String) {
                if (value->GetSize() != 8) {
                    m_report.Problem(std::string(rule.name) + " must hold 8 characters");
                }
                continue;
            }
            // Minimum and maximum are tested together and give one message. tickResolution is the
            // value whose rule skips this, because its numbers come from a table, which is
            // compared below.
            if (rule.minimum != kAny &&
                (definition.GetMinimum() != rule.minimum || definition.GetMaximum() != rule.maximum)) {
                m_report.Problem(std::string(rule.name) + " must range " + std::to_string(rule.minimum) + ".." +
                                 std::to_string(rule.maximum));
            }
            if (rule.defaultValue != kAny && definition.GetDefault() != rule.defaultValue) {
                m_report.Problem(std::string(rule.name) + " must default to " + std::to_string(rule.defaultValue));
            }
        }
        // A missing value was reported by the loop above, so it is passed over here.
        if (const CPimValue* resolution = Value("wq.patternEdit.tickResolution")) {
            const CPimIntegerTable* table = resolution->GetDefinition().GetNumberTable();
            std::vector<std::int32_t> numbers;
            // Without a number table the loop does not run; `numbers` stays empty, differs from
            // kTickResolutions and is reported like a wrong table.
            for (std::size_t i = 0; table && i < table->GetCount(); ++i) {
                numbers.push_back(static_cast<std::int32_t>(table->GetAt(i)));
            }
            if (numbers != kTickResolutions) {
                m_report.Problem("wq.patternEdit.tickResolution must take its numbers from a table of 96, 48, 32, "
                                 "24, 16, 12, 6");
            }
        }
    }

    // The editors divide by these: no number the value can take may be 0.
    void CheckDivisor(const SView& control, const char* attribute) {
        const std::string* name = FindTag(control.tags, attribute);
        if (!name) {
            m_report.Problem(control.fullName + " has no " + attribute);
            return;
        }
        const CPimValue* value = Value(*name);
        if (!value) {
            return;  // reported with the other references
        }
        const CPimValueDefinition& definition = value->GetDefinition();
        // Goes through the indexes and asks for the number behind each, instead of looking at the
        // minimum and maximum. A range of -5..5 has no 0 at either end but still takes it in
        // between. The first 0 ends the search, so a value gives at most one message for each
        // control that uses it.
        for (std::int32_t index = 0; index < definition.GetIndexCount(); ++index) {
            if (definition.IndexToValue(index) == 0) {
                m_report.Problem(control.fullName + ": " + *name + " can be 0, and the editor divides by it");
                return;
            }
        }
    }

    // Looks up the bitmap a view names in `attribute`. `required` matters only when the attribute
    // is absent; a name that no bitmap has is reported either way. Null is returned in both cases.
    // The bitmap is not acquired yet, and callers that want its size must do that first.
    CPimStateBitmap* Bitmap(const SView& view, const char* attribute, bool required) {
        const std::string* name = FindTag(view.tags, attribute);
        if (!name) {
            if (required) {
                m_report.Problem(view.fullName + " has no " + attribute);
            }
            return nullptr;
        }
        CPimStateBitmap* bitmap = m_resources.GetBitmaps().Find(*name);
        if (!bitmap) {
            m_report.Problem(view.fullName + ": no bitmap " + *name);
        }
        return bitmap;
    }

    // Both limits are included. Equal limits ask for an exact number, and callers pass 1000 where
    // there is no real upper limit: with 2 and 1000, a bitmap of one state gives "has 1 states,
    // needs at least 2". A bitmap that is not found was reported by Bitmap and is not counted.
    void CheckStates(const SView& view, const char* attribute, std::int32_t least, std::int32_t most) {
        const CPimStateBitmap* bitmap = Bitmap(view, attribute, true);
        if (bitmap && (bitmap->GetStateCount() < least || bitmap->GetStateCount() > most)) {
            m_report.Problem(view.fullName + ": bitmap " + bitmap->GetName() + " has " +
                             std::to_string(bitmap->GetStateCount()) + " states, needs " +
                             (least == most ? std::to_string(least) : "at least " + std::to_string(least)));
        }
    }

    // Every resource and value a view names must exist.
    void CheckReferences(const SView& view) {
        // The ending of a tag's name tells what it refers to, so an attribute that follows the
        // pattern is covered without being listed. "valueRef" is compared by itself because its
        // small v does not match the ending "ValueRef", which takes in names such as
        // activateValueRef and, on panels, closeValueRef.
        for (const CPimTag& tag : view.tags) {
            const std::string& name = tag.name;
            if (name == "valueRef" || EndsWith(name, "ValueRef")) {
                if (!Value(tag.content)) {
                    m_report.Problem(view.fullName + ": " + name + " names no value: " + tag.content);
                }
            } else if (name == "bitmapRef" || EndsWith(name, "PictureRef") || EndsWith(name, "BitmapRef")) {
                // Called for its message only: the tag is there, so what remains to find out is
                // whether a bitmap has that name.
                Bitmap(view, name.c_str(), true);
            } else if (EndsWith(name, "riterRef")) {
                if (!m_resources.GetTextWriters().Find(tag.content)) {
                    m_report.Problem(view.fullName + ": no text writer " + tag.content);
                }
            } else if (EndsWith(name, "StringTableRef") || name == "stringTableRef") {
                if (!m_resources.GetStringTables().Find(tag.content)) {
                    m_report.Problem(view.fullName + ": no string table " + tag.content);
                }
            }
        }
    }

    // Runs the checks common to all controls, then those of the type. An unknown type ends it at
    // once, since nothing can be said about its attributes.
    void CheckControl(const SView& control, const std::set<std::string>& frameworkTypes) {
        const std::string& type = control.type;
        if (!kEditorTypes.count(type) && !frameworkTypes.count(type)) {
            m_report.Problem(control.fullName + ": unknown control type " + type);
            return;
        }
        CheckReferences(control);
        // Built at the first control and kept, as the table is the same for all of them.
        static const std::map<std::string, std::set<std::string>> kRead = ReadAttributes();
        if (const auto read = kRead.find(type); read != kRead.end()) {
            for (const CPimTag& tag : control.tags) {
                if (!read->second.count(tag.name)) {
                    m_report.Problem(control.fullName + ": a " + type + " does not read " + tag.name);
                }
            }
        }
        if (kPopTypes.count(type) && !FindTag(control.tags, "textWriterRef")) {
            m_report.Problem(control.fullName + " needs a textWriterRef");
        }
        if (kButtonTypes.count(type)) {
            // A missing enableCondition counts as "1", which leaves the button enabled and asks
            // for two states. Any other condition can disable it, and that takes a third state to
            // draw.
            const std::string condition = TagOr(control.tags, "enableCondition", "1");
            std::int32_t least = condition == "1" ? 2 : 3;
            if (type == "writeButton") {
                least = 3;  // drawn disabled while no device is connected
            }
            // Comes after the two tests above because it overrides them: these types need their
            // states whatever the condition is.
            if (type == "playButton" || type == "noteDrumPad") {
                least = 4;
            }
            // A drum pad: with and without a sound, then both again as the current note's pad,
            // then disabled, plain and as the current note's pad.
            const std::int32_t most = type == "playButton" ? 4 : type == "noteDrumPad" ? 10 : 1000;
            // A noteDrumPad must have exactly 10 states, as 10 is passed for both limits in place
            // of `least`. A playButton has 4 for both and so needs exactly 4. The other buttons
            // may have more than they need.
            CheckStates(control, "bitmapRef", type == "noteDrumPad" ? 10 : least, most);
            CheckOmitSize(control);
        }
        if (type == "knob" || type == "tempoKnob") {
            CheckStates(control, "bitmapRef", 2, 1000);
        }
        if (type == "dragSymbol") {
            // Exactly three states: fewer or more are reported.
            CheckStates(control, "bitmapRef", 3, 3);
            if (TagOr(control.tags, "valueRef") != "wq.patternEdit.isEdit") {
                m_report.Problem(control.fullName + " must show wq.patternEdit.isEdit");
            }
        }
        if (type == "noteDrumPad") {
            CheckDrumPad(control);
        }
        if (kListTypes.count(type)) {
            CheckList(control);
        }
        if (type == "patternMatrixEdit") {
            CheckPatternEditor(control);
        }
        if (type == "arrangeEdit") {
            CheckArrangeEditor(control);
        }
        // rfind from position 0 tests for the prefix. "selectBank" is 10 characters long, so the
        // length test makes sure that something follows it and that kind[0] exists.
        if (type.rfind("selectBank", 0) == 0 && type.size() > 10) {
            // selectBankPattern -> wq.patternEdit.isEdit, and so on.
            std::string kind = type.substr(10);
            // tolower is undefined for a negative char, hence the cast. DrumKit becomes drumKit,
            // and the value expected is wq.drumKitEdit.isEdit.
            kind[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(kind[0])));
            const std::string expected = "wq." + kind + "Edit.isEdit";
            if (TagOr(control.tags, "isEditValueRef") != expected) {
                m_report.Problem(control.fullName + " needs isEditValueRef " + expected);
            }
        }
    }

    // A button cut to a size keeps the corners of its bitmap: it cannot grow.
    void CheckOmitSize(const SView& button) {
        // Buttons without an omitSize, or with one that does not read, are passed over: there is
        // nothing to compare.
        CPimSize omit;
        if (!FindTag(button.tags, "omitSize") || !PimScanSize(TagOr(button.tags, "omitSize"), omit)) {
            return;
        }
        CPimStateBitmap* bitmap = m_resources.GetBitmaps().Find(TagOr(button.tags, "bitmapRef"));
        // The size of a state is there only while the bitmap is acquired, so it is copied before
        // Release. A bitmap that does not load is reported by CheckBitmapFiles. With states of 80
        // by 24, an omitSize of 100,24 is reported and one of 60,24 is not.
        if (bitmap && bitmap->Acquire()) {
            const CPimSize state = bitmap->GetStateSize();
            bitmap->Release();
            if (omit.cx > state.cx || omit.cy > state.cy) {
                m_report.Problem(button.fullName + ": omitSize is larger than a state of " + bitmap->GetName());
            }
        }
    }

    void CheckDrumPad(const SView& pad) {
        if (TagOr(pad.tags, "valueRef") != "wq.drumKitEdit.noteNumber") {
            m_report.Problem(pad.fullName + " must set wq.drumKitEdit.noteNumber");
        }
        // The pad writes this number to the note value when pressed. It is compared with the
        // limits the script gives, which CheckValues wants to be 24 and 88, so 20 would be
        // reported. If the value itself is missing, only the reading of the number is tested.
        std::int32_t note = 0;
        const CPimValue* value = Value("wq.drumKitEdit.noteNumber");
        if (!PimScanLong(TagOr(pad.tags, "pressValue"), note) ||
            (value && (note < value->GetDefinition().GetMinimum() || note > value->GetDefinition().GetMaximum()))) {
            m_report.Problem(pad.fullName + " needs its note as pressValue, within the note range");
        }
    }

    // Each of the six writers is asked for by name; whether a writer of that name exists is left
    // to CheckReferences.
    void CheckList(const SView& list) {
        for (const char* writer : {"textWriterRef", "headerWriterRef", "currentWriterRef", "selectWriterRef",
                                   "inactiveCurrentWriterRef", "inactiveSelectWriterRef"}) {
            if (!FindTag(list.tags, writer)) {
                m_report.Problem(list.fullName + " needs " + writer);
            }
        }
        std::vector<std::string> headers;
        std::vector<std::int32_t> widths;
        const std::string* headerText = FindTag(list.tags, "headerTexts");
        // A list without header texts has no columns to compare, so the check ends here.
        if (!headerText) {
            return;
        }
        PimScanStringList(*headerText, headers);
        PimScanLongList(TagOr(list.tags, "columnWidths"), widths);
        CPimSize size;
        PimScanSize(TagOr(list.tags, "size", "0,0"), size);
        // Wider than the widths themselves, so that large numbers in the script cannot overflow
        // the sum.
        std::int64_t sum = 0;
        for (const std::int32_t width : widths) {
            sum += width;
        }
        // The last column has no width of its own and gets what the others leave. Three header
        // texts with widths 40 and 60 in a list 200 wide leave it 100; widths of 120 and 80 add up
        // to 200, leave nothing and are reported. The sum is looked at only when the counts match.
        if (widths.size() + 1 != headers.size()) {
            m_report.Problem(list.fullName + ": one column width fewer than header texts");
        } else if (sum >= size.cx) {
            m_report.Problem(list.fullName + ": the column widths leave no room for the last column");
        }
    }

    void CheckPatternEditor(const SView& editor) {
        // Checks the note pictures for exactly six states, then the other things the editor cannot
        // do without: its mask picture, the values it divides by and a left margin wide enough for
        // the names.
        CheckStates(editor, "noteItemPictureRef", 6, 6);
        Bitmap(editor, "maskCurrentPictureRef", true);
        CheckDivisor(editor, "tickResolutionValueRef");
        CheckDivisor(editor, "cellWidthValueRef");
        CheckDivisor(editor, "cellHeightValueRef");
        if (FindTag(editor.tags, "enableItemDrag")) {
            m_report.Problem(editor.fullName + ": notes are never dragged; leave out enableItemDrag");
        }
        // The left margin shows the instrument names, the longest CRASH CYMBAL, and beside each its
        // mute and solo switches (two of 14 pixels and a gap each).
        const CPimTextWriter* writer = m_resources.GetTextWriters().Find(TagOr(editor.tags, "textWriterRef"));
        CPimTextWriterAttributes attributes;
        // The height is needed for the margin below, so without a writer the check ends here.
        if (!writer || !writer->GetAttributes(attributes)) {
            m_report.Problem(editor.fullName + " needs a textWriterRef");
            return;
        }
        // Starts at 0, and a missing embankmentLeft reads as 0 too, so leaving the attribute out
        // is reported as too narrow.
        std::int32_t left = 0;
        PimScanLong(TagOr(editor.tags, "embankmentLeft", "0"), left);
        // CRASH CYMBAL has 12 characters with its space, and 30 pixels go to the switches. A
        // writer of height 12 needs 0.7 * 12 * 12 = 100.8, plus 36, which is 136.8, so 136 is
        // reported and 137 passes.
        const double needed = 0.7 * attributes.height * 12 + 6 + 30;  // capitals run about 0.7 em wide
        // The fixed 50 decides only for tiny heights: height 1 needs just 44.4, height 2 already
        // 52.8.
        if (left < 50 || left < needed) {
            m_report.Problem(editor.fullName + ": embankmentLeft " + std::to_string(left) +
                             " is too narrow for CRASH CYMBAL");
        }
    }

    void CheckArrangeEditor(const SView& editor) {
        // The cell width is a divisor here as in the pattern editor, so no number it can take may
        // be 0.
        CheckDivisor(editor, "cellWidthValueRef");
        for (const char* side : {"embankmentLeft", "embankmentRight"}) {
            std::int32_t width = 0;
            PimScanLong(TagOr(editor.tags, side, "0"), width);
            if (width < 50) {
                m_report.Problem(editor.fullName + ": " + side + " must be at least 50");
            }
        }
        // Reports a missing attribute as well as a wrong number of states, which is why the lookup
        // below passes false for `required`.
        CheckStates(editor, "itemPictureRef", 3, 3);
        CPimStateBitmap* item = Bitmap(editor, "itemPictureRef", false);
        if (item && item->Acquire()) {
            // The picture is loaded only while acquired, and so is its size.
            const CPimSize state = item->GetStateSize();
            item->Release();
            // The height must match exactly, while the width has only a lower limit.
            if (state.cy != 85 || state.cx < 200) {
                m_report.Problem(editor.fullName + ": arrangement items are 85 high and at least 200 wide");
            }
        }
        if (!FindTag(editor.tags, "textWriterRef")) {
            m_report.Problem(editor.fullName + " needs a textWriterRef");
        }
    }

    // Loads each bitmap the script defines once, used by a control or not, so that a missing or
    // broken picture shows up by its own name.
    void CheckBitmapFiles(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            CPimStateBitmap* bitmap = m_resources.GetBitmaps().Find(name);
            if (!bitmap) {
                continue;
            }
            // A bitmap that did not load was not acquired, so this way out has no Release to make
            // up for.
            if (!bitmap->Acquire()) {
                m_report.Problem("bitmap " + bitmap->GetName() + " does not load");
                continue;
            }
            const CPimSize size = bitmap->GetSize();
            // The states lie in a row along one side: the width for direction 1, the height
            // otherwise. That side has to divide evenly, or the states would be cut at the wrong
            // places: 100 pixels for 3 states leave 1 over and are reported, 99 are not.
            const std::int32_t across = bitmap->GetDirection() == 1 ? size.cx : size.cy;
            if (across % bitmap->GetStateCount() != 0) {
                m_report.Problem("bitmap " + bitmap->GetName() + " does not divide into " +
                                 std::to_string(bitmap->GetStateCount()) + " states");
            }
            bitmap->Release();
        }
    }

    void CheckTextWriters(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const CPimTextWriter* writer = m_resources.GetTextWriters().Find(name);
            if (!writer) {
                continue;
            }
            CPimTextWriterAttributes attributes;
            writer->GetAttributes(attributes);
            // The face name has to match an entry of kFaces letter for letter, as the set compares
            // whole strings.
            if (!kFaces.count(attributes.faceName)) {
                m_report.Problem("text writer " + writer->GetName() + " names the font " + attributes.faceName +
                                 ", which the set-up does not install");
            }
        }
    }

    // What a view covers in its window: the bitmap's state for the controls that
    // take their size from it, else the size the script gives.
    CPimSize ViewSize(const SView& view) {
        CPimSize size;
        // Panels get an empty size, and CheckLayout skips those. Otherwise every control would
        // count as covering the panel it lies in.
        if (view.isPanel) {
            return size;
        }
        // A button cut to an omitSize covers that area and not the whole state of its bitmap, so
        // this is asked first. Both sides must be above 0, or the size is looked for further down.
        if (PimScanSize(TagOr(view.tags, "omitSize", "0,0"), size) && size.cx > 0 && size.cy > 0) {
            return size;
        }
        static const std::set<std::string> kBitmapSized = {"knob", "tempoKnob", "dragSymbol", "zoomButton",
                                                           "incrementButton", "latchButton", "scrollButton"};
        if (kButtonTypes.count(view.type) || kBitmapSized.count(view.type)) {
            CPimStateBitmap* bitmap = m_resources.GetBitmaps().Find(TagOr(view.tags, "bitmapRef"));
            // The scan above may have left one side filled in, as with "50,0", so the size is
            // cleared before the bitmap has its say. A bitmap that is missing or does not load
            // leaves it empty, and the control then stays out of the layout check.
            size = {};
            if (bitmap && bitmap->Acquire()) {
                size = bitmap->GetStateSize();
                bitmap->Release();
            }
            return size;
        }
        if (!PimScanSize(TagOr(view.tags, "size", "0,0"), size)) {
            // Drops whatever a failed scan may have left behind, so that an unreadable size counts
            // as none.
            size = {};
        }
        return size;
    }

    // Controls stay inside their window and do not cover each other, except those
    // that are never shown together (node panels with different open conditions).
    void CheckLayout(const std::vector<SView>& views) {
        // The client size of each window, by the name of its root panel. A root without a size is
        // entered as 0 by 0, and its controls then all reach outside.
        std::map<std::string, CPimSize> clients;
        for (const SView& view : views) {
            if (view.isPanel && view.fullName == view.root) {
                PimScanSize(TagOr(view.tags, "size", "0,0"), clients[view.root]);
            }
        }
        struct SPlaced {
            // Points into `views`, which must not change while the layout is being checked.
            const SView* view;
            CPimRect rect;
        };
        std::vector<SPlaced> placed;
        for (const SView& view : views) {
            const CPimSize size = ViewSize(view);
            // Views without an area, such as panels and controls that only listen, can neither
            // leave the window nor cover anything.
            if (size.cx <= 0 || size.cy <= 0) {
                continue;
            }
            // Right and bottom are the first pixels no longer covered. A control at 0 with width
            // 50 ends at 50, so one that starts at 50 touches it without covering it, and one may
            // end exactly at the client size.
            const CPimRect rect{view.origin.x, view.origin.y, view.origin.x + size.cx, view.origin.y + size.cy};
            const CPimSize client = clients[view.root];
            if (rect.left < 0 || rect.top < 0 || rect.right > client.cx || rect.bottom > client.cy) {
                m_report.Problem(view.fullName + " reaches outside its window");
            }
            // Each view is compared only with those placed before it, so a pair is reported once,
            // with the later view named first.
            for (const SPlaced& other : placed) {
                // Two views meet only in the same window, and only if one of them has no condition
                // or both depend on the same node panel. Views shown by "main.a" and "main.b" may
                // share a place, but a view without a condition may share it with neither.
                const bool together = other.view->root == view.root &&
                                      (other.view->shownBy.empty() || view.shownBy.empty() ||
                                       other.view->shownBy == view.shownBy);
                if (together && rect.left < other.rect.right && other.rect.left < rect.right &&
                    rect.top < other.rect.bottom && other.rect.top < rect.bottom) {
                    m_report.Problem(view.fullName + " covers " + other.view->fullName);
                }
            }
            // Placed even when it was reported, so that later views are compared with it too.
            placed.push_back({&view, rect});
        }
    }

private:
    CReport& m_report;
    CPimBufferManager& m_buffers;
    CPimResourceManager& m_resources;
};

// The pointers lead into `views` and hold only while that list is unchanged.
std::vector<const SView*> ControlsOf(const std::vector<SView>& views, const std::string& root, std::string_view type) {
    std::vector<const SView*> found;
    for (const SView& view : views) {
        if (!view.isPanel && view.root == root && view.type == type) {
            found.push_back(&view);
        }
    }
    return found;
}

// An empty `tag` asks only for a control of that type. Otherwise one of them must carry the tag
// with exactly this content; a control without the tag reads as empty and does not match.
bool HasControl(const std::vector<SView>& views, const std::string& root, std::string_view type,
                std::string_view tag = {}, std::string_view content = {}) {
    for (const SView* view : ControlsOf(views, root, type)) {
        if (tag.empty() || TagOr(view->tags, tag) == content) {
            return true;
        }
    }
    return false;
}

void CheckMainPanel(const std::vector<SView>& views, CReport& report) {
    // The full name of a nested panel contains a dot, so only a root panel can be called plain
    // "main". Without it the check ends, since every need below would fail for the same reason.
    const auto main = std::find_if(views.begin(), views.end(),
                                   [](const SView& v) { return v.isPanel && v.fullName == "main"; });
    if (main == views.end()) {
        report.Problem("no root panel main");
        return;
    }
    if (FindTag(main->tags, "openCondition")) {
        report.Problem("main must open unconditionally: no openCondition");
    }
    CPimSize client;
    // A size that is missing, does not read or has a side of 0 or less is reported the same way.
    if (!PimScanSize(TagOr(main->tags, "size"), client) || client.cx <= 0 || client.cy <= 0) {
        report.Problem("main needs its client size as size");
    }
    if (!FindTag(main->tags, "windowPosition")) {
        report.Problem("main needs a windowPosition");
    }
    // What the main window must hold: a control type, and the tag and content that tell which of
    // that type is meant. An empty tag asks for the type alone.
    struct SNeed {
        const char* type;
        const char* tag;
        const char* content;
    };
    const SNeed needs[] = {
        {"connectButton", "function", "Connect"},
        {"commandButton", "function", "ReadSongPanel"},
        {"commandButton", "function", "ImportPattern"},
        {"commandButton", "function", "ToneLoad"},
        {"commandButton", "function", "ToneCopyPanel"},
        {"commandButton", "function", "ClearPattern"},
        {"commandButton", "function", "ClearArrange"},
        {"writeButton", "function", "WritePatternPanel"},
        {"writeButton", "function", "WriteArrangePanel"},
        {"writeButton", "function", "WriteDrumKitPanel"},
        {"playButton", "function", "PlayPattern"},
        {"playButton", "function", "StopPattern"},
        {"playButton", "function", "PlayArrange"},
        {"playButton", "function", "StopArrange"},
        {"nameEdit", "valueRef", "wq.patternEdit.name"},
        {"nameEdit", "valueRef", "wq.arrangeEdit.name"},
        {"edit", "valueRef", "wq.patternEdit.length"},
        {"combo", "valueRef", "wq.patternEdit.tickResolution"},
        {"timeSigCombo", "valueRef", "wq.patternEdit.timeSig"},
        {"velocityEdit", "valueRef", "wq.patternEdit.velocity"},
        {"decimalEdit", "valueRef", "wq.common.tempo"},
        {"tempoKnob", "valueRef", "wq.common.tempo"},
        {"playControl", "valueRef", "wq.common.volume"},
        {"zoomBar", "valueRef", "wq.arrangeEdit.cellWidth"},
        {"zoomButton", "valueRef", "wq.arrangeEdit.cellWidth"},
        {"currentToneListener", "valueRef", "wq.drumKitEdit.noteNumber"},
        {"panControl", "valueRef", "wq.drumKitEdit.pan"},
        {"levelControl", "valueRef", "wq.drumKitEdit.level"},
        {"chokeControl", "valueRef", "wq.drumKitEdit.choke"},
        {"knob", "valueRef", "wq.drumKitEdit.level"},
        {"latchButton", "valueRef", "wq.drumKitEdit.choke"},
        {"selectPresetPattern", "valueRef", "wq.patternEdit.currentNumber"},
        {"selectSongPattern", "valueRef", "wq.patternEdit.currentNumber"},
        {"selectPresetArrange", "valueRef", "wq.arrangeEdit.currentNumber"},
        {"selectSongArrange", "valueRef", "wq.arrangeEdit.currentNumber"},
        {"selectDrumKit", "valueRef", "wq.drumKitEdit.currentNumber"},
        {"selectBankPattern", "valueRef", "wq.patternEdit.currentBank"},
        {"selectBankArrange", "valueRef", "wq.arrangeEdit.currentBank"},
        {"selectBankDrumKit", "valueRef", "wq.drumKitEdit.currentBank"},
        {"patternMatrixEdit", "", ""},
        {"dragSymbol", "", ""},
        {"selectKitListener", "", ""},
        {"modifiedListener", "", ""},
        {"arrangeEdit", "", ""},
        {"noteDrumPad", "", ""},
    };
    // One control can meet several needs and several may meet one; only a need that no control
    // meets is reported.
    for (const SNeed& need : needs) {
        if (!HasControl(views, "main", need.type, need.tag, need.content)) {
            report.Problem(std::string("main needs a ") + need.type +
                           (*need.tag ? std::string(" with ") + need.tag + " " + need.content : std::string()));
        }
    }
    // What each control the user works does, in both languages; captions say
    // it themselves and controls without an area are never seen.
    for (const SView& view : views) {
        if (view.isPanel || view.root != "main" || view.type == "silkText") {
            continue;
        }
        CPimSize size;
        // A control that has no size of its own may still be seen through its bitmap, so it is
        // left out only if it has neither, as with a listener.
        const bool seen = PimScanSize(TagOr(view.tags, "size", "0,0"), size) && size.cx > 0 && size.cy > 0;
        if (!seen && !FindTag(view.tags, "bitmapRef")) {
            continue;
        }
        for (const char* tip : {"tip", "tipJapanese"}) {
            // An empty tip is reported like a missing one, once for each language.
            if (TagOr(view.tags, tip).empty()) {
                report.Problem(view.fullName + " has no " + tip);
            }
        }
    }
    for (const SView* edit : ControlsOf(views, "main", "decimalEdit")) {
        // The value keeps the tempo in tenths, so the default of 1200 must show as 120.0. Any
        // other division would show and take in a wrong tempo.
        if (TagOr(edit->tags, "valueRef") == "wq.common.tempo" && TagOr(edit->tags, "decimalDivision") != "10") {
            report.Problem(edit->fullName + ": the tempo counts tenths, so decimalDivision is 10");
        }
    }
}

// Each of the five windows opens on a value of its own and must be able to reset it. The panel is
// found by that value and not by its name, so the script may name its windows freely.
void CheckModalPanels(const std::vector<SView>& views, CReport& report) {
    struct SModal {
        const char* value;
        const char* list;
        const char* function;
    };
    const SModal modals[] = {
        {"wq.panel.readSong", "songNameList", "ReadSong"},
        {"wq.panel.writePattern", "patternNameList", "WritePattern"},
        {"wq.panel.writeArrange", "arrangeNameList", "WriteArrange"},
        {"wq.panel.writeDrumKit", "drumKitNameList", "WriteDrumKit"},
        {"wq.panel.toneCopy", "selectToneCopyList", "ToneCopy"},
    };
    for (const SModal& modal : modals) {
        const auto panel = std::find_if(views.begin(), views.end(), [&](const SView& v) {
            return v.isPanel && v.fullName == v.root && TagOr(v.tags, "openCondition") == modal.value;
        });
        if (panel == views.end()) {
            report.Problem(std::string("no root panel opens on ") + modal.value);
            // The remaining tests look inside the panel, so without one they are left out and the
            // next window follows.
            continue;
        }
        const std::string& root = panel->root;
        if (TagOr(panel->tags, "closeValueRef") != modal.value) {
            report.Problem(root + ": closing must write " + modal.value);
        }
        std::int32_t isModal = 0;
        // A missing modal tag reads as 0 and is reported, as is one that is no number.
        if (!PimScanLong(TagOr(panel->tags, "modal", "0"), isModal) || isModal == 0) {
            report.Problem(root + " must be modal");
        }
        if (!HasControl(views, root, modal.list)) {
            report.Problem(root + " needs a " + modal.list);
        }
        if (!HasControl(views, root, "rectButton", "function", modal.function)) {
            report.Problem(root + std::string(" needs a rectButton running ") + modal.function);
        }
        bool cancel = false;
        for (const SView* button : ControlsOf(views, root, "rectButton")) {
            // One button has to carry both: the window's own value as valueRef and a releaseValue
            // of exactly "0". A button without a releaseValue does not count.
            cancel |= TagOr(button->tags, "valueRef") == modal.value && TagOr(button->tags, "releaseValue") == "0";
        }
        if (!cancel) {
            report.Problem(root + " needs a rectButton writing 0 to " + modal.value);
        }
    }
    const auto toneCopy = std::find_if(views.begin(), views.end(), [](const SView& v) {
        return v.isPanel && TagOr(v.tags, "openCondition") == "wq.panel.toneCopy";
    });
    // When no panel opens on this value, the loop above has reported it already.
    if (toneCopy != views.end() && !HasControl(views, toneCopy->root, "commandButton", "function", "ToneToNoAssign")) {
        report.Problem(toneCopy->root + " needs a commandButton running ToneToNoAssign");
    }
}

// The resource ids the program registers, and the kind each must have.
void CheckResourceFolder(const std::string& folder, CReport& report) {
    std::ifstream index(folder + "/resources.txt");
    if (!index) {
        report.Problem("no resources.txt in " + folder);
        return;
    }
    // Holds entries in the form of `needed` below, kind and id with a space between, so the two
    // can be compared as text.
    std::set<std::string> listed;
    // A line has the kind, the id, the file name and, for dialogs, the language, separated by
    // tabs. Empty lines and those starting with # are passed over.
    for (std::string line; std::getline(index, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() < 3) {
            report.Problem("resources.txt: bad line: " + line);
            continue;
        }
        const std::filesystem::path file = std::filesystem::path(folder) / fields[2];
        std::error_code error;
        // The file must lie directly in the folder, so a name with a slash is refused before the
        // disk is asked. An empty file counts as missing. When file_size fails it returns a huge
        // number instead of 0, which is why `error` is tested after it.
        if (fields[2].find('/') != std::string::npos || std::filesystem::file_size(file, error) == 0 || error) {
            report.Problem("resource " + fields[0] + " " + fields[1] + ": no file " + fields[2]);
            continue;
        }
        // Only dialogs take the language into their entry: kind dialog, id 3099 and language en
        // give "dialog 3099 en". A dialog line without a language gives "dialog 3099", which meets
        // neither of the two needed.
        listed.insert(fields[0] + " " + fields[1] + (fields[0] == "dialog" && fields.size() > 3 ? " " + fields[3] : ""));
    }
    std::vector<std::string> needed = {"icon 3072", "bitmap 3074", "menu 3072", "dialog 3099 en", "dialog 3099 ja"};
    for (const int cursor : {3079, 1037, 3101, 3102, 3090, 3088, 3091, 3089, 3098, 3097, 3096, 3087}) {
        needed.push_back("cursor " + std::to_string(cursor));
    }
    for (const std::string& id : needed) {
        if (!listed.count(id)) {
            report.Problem("no resource " + id);
        }
    }
}

}  // namespace

// Returns the number of problems, 0 for a script that passes. It loads into the framework's shared
// instance and publishes its managers, so the state it leaves behind is seen by whatever uses the
// framework afterwards.
int CheckScript(const std::string& scriptPath, const std::string& resourceFolder, std::ostream& out) {
    CReport report(out);
    CPimFramework& framework = PimGetFramework();
    // The framework and the view manager both write here. The text must be empty once the panels
    // are built, so a message from any earlier step is reported then as well.
    auto* errors = new CPimTextOutStringStream;
    framework.SetErrorTextOut(errors);
    const std::filesystem::path path(scriptPath);
    // Ends in a slash in both cases: "data/a.xml" gives "data/", and a bare "a.xml" gives "./".
    const std::string folder = path.has_parent_path() ? path.parent_path().string() + "/" : std::string("./");
    framework.SetScriptFolder(folder);
    CPimScriptPath& script = CPimScriptPath::GetInstance();
    script.SetFolder(folder);
    script.SetFileName(path.filename().string());
    if (!script.Load()) {
        report.Problem("the script does not read: " + errors->GetText());
        return report.GetCount();
    }
    CPimScriptDefinitions& definitions = framework.GetScriptDefinitions();
    // The managers keep their resources by name only; the names come from here.
    std::vector<std::string> bitmapNames, writerNames;
    // Collected before the managers are given the definitions.
    for (const CPimElementDefinition& bitmap : definitions.bitmaps) {
        bitmapNames.push_back(TagOr(bitmap.tags, "name"));
    }
    for (const CPimElementDefinition& writer : definitions.textWriters) {
        writerNames.push_back(TagOr(writer.tags, "name"));
    }
    CPimResourceManager& resources = framework.GetResourceManager();
    // Must come before Create below, which makes the text writers.
    resources.SetResourceFactory(std::make_unique<CCheckResourceFactory>());
    CPimResourceManager::Publish(&resources);
    resources.TakeDefinitions(definitions);
    CPimBufferManager& buffers = framework.GetBufferManager();
    CPimBufferManager::Publish(&buffers);
    buffers.TakeDefinitions(definitions);
    // The resources are built first because the buffers are handed them for their own build. If
    // either fails, the checks have nothing dependable to look up, so the run ends here.
    if (!resources.Create() || !buffers.Create(nullptr, &resources)) {
        report.Problem("the script's resources or values do not build:\n" + errors->GetText());
        return report.GetCount();
    }

    CChecker checker(report, buffers, resources);
    checker.CheckValues();
    checker.CheckBitmapFiles(bitmapNames);
    checker.CheckTextWriters(writerNames);

    std::vector<SView> views;
    {
        // The panels as the view manager builds them, on a copy of their definitions.
        CPimScriptDefinitions panels;
        // The view manager is given this copy, so that the originals are still there for Expand
        // below.
        for (const CPimTypeDefinition& type : definitions.panelTypes) {
            panels.panelTypes.Append(type);
        }
        panels.rootPanels = definitions.rootPanels;
        // Declared before the view manager and so destroyed after it: the factory is there for as
        // long as the panels exist.
        CStandInFactory controls;
        CPimViewManager viewManager;
        viewManager.SetErrorTextOut(errors);
        viewManager.TakeDefinitions(panels);
        if (!viewManager.Create(buffers, resources)) {
            report.Problem("the panels do not build:\n" + errors->GetText());
        } else if (!errors->GetText().empty()) {
            // Every element must read without a message, even one that does not stop the start.
            report.Problem("the framework reported:\n" + errors->GetText());
        }
        // Also runs after a failed Create. The checks below need none of the built panels, only
        // the definitions.
        viewManager.Destroy();
    }
    for (const CPimElementDefinition& panel : definitions.rootPanels) {
        // Adds each root panel and everything below it to the one list, so the checks that follow
        // see all windows together and tell them apart by `root`.
        Expand(definitions.panelTypes, panel, nullptr, views, report);
    }
    std::set<std::string> frameworkTypes;
    for (const auto& type : CPimControlFactory::GetFrameworkTypes()) {
        frameworkTypes.insert(type.name);
    }
    std::set<std::string> fullNames;
    for (const SView& view : views) {
        // Panels and controls are found by their dotted names.
        if (!fullNames.insert(view.fullName).second) {
            report.Problem("two views are named " + view.fullName);
        }
        if (view.isPanel) {
            checker.CheckReferences(view);
        } else {
            checker.CheckControl(view, frameworkTypes);
        }
    }
    CheckMainPanel(views, report);
    CheckModalPanels(views, report);
    checker.CheckLayout(views);
    // An empty folder name means that none was given on the command line, and the resource list is
    // then not looked at.
    if (!resourceFolder.empty()) {
        CheckResourceFolder(resourceFolder, report);
    }
    return report.GetCount();
}
