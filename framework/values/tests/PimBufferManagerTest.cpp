/*
 * Follows a change through a value tree with two roots: the manager offers it to the handlers,
 * writes the bytes, lists the value as changed and marks the root. Delivery to the views and
 * sending as MIDI are separate steps that read that list and leave it in place until ClearChanged.
 * SetUp builds the same script before each test, so offsets and defaults are shared by them all.
 * The tests observe the list, the batches the views got, a handler's log or the recorded MIDI
 * messages.
 */
#include "ValueTreeFixture.h"

#include "framework/values/PimMidiOut.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The leaf takes nine bytes: tempo at 0-1, level at 2, title at 3-6, start at 7 and end at 8. Many
// expectations below rest on these offsets. The root addresses have 7 bits per byte, so 10 00 00
// 00 is 0x02000000 and 20 00 00 00 is 0x04000000.
const char* const kScript = R"(
<structType><type>common</type><name>$name</name><address>$address</address>
  <value><type>int2x7</type><name>tempo</name><range>20,300</range><default>120</default></value>
  <value><type>int1x7</type><name>level</name></value>
  <value><type>string</type><name>title</name><size>00 04</size><default>AB</default></value>
  <value><type>int1x7</type><name>start</name><default>10</default></value>
  <value><type>int1x7</type><name>end</name><default>20</default></value>
</structType>
<structType><type>root</type><name>$name</name><address>$address</address>
  <struct><type>common</type><name>common</name><address>00 00</address></struct>
</structType>
<struct><type>root</type><name>wq</name><address>10 00 00 00</address></struct>
<struct><type>root</type><name>other</name><address>20 00 00 00</address></struct>
)";

class CRecordingMidiOut : public IPimMidiOut {
public:
    void SendDt1(const CPimAddress& start, const std::vector<std::uint8_t>& data) override {
        // The bytes are copied, so a later change to the tree does not alter what was recorded.
        sent.emplace_back(start.Get(), data);
    }
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> sent;
};

// Records what it is offered, in order, and takes integer changes over when asked to.
class CRecordingHandler : public IPimBufferHandler {
public:
    explicit CRecordingHandler(std::vector<std::string>& log) : m_log(log) {}
    bool OnSetInteger(std::span<const CPimIntegerChange> changes) override {
        for (const auto& c : changes) {
            m_log.push_back("int " + c.value->GetName() + "=" + std::to_string(c.number));
        }
        // True takes the change over: the manager then neither writes nor lists it. False lets it
        // go ahead.
        return takeIntegers;
    }
    bool OnSetString(std::span<const CPimStringChange> changes) override {
        for (const auto& c : changes) {
            m_log.push_back("text " + c.value->GetName() + "=" + c.text);
        }
        return false;
    }
    bool OnChanged(std::span<CPimValue* const> changed) override {
        for (CPimValue* v : changed) {
            m_log.push_back("changed " + v->GetName());
        }
        return false;
    }
    bool OnValuesRead(std::span<CPimValue* const> values) override {
        m_log.push_back("read " + std::to_string(values.size()));
        return false;
    }
    bool OnRefreshed(std::span<CPimValue* const> values) override {
        for (CPimValue* v : values) {
            m_log.push_back("refreshed " + v->GetName());
        }
        return false;
    }
    bool takeIntegers = false;

private:
    // Owned by the test, so it has to exist as long as events can reach the handler.
    std::vector<std::string>& m_log;
};

class CChangeRoad : public CValueTreeFixture {
protected:
    void SetUp() override { ASSERT_TRUE(Build(kScript)) << errors.GetText(); }
    // Index 0 is "wq" and 1 is "other", in script order. The index is not checked, and the cast
    // relies on the entry being a root struct.
    CPimRootStruct& Root(std::size_t i) { return static_cast<CPimRootStruct&>(*buffers.GetRootStructs()[i]); }
};

TEST_F(CChangeRoad, EverySetIsListedAndReachesTheViewsInOneCall) {
    CPimValue& tempo = Value("wq.common.tempo");
    CPimValue& level = Value("wq.common.level");
    EXPECT_EQ(tempo.GetInteger(), 120);
    EXPECT_FALSE(Root(0).IsModified());
    buffers.SetValue(tempo, 130);
    buffers.SetValue(level, 5);
    buffers.SetValue(tempo, 140);
    // The list is a history and not a set: tempo was set twice and stands in it twice, around
    // level.
    EXPECT_EQ(buffers.GetChangedValues(), (CPimValueList{&tempo, &level, &tempo}));
    EXPECT_TRUE(Root(0).IsModified());
    EXPECT_FALSE(Root(1).IsModified());

    EXPECT_TRUE(buffers.UpdateViews());
    ASSERT_EQ(views.batches.size(), 1u);
    EXPECT_EQ(views.batches[0], (CPimValueList{&tempo, &level, &tempo}));

    // Without a clear the next update delivers the same changes again.
    EXPECT_TRUE(buffers.UpdateViews());
    EXPECT_EQ(views.batches[1], views.batches[0]);
    buffers.ClearChanged();
    EXPECT_TRUE(buffers.GetChangedValues().empty());
    buffers.UpdateViews();
    EXPECT_TRUE(views.batches[2].empty());
    EXPECT_EQ(tempo.GetInteger(), 140);
}

TEST_F(CChangeRoad, SettersWriteWithoutClampingAndTextsWithinTheValue) {
    CPimValue& tempo = Value("wq.common.tempo");
    buffers.SetValue(tempo, 16384 + 7); // beyond the two bytes: cut, still marked
    // Two 7-bit bytes hold 0 to 16383, so 16391 loses its top bit and leaves 7, which is even
    // below the value's own minimum of 20.
    EXPECT_EQ(tempo.GetInteger(), 7);
    CPimValue& title = Value("wq.common.title");
    EXPECT_EQ(title.GetString(), "AB  "); // default padded with the minimum character
    buffers.SetString(title, "WXYZ!");
    // The fifth character is dropped; written on, it would land in start, the byte right after
    // title.
    EXPECT_EQ(title.GetString(), "WXYZ");
    buffers.SetString(title, "Q");
    // A shorter text replaces just the characters it has and does not pad the rest.
    EXPECT_EQ(title.GetString(), "QXYZ");
    EXPECT_EQ(Value("wq.common.start").GetInteger(), 10); // the neighbour is untouched
    title.SetText(std::string("a\tb\xC3", 4));
    // The tab lies below the lowest character, 32, and becomes a blank; the byte C3 lies beyond
    // 127 and becomes 7F.
    EXPECT_EQ(title.GetString(), "a b\x7F");
    buffers.SetValueIndex(tempo, 5);
    // Without a number table the index counts from the minimum: 20 + 5 = 25.
    EXPECT_EQ(tempo.GetInteger(), 25);
    EXPECT_EQ(tempo.GetIndex(), 5);
    tempo.SetIntegerClamped(1000);
    EXPECT_EQ(tempo.GetInteger(), 300);
    // The four are tempo, title twice and tempo by index. SetText and SetIntegerClamped went
    // straight to the value and bypassed the manager.
    EXPECT_EQ(buffers.GetChangedValues().size(), 4u); // the direct write is not a change
}

TEST_F(CChangeRoad, HandlersSeeChangesInOrderAndMayTakeThemOver) {
    std::vector<std::string> log;
    auto handler = std::make_unique<CRecordingHandler>(log);
    // Ownership moves to the manager on the next line, so this reference is how the test still
    // reaches the handler's switch.
    CRecordingHandler& recording = *handler;
    buffers.GetHandlers().Add(std::move(handler));
    CPimValue& level = Value("wq.common.level");
    buffers.SetValue(level, 3);
    buffers.SetString(Value("wq.common.title"), "T");
    // For both kinds the offer comes before the change is reported as done, and a set is completed
    // before the next one starts.
    EXPECT_EQ(log, (std::vector<std::string>{"int level=3", "changed level", "text title=T", "changed title"}));

    log.clear();
    recording.takeIntegers = true;
    buffers.ClearChanged();
    Root(0).SetModified(false);
    buffers.SetValue(level, 99);
    // Once taken over, the old number stays, nothing is listed, the root is not marked and no
    // "changed" event follows.
    EXPECT_EQ(level.GetInteger(), 3);
    EXPECT_TRUE(buffers.GetChangedValues().empty());
    EXPECT_FALSE(Root(0).IsModified());
    EXPECT_EQ(log, (std::vector<std::string>{"int level=99"}));
}

TEST_F(CChangeRoad, ProcessingSendsChangedValuesUnlessExcluded) {
    CRecordingMidiOut out;
    Root(0).SetMidiOut(&out);
    CPimValue& tempo = Value("wq.common.tempo");
    CPimValue& level = Value("wq.common.level");
    buffers.SetValue(tempo, 200);
    buffers.SetValue(level, 1);
    buffers.SetValue(tempo, 201);
    buffers.SetValue(Value("other.common.level"), 2); // no output: nothing sent
    buffers.ExcludeFromSending(&level);
    EXPECT_TRUE(buffers.ProcessChanges());
    // Four sets are listed, but level is excluded and "other" has no output, which leaves the two
    // entries for tempo.
    ASSERT_EQ(out.sent.size(), 2u);
    EXPECT_EQ(out.sent[0].first, 0x02000000);
    // 201 is 1 * 128 + 73, and 73 is 0x49.
    EXPECT_EQ(out.sent[0].second, (std::vector<std::uint8_t>{0x01, 0x49})); // 201 twice: bytes as they are now
    EXPECT_EQ(out.sent[1].second, (std::vector<std::uint8_t>{0x01, 0x49}));
    buffers.ClearChanged(); // also forgets the exclusion
    buffers.SetValue(level, 1);
    buffers.ProcessChanges();
    // Level already held 1, yet it is sent again: a set counts as a change even when the number
    // stays the same.
    ASSERT_EQ(out.sent.size(), 3u);
    EXPECT_EQ(out.sent[2].first, 0x02000002);
}

TEST_F(CChangeRoad, ReceivedDataTouchesOnlyTheOverlappedValues) {
    std::vector<std::string> log;
    buffers.GetHandlers().Add(std::make_unique<CRecordingHandler>(log));
    // The last byte of title (offset 6) and the first... start is at 7.
    EXPECT_TRUE(Root(0).StoreReceivedData({0x10, 0x00, 0x00, 0x06}, {'z', 33}));
    // The two received bytes straddle a border: 'z' replaces the last character of title and 33
    // goes to start.
    EXPECT_EQ(Value("wq.common.title").GetString(), "AB z");
    EXPECT_EQ(Value("wq.common.start").GetInteger(), 33);
    // Received data is reported as refreshed and isn't offered as a set first, though the values
    // still end up in the changed list.
    EXPECT_EQ(log, (std::vector<std::string>{"refreshed title", "refreshed start"}));
    EXPECT_EQ(buffers.GetChangedValues().size(), 2u);
    EXPECT_TRUE(Root(0).IsModified());

    // Outside every struct: nothing stored, nothing refreshed.
    log.clear();
    // This address is offset 128, far behind the nine bytes of the leaf. The one on the next line
    // is the last address before the root.
    EXPECT_FALSE(Root(0).StoreReceivedData({0x10, 0x00, 0x01, 0x00}, {1, 2}));
    EXPECT_FALSE(Root(0).StoreReceivedData({0x0F, 0x7F, 0x7F, 0x7F}, {1}));
    EXPECT_TRUE(log.empty());
    // Data that starts before the root and reaches into it stores only its tail.
    EXPECT_TRUE(Root(0).StoreReceivedData({0x0F, 0x7F, 0x7F, 0x7F}, {9, 0x00, 0x05}));
    // The 9 falls on the address before the root and is skipped; 00 05 lands on tempo. The result,
    // 5, is below tempo's minimum, so received numbers are not clamped.
    EXPECT_EQ(Value("wq.common.tempo").GetInteger(), 5);
}

TEST_F(CChangeRoad, ReplacesLeafBytesOnlyWhenTheSizeMatches) {
    CPimStruct* common = nullptr;
    ASSERT_TRUE(buffers.FindStruct("wq.common", common));
    // A copy, because the comparison after the refused call needs the bytes as they were.
    const CPimBytes before = *common->GetData();
    EXPECT_FALSE(buffers.ReplaceData(*common, CPimBytes(before.size() + 1, 1)));
    EXPECT_EQ(*common->GetData(), before);
    EXPECT_TRUE(buffers.GetChangedValues().empty());
    // In layout order: 01 00 is tempo 128, 9 is level, four letters are title, then start and end.
    CPimBytes bytes = {0x01, 0x00, 9, 'a', 'b', 'c', 'd', 4, 5};
    ASSERT_EQ(bytes.size(), before.size());
    EXPECT_TRUE(buffers.ReplaceData(*common, bytes));
    EXPECT_EQ(Value("wq.common.tempo").GetInteger(), 128);
    EXPECT_EQ(Value("wq.common.title").GetString(), "abcd");
    EXPECT_EQ(buffers.GetChangedValues().size(), 5u);
    CPimStruct* root = nullptr;
    ASSERT_TRUE(buffers.FindStruct("wq", root));
    // A root has child structs and no bytes of its own to replace, so it is refused even with
    // empty data.
    EXPECT_FALSE(buffers.ReplaceData(*root, {}));
}

TEST_F(CChangeRoad, DataRoundTripsThroughStreams) {
    buffers.SetValue(Value("wq.common.level"), 77);
    std::stringstream stream;
    ASSERT_TRUE(Root(0).WriteData(stream));
    EXPECT_EQ(stream.str().size(), 9u);
    // Changed after writing, so that 77 can only come back from the stream.
    buffers.SetValue(Value("wq.common.level"), 1);
    buffers.ClearChanged();
    std::vector<std::string> log;
    buffers.GetHandlers().Add(std::make_unique<CRecordingHandler>(log));
    ASSERT_TRUE(Root(0).ReadData(stream));
    EXPECT_EQ(Value("wq.common.level").GetInteger(), 77);
    // Reading reports all five values in one event and raises no "changed" events.
    EXPECT_EQ(log, (std::vector<std::string>{"read 5"}));
    std::istringstream shortStream(std::string(3, '\0'));
    // Three bytes can't fill the nine the root needs.
    EXPECT_FALSE(buffers.ReadStruct(Root(1), shortStream));
}

TEST_F(CChangeRoad, ResetsValuesToTheirDefaults) {
    buffers.SetValue(Value("wq.common.tempo"), 33);
    buffers.SetString(Value("wq.common.title"), "ZZZZ");
    buffers.ClearChanged();
    CPimStruct* root = nullptr;
    ASSERT_TRUE(buffers.FindStruct("wq", root));
    buffers.ResetStructToDefaults(*root);
    EXPECT_EQ(Value("wq.common.tempo").GetInteger(), 120);
    EXPECT_EQ(Value("wq.common.title").GetString(), "AB  ");
    // All five values are listed, including level, start and end, which already held their
    // defaults.
    EXPECT_EQ(buffers.GetChangedValues().size(), 5u);
    buffers.SetValue(Value("wq.common.level"), 3);
    buffers.ResetToDefault(Value("wq.common.level"));
    // Level names no default in the script; an int1x7 value then starts at 64.
    EXPECT_EQ(Value("wq.common.level").GetInteger(), 64);
}

TEST_F(CChangeRoad, FadeRangeClipperKeepsPairsInOrder) {
    CPimValue& start = Value("wq.common.start");
    CPimValue& end = Value("wq.common.end");
    auto clipper = std::make_unique<CPimFadeRangeClipper>();
    clipper->AddPair(&start, &end);
    buffers.GetHandlers().Add(std::move(clipper));
    buffers.SetValue(start, 30);
    // The value just set wins and its partner gives way: start at 30 pulls end up from 20, and
    // later end at 5 pulls start down.
    EXPECT_EQ(end.GetInteger(), 30);
    // The correction is listed too, after its cause, so views and MIDI output learn of it.
    EXPECT_EQ(buffers.GetChangedValues(), (CPimValueList{&start, &end}));
    buffers.SetValue(end, 5);
    EXPECT_EQ(start.GetInteger(), 5);
    buffers.ClearChanged();
    buffers.SetValue(Value("wq.common.level"), 100); // in no pair
    EXPECT_EQ(start.GetInteger(), 5);
    EXPECT_EQ(end.GetInteger(), 5);
    EXPECT_EQ(buffers.GetChangedValues().size(), 1u);
}

TEST_F(CChangeRoad, StructsSendTheirBytesThroughTheRootsOutput) {
    CPimStruct* common = nullptr;
    ASSERT_TRUE(buffers.FindStruct("other.common", common));
    // A leaf has no output of its own; it uses that of its root and fails when there is none.
    EXPECT_FALSE(common->SendDt1()); // no output yet
    EXPECT_TRUE(Root(1).SendDt1());  // a root answers true whatever its children do
    CRecordingMidiOut out;
    Root(1).SetMidiOut(&out);
    EXPECT_TRUE(Root(1).SendDt1());
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.sent[0].first, 0x04000000);
    EXPECT_EQ(out.sent[0].second, *common->GetData());

    // A copy of a root keeps its output and modified flag, and owns its own bytes.
    Root(1).SetModified(true);
    std::unique_ptr<CPimStruct> copy = Root(1).Clone();
    // The copy is attached without a parent, as a tree of its own, before names are looked up in
    // it.
    ASSERT_TRUE(copy->Attach(nullptr));
    auto& copiedRoot = static_cast<CPimRootStruct&>(*copy);
    EXPECT_EQ(copiedRoot.GetMidiOut(), &out);
    EXPECT_TRUE(copiedRoot.IsModified());
    CPimValue* copiedLevel = nullptr;
    ASSERT_TRUE(copy->FindValue("other.common.level", copiedLevel));
    copiedLevel->SetInteger(1);
    EXPECT_EQ(Value("other.common.level").GetInteger(), 64);
}

class CLevelAccessor : public CPimBufferAccessor {
public:
    // Runs on each attach. A name that finds nothing gives null, so a member does not keep a
    // pointer from an earlier binding.
    void Bind() override {
        level = Find("wq.common.level");
        missing = Find("wq.common.missing");
        relative = Find("common.tempo");
    }
    CPimValue* level = nullptr;
    CPimValue* missing = nullptr;
    CPimValue* relative = nullptr;
};

TEST_F(CChangeRoad, AccessorsBindValuesOnce) {
    CLevelAccessor accessor;
    accessor.Attach(&buffers);
    EXPECT_EQ(accessor.level, &Value("wq.common.level"));
    EXPECT_EQ(accessor.missing, nullptr);
    // Names start at a root, so one that begins at the leaf finds nothing.
    EXPECT_EQ(accessor.relative, nullptr);
    // Through a root struct, names are looked up below that root: the root's own name first.
    accessor.AttachRoot(&Root(0));
    EXPECT_EQ(accessor.level, &Value("wq.common.level"));
    accessor.AttachRoot(&Root(1));
    // The name starts with "wq" but the search is now confined to "other", and the old pointer is
    // replaced by null.
    EXPECT_EQ(accessor.level, nullptr);
}

TEST_F(CChangeRoad, LooksUpByFullName) {
    CPimValue* value = nullptr;
    CPimStruct* found = nullptr;
    EXPECT_TRUE(buffers.FindStruct("wq.common", found));
    EXPECT_EQ(found->GetKind(), CPimStruct::kLeaf);
    // The name belongs to a struct. A trailing dot or a missing one between the parts is refused
    // too.
    EXPECT_FALSE(buffers.FindValue("wq.common", value));
    EXPECT_FALSE(buffers.FindValue("wq.common.", value));
    EXPECT_FALSE(buffers.FindValue("wq.commontempo", value));
    EXPECT_FALSE(buffers.FindStruct("wq.", found));
    EXPECT_NE(buffers.FindRootStruct("other"), nullptr);
    EXPECT_EQ(buffers.FindRootStruct("nothing"), nullptr);
    EXPECT_TRUE(Root(0).IsAncestorOf(Value("wq.common.tempo")));
    EXPECT_FALSE(Root(1).IsAncestorOf(Value("wq.common.tempo")));
    EXPECT_EQ(Root(0).CountLeaves(), 1);
}

} // namespace
