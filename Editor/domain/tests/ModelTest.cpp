/*
 * Drives one model through selecting, editing, clearing, kit note changes, write checks and wave
 * loading. The outcome is read from three places: the buffer values behind Number and V, the
 * events collected in heard, and the message boxes recorded in box. A test sets its buffer values
 * and box answers first, makes the call, then looks at the working pattern, arrangement or kit.
 * Edits go through modifier scopes whose end commits them, so the braces around a scope are part
 * of the test. Listeners are locals and have to be removed from the model before they go out of
 * scope.
 */
#include "Editor/domain/song/ArrangeEditor.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "Editor/domain/presets/SynthesisWaveTable.h"
#include "audio/BufferedWaveSamples.h"
#include "foundation/gt/RunAside.h"
#include "platform/fakes/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

using Platform::EMessageAnswer;
using Platform::EMessageButtons;
using A = CBufferAccessor;
using CHeard = CRecordingModelListener::CHeard;

class ModelTest : public CModelFixture {
protected:
    // The song counts as loaded once it has a name; its lists are the empty song's.
    void PretendSongLoaded() { model.GetSong().info.SetName("Song1"); }

    std::vector<CHeard> heard;
};

TEST_F(ModelTest, ASongPatternPastTheEndSelectsTheLastAndTheEventCarriesTheRequest)
{
    // Without a name the song counts as absent, and selecting in bank 1 would clear the working
    // pattern instead of picking one.
    PretendSongLoaded();
    CRecordingModelListener listener("editor", heard);
    model.AddListener(&listener);
    ASSERT_TRUE(model.SelectPattern(1, 150, true, true));
    EXPECT_EQ(Number(&A::GetPatternCurrentNumber), 99);
    EXPECT_EQ(Number(&A::GetPatternCurrentBank), 1);
    // The event still says 150 although the song bank ends at 99. A listener that needs the
    // pattern really chosen has to read the current number value.
    EXPECT_EQ(heard, (std::vector<CHeard>{{"editor", CModelEvent::kPattern, 1, 150}}));
    EXPECT_FALSE(model.GetWorkingPattern().modified);
    EXPECT_EQ(V(&A::GetPatternName)->GetString().size(), 8u);
    model.RemoveListener(&listener);
}

// The current number value is overwritten before SelectPattern gets to ask, so a refusal has to
// restore that value as well as keep the notes.
TEST_F(ModelTest, KeepingTheEditsWritesThePreviousChoiceBack)
{
    ASSERT_TRUE(model.SelectPattern(0, 5, true, true));
    const std::string name = model.GetWorkingPattern().name;
    {
        // Edit() marks the pattern changed and the scope's end commits it. Without that there
        // would be nothing to discard and no question below.
        CModel::CPatternModifier scope(model);
        scope.Edit()->notes.push_back({0, 24, 36, 100});
    }
    const auto notes = model.GetWorkingPattern().notes;
    // The value listener has already written the user's new choice.
    SetBufferValue(V(&A::GetPatternCurrentNumber), 7, &buffers);
    box.answers = {EMessageAnswer::Cancel};
    EXPECT_FALSE(model.SelectPattern(0, 7, true, true));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "OK to discard the data being edited?");
    EXPECT_EQ(box.shown[0].buttons, EMessageButtons::OkCancel);
    // The value was 7 just before the call; the refusal writes 5, the number of the pattern still
    // being edited, back over it.
    EXPECT_EQ(Number(&A::GetPatternCurrentNumber), 5);
    EXPECT_EQ(model.GetWorkingPattern().name, name);
    EXPECT_EQ(model.GetWorkingPattern().notes, notes);
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 1);

    box.answers = {EMessageAnswer::Yes};
    EXPECT_TRUE(model.SelectPattern(0, 7, true, false)) << "Yes/No: Yes discards";
    EXPECT_EQ(box.shown.back().buttons, EMessageButtons::YesNo);
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 0);
    EXPECT_EQ(model.GetWorkingPattern().name, model.GetPreset().patterns[7].name);
}

TEST_F(ModelTest, AStoredAnswerDecidesWithoutAsking)
{
    ASSERT_TRUE(model.SelectArrange(0, 2, false, true, false));
    struct Case {
        int answer;
        bool selected;
    };
    // A stored 3 refuses and a stored 2 agrees. The agreeing case comes last because the name
    // check after the loop expects arrangement 4 to be loaded.
    for (const Case c : {Case{3, false}, Case{2, true}}) {
        SetBufferValue(V(&A::GetArrangeIsEdit), 1, &buffers);
        {
            // The scope turns the no-ask flag on and fills the answer slot. SelectArrange then
            // takes its answer from the slot, although the edit value is set and would otherwise
            // lead to a question.
            CModel::CDisableConfirmScope scope(model.NoAskFlag(), true, model.StoredAnswerSlot(), c.answer);
            EXPECT_EQ(model.SelectArrange(0, 4, true, true, false), c.selected) << c.answer;
        }
        // -1 means that no answer is stored. If the scope left its answer behind, a later
        // selection could be decided by it.
        EXPECT_EQ(model.StoredAnswerSlot(), -1);
        EXPECT_FALSE(model.NoAskFlag());
    }
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(model.GetWorkingArrange().name, model.GetPreset().arranges[4].name);
}

// Asks for kit 3 of the song bank while the song has no name. The model falls back to kit 0 of the
// preset bank, but the working copy is not identical to it: notes 27, 35, 40 and 75 lose their
// tones.
TEST_F(ModelTest, ASongKitWithoutSongSelectsPresetKitZeroWithoutItsSilencedNotes)
{
    CRecordingModelListener listener("editor", heard);
    model.AddListener(&listener);
    ASSERT_TRUE(model.SelectDrumKit(1, 3, false, false, true));
    const CDrumKit& preset = model.GetPreset().drumKits[0];
    const CDrumKit& working = model.GetWorkingDrumKit();
    EXPECT_EQ(working.name, preset.name);
    EXPECT_EQ(Number(&A::GetDrumKitCurrentBank), 0);
    EXPECT_EQ(Number(&A::GetDrumKitCurrentNumber), 0);
    // The event carries the kit that was selected, not the request for bank 1 and kit 3. An
    // out-of-range pattern selection reports the request instead.
    EXPECT_EQ(heard, (std::vector<CHeard>{{"editor", CModelEvent::kDrumKit, 0, 0}}));
    int silenced = 0;
    for (int note : {27, 35, 40, 75}) {
        const CDrumKit::CNote* own = preset.FindNote(note);
        const CDrumKit::CNote* copy = working.FindNote(note);
        if (!own)
            continue;
        ASSERT_NE(copy, nullptr) << note;
        EXPECT_EQ(copy->tone, 255) << note;
        EXPECT_EQ(copy->toneGroup, 255) << note;
        // Counts the notes that had a tone to lose. Had the preset's tones been 255 already, the
        // checks above would pass without any silencing.
        silenced += own->tone != 255;
    }
    EXPECT_GT(silenced, 0) << "the preset kit keeps the tones of those notes";
    EXPECT_EQ(working.songTones, &model.GetSong().tones);
    // A note points back to its kit. After the copy from the preset this pointer has to name the
    // working kit, or the note would still lead to the preset.
    EXPECT_EQ(working.notes.front().kit, &working);
    model.RemoveListener(&listener);
}

TEST_F(ModelTest, ASelectionFromItsOwnListenerIsRefused)
{
    CRecordingModelListener listener("editor", heard);
    // -1 tells a listener that was not called from a selection that was refused, which stores 0.
    int inner = -1;
    // Runs while the selection of pattern 3 is still sending its event. If the inner selection
    // went through, its own event would call this lambda again, and pattern 9 would replace 3.
    listener.onEvent = [&](const CModelEvent& event) {
        if (event.code == CModelEvent::kPattern)
            inner = model.SelectPattern(0, 9, false, true);
    };
    model.AddListener(&listener);
    ASSERT_TRUE(model.SelectPattern(0, 3, false, true));
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(Number(&A::GetPatternCurrentNumber), 3);
    model.RemoveListener(&listener);
}

TEST_F(ModelTest, ScopesRecordAChangeUnlessModifiersAreSuppressed)
{
    // One row per kind of working data. edit makes a change in a modifier scope that ends before
    // it returns, isEdit names the buffer value to read, and modified reads the flag in the data
    // itself; the two records are separate, so both are checked.
    struct Case {
        const char* kind;
        std::function<void(int)> edit;
        CPimValue* (A::*isEdit)() const;
        std::function<bool()> modified;
    };
    const Case cases[] = {
        {"pattern", [&](int n) { CModel::CPatternModifier s(model); s.Edit()->length = n; }, &A::GetPatternIsEdit,
         [&] { return model.GetWorkingPattern().modified; }},
        {"arrange", [&](int n) { CModel::CArrangeModifier s(model); s.Edit()->name = std::to_string(n); },
         &A::GetArrangeIsEdit, [&] { return model.GetWorkingArrange().modified; }},
        {"kit", [&](int n) { CModel::CDrumKitModifier s(model); s.Edit()->name = std::to_string(n); },
         &A::GetDrumKitIsEdit, [&] { return model.GetWorkingDrumKit().modified; }},
    };
    for (const Case& c : cases) {
        {
            // Has to cover the whole life of the modifier opened inside edit, because the
            // modifier's end is where the change would be committed.
            U::CFlagScope suppress(model.SuppressModifiersFlag());
            const std::size_t batches = views.batches.size();
            c.edit(2);
            EXPECT_EQ(Number(c.isEdit), 0) << c.kind;
            EXPECT_FALSE(c.modified()) << c.kind;
            EXPECT_EQ(views.batches.size(), batches) << c.kind << ": nothing committed";
        }
        // Counted again after the suppressed edit, so the one batch expected below belongs to
        // edit(3) alone.
        const std::size_t batches = views.batches.size();
        c.edit(3);
        EXPECT_EQ(Number(c.isEdit), 1) << c.kind;
        EXPECT_TRUE(c.modified()) << c.kind;
        EXPECT_EQ(views.batches.size(), batches + 1) << c.kind << ": committed";
    }
    // A scope nobody marked changed does nothing.
    SetBufferValue(V(&A::GetPatternIsEdit), 0, &buffers, false, true);
    { CModel::CPatternModifier untouched(model); }
    // The modifier was opened and closed without Edit() or SetChanged, so the value just set to 0
    // stays 0.
    EXPECT_EQ(Number(&A::GetPatternIsEdit), 0);
    { CModel::CSongModifier song(model); song.SetChanged(true); }
    // One changed song scope sets the update values of patterns, arrangements and kits together.
    EXPECT_EQ(Number(&A::GetPatternUpdate), 1);
    EXPECT_EQ(Number(&A::GetArrangeUpdate), 1);
    EXPECT_EQ(Number(&A::GetDrumKitUpdate), 1);
}

TEST_F(ModelTest, ListenersHearInOrderAndMayLeaveWhileEventsGoOut)
{
    CRecordingModelListener a("a", heard), b("b", heard), c("c", heard), d("d", heard), e("e", heard);
    for (auto* listener : {&a, &b, &c, &d})
        model.AddListener(listener);
    // Changes the listener list from inside the notification: b removes itself, removes c whose
    // turn is still to come, and adds e.
    b.onEvent = [&](const CModelEvent& event) {
        if (event.code != CModelEvent::kPattern)
            return;
        model.RemoveListener(&b);
        model.RemoveListener(&c);
        model.AddListener(&e);
    };
    model.NotifyListeners(CModelEvent::kPattern, 1, 2);
    // c has left before its turn and must not be called, d must not be skipped because two entries
    // before it went, and e joins too late for this event. 3 is the code of kPattern, 4 below that
    // of kArrange.
    EXPECT_EQ(heard, (std::vector<CHeard>{{"a", 3, 1, 2}, {"b", 3, 1, 2}, {"d", 3, 1, 2}}));
    heard.clear();
    EXPECT_TRUE(model.NotifyListeners(CModelEvent::kArrange, -1, -1));
    EXPECT_EQ(heard, (std::vector<CHeard>{{"a", 4, -1, -1}, {"d", 4, -1, -1}, {"e", 4, -1, -1}}));
    for (auto* listener : {&a, &d, &e})
        model.RemoveListener(listener);
    EXPECT_FALSE(model.NotifyListeners(CModelEvent::kArrange, -1, -1)) << "no listener answers";
}

TEST_F(ModelTest, AScopeEndHandsThePreviewACopyThatLaterEditsLeaveAlone)
{
    ASSERT_TRUE(model.SelectDrumKit(0, 0, false, false, false));
    ASSERT_TRUE(model.SelectPattern(0, 0, false, true));
    {
        CModel::CPatternModifier scope(model);
        CPattern* pattern = scope.Edit();
        pattern->notes = {{0, 24, 36, 127}, {96, 24, 38, 127}};
        pattern->length = 1;
    }
    // Edited outside a scope: the preview must not see it.
    model.GetWorkingPattern().notes.push_back({200, 24, 36, 127});
    // The note added at tick 200 is in the working pattern but not here. If the preview shared the
    // notes instead of keeping what it got at the scope's end, it could report a third tick.
    EXPECT_EQ(PatternPreviewTicks(), (std::vector<std::int32_t>{0, 96}));
}

TEST_F(ModelTest, ClearingTheArrangementLeavesOneMeasureOfTheMetronome)
{
    ASSERT_TRUE(model.SelectArrange(0, 1, false, true, false));
    const std::string name = model.GetWorkingArrange().name;
    CRecordingModelListener listener("editor", heard);
    model.AddListener(&listener);
    ASSERT_TRUE(model.ClearArrange(false));
    const CArrange& arrange = model.GetWorkingArrange();
    ASSERT_EQ(arrange.steps.size(), 1u);
    EXPECT_EQ(arrange.steps[0].pattern, 313);
    EXPECT_EQ(arrange.steps[0].bank, 0);
    // Tempos are kept in tenths of a beat per minute: 1200 is 120.0.
    EXPECT_EQ(arrange.steps[0].tempo, 1200);
    EXPECT_EQ(arrange.steps[0].measureCount, 1);
    EXPECT_EQ(arrange.name, name);
    EXPECT_EQ(Number(&A::GetArrangeIsEdit), 1);
    // Two events in this order: the cleared one, then the ordinary arrangement event. Both carry
    // -1 for bank and number.
    EXPECT_EQ(heard, (std::vector<CHeard>{{"editor", CModelEvent::kArrangeCleared, -1, -1},
                                          {"editor", CModelEvent::kArrange, -1, -1}}));
    model.RemoveListener(&listener);

    box.answers = {EMessageAnswer::Cancel};
    EXPECT_FALSE(model.ClearPattern(true));
    EXPECT_EQ(box.shown.back().text, Message(16));
}

// The pattern editor takes the length, beat and name values back into the
// working pattern whenever it refreshes: every way of clearing must leave them
// showing the cleared pattern, or the old length and beat come back.
TEST_F(ModelTest, EveryClearLeavesOneMeasureOfFourFourAndTheValuesShowIt)
{
    // A code is the numerator less one plus eight times the denominator's power of two: 3/4 gives
    // 2 + 8 * 2 = 18.
    constexpr int kThreeFour = 18;
    struct Case {
        const char* how;
        std::function<bool()> clear;
        int isEdit;
    };
    // The second row works because no step here gives the song a name, so choosing bank 1 clears.
    // The third wraps a call whose result is not used and reports true itself.
    const Case cases[] = {
        {"CLEAR", [&] { return model.ClearPattern(false); }, 1},
        {"the song bank without a song", [&] { return model.SelectPattern(1, 0, true, true); }, 1},
        {"a reset that clears", [&] {
             model.ResetSelections(2, true, false, true, false);
             return true;
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(model.SelectPattern(0, 0, false, true));
        // A pattern that was empty already would let the check for cleared notes pass for nothing.
        ASSERT_FALSE(model.GetWorkingPattern().notes.empty());
        const std::string name = model.GetWorkingPattern().name;
        // As the pattern editor takes a typed length and beat.
        SetBufferValue(V(&A::GetPatternLength), 999, &buffers);
        SetBufferValue(V(&A::GetPatternTimeSig), kThreeFour, &buffers);
        {
            // The values and the pattern both get 999 measures and 3/4, so a clear that resets one
            // side and forgets the other is caught.
            CModel::CPatternModifier scope(model);
            scope.Edit()->length = 999;
            scope.Edit()->timeSignature = kThreeFour;
        }
        CRecordingModelListener listener("editor", heard);
        model.AddListener(&listener);
        // The passes share heard, which still holds the events of the one before.
        heard.clear();
        ASSERT_TRUE(c.clear());
        model.RemoveListener(&listener);
        // The reset also names the arrangement it kept.
        std::erase_if(heard, [](const CHeard& h) { return h.code == CModelEvent::kArrange; });

        const CPattern& pattern = model.GetWorkingPattern();
        EXPECT_TRUE(pattern.notes.empty());
        EXPECT_EQ(pattern.length, 1);
        EXPECT_EQ(pattern.timeSignature, CPattern::DefaultTimeSignature);
        EXPECT_EQ(pattern.name, name);
        EXPECT_EQ(Number(&A::GetPatternLength), 1);
        EXPECT_EQ(Number(&A::GetPatternTimeSig), CPattern::DefaultTimeSignature);
        EXPECT_EQ(V(&A::GetPatternName)->GetString(), PadBufferString(name, 8));
        EXPECT_EQ(Number(&A::GetPatternIsEdit), c.isEdit);
        EXPECT_EQ(heard, (std::vector<CHeard>{{"editor", CModelEvent::kPatternCleared, -1, -1},
                                              {"editor", CModelEvent::kPattern, -1, -1}}));
    }
}

// An arrangement's steps name their patterns by bank and number; they must
// land in the model's own preset and song.
TEST_F(ModelTest, ArrangementStepsFindTheModelsPatterns)
{
    // GetStepPattern is given just a step, so the patterns have to come from the current
    // collection. This makes sure that collection is the model's before addresses are compared.
    ASSERT_NE(AZTCollectionRef::GetCurrent(), nullptr);
    ASSERT_EQ(AZTCollectionRef::GetCurrent()->GetSong(), &model.GetSong());
    // Bank 0 is the preset and bank 1 the song. For both, the rows take the last valid number and
    // the first one past it, which has to give null.
    struct {
        int bank;
        int pattern;
        const CPattern* expected;
    } const cases[] = {
        {0, 0, &model.GetPreset().patterns[0]},
        {0, 313, &model.GetPreset().patterns[313]},
        {0, CPreset::PatternCount - 1, &model.GetPreset().patterns[CPreset::PatternCount - 1]},
        {0, CPreset::PatternCount, nullptr},
        {1, 42, &model.GetSong().patterns[42]},
        {1, CSong::PatternCount - 1, &model.GetSong().patterns[CSong::PatternCount - 1]},
        {1, CSong::PatternCount, nullptr},
    };
    for (const auto& c : cases) {
        CArrange::CMap step;
        step.bank = static_cast<std::uint8_t>(c.bank);
        step.pattern = static_cast<std::uint16_t>(c.pattern);
        EXPECT_EQ(CArrange::GetStepPattern(step), c.expected) << c.bank << "/" << c.pattern;
    }
}

// A wave in the process-wide cache while the test runs.
class CCachedWave {
public:
    CCachedWave(std::string name, int frames) : m_name(std::move(name))
    {
        // The vector is shared because the samples have to outlive this constructor: the cache is
        // handed the raw pointer and its owner together. A constant 0.25 keeps the wave from being
        // silent.
        auto samples = std::make_shared<std::vector<double>>(static_cast<std::size_t>(frames), 0.25);
        CBufferedWaveSamples::GetInstance().AddNew()->Assign(
            samples->data(), static_cast<std::uint32_t>(frames),
            SL::CSampleAttribute(SL::CBitDepth::FLOAT64, 44100.0, 1, frames, 1), m_name, samples);
    }
    // Removal goes by name, so two waves alive at once need different names.
    ~CCachedWave() { CBufferedWaveSamples::GetInstance().Remove(m_name); }

private:
    std::string m_name;
};

TEST_F(ModelTest, KitNoteOperationsReportWhatFails)
{
    // This value is an input: ClearKitNoteTone takes no argument and works on the note chosen
    // here.
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, &buffers);
    model.ClearKitNoteTone();
    EXPECT_EQ(TakeShown(), Message(18)) << "the working kit has no notes yet";

    ASSERT_TRUE(model.SelectDrumKit(0, 0, false, false, false));
    ASSERT_NE(model.GetWorkingDrumKit().FindNote(36)->tone, 255);
    model.ClearKitNoteTone();
    EXPECT_EQ(TakeShown(), "");
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(36)->tone, 255);
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 1);

    // Song tone 0 plays a wave longer than a kit may hold.
    const CCachedWave big("songWave.test", static_cast<int>(CDrumKit::MaxToneFrames) + 1);
    model.GetSong().tones[0].waveName = "songWave.test";
    // A copy of the working kit in which note 36 plays song tone 0, written as tone group 1 and
    // tone 0. The wave is found through that tone's waveName, so renaming it later changes what
    // the same source plays.
    CDrumKit source = model.GetWorkingDrumKit();
    source.FindNote(36)->toneGroup = 1;
    source.FindNote(36)->tone = 0;
    const auto before = model.GetWorkingDrumKit().notes;
    model.ToneCopy(&source);
    EXPECT_EQ(TakeShown(), Message(21));
    EXPECT_EQ(model.GetWorkingDrumKit().notes.size(), before.size());
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(36)->toneGroup, 255);

    const CCachedWave small("songWave.small", 1000);
    model.GetSong().tones[0].waveName = "songWave.small";
    model.ToneCopy(&source);
    EXPECT_EQ(TakeShown(), "");
    EXPECT_EQ(model.GetWorkingDrumKit().FindNote(36)->toneGroup, 1);

    EXPECT_EQ(model.GetKitNotePan(36), model.GetWorkingDrumKit().FindNote(36)->pan);
    // Pans end at 127, so 200 is stored as 127 and the next call writes the value already there.
    EXPECT_TRUE(model.SetKitNotePan(200, true));
    EXPECT_EQ(model.GetKitNotePan(36), 127);
    EXPECT_FALSE(model.SetKitNotePan(127, true)) << "unchanged";
}

TEST_F(ModelTest, OnlyAChangedKitNotePanMarksTheKitEdited)
{
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, &buffers);
    // No kit is selected yet, so note 36 has no record. A true result says that the given pan
    // differs from the current one, not that it was stored.
    EXPECT_TRUE(model.SetKitNotePan(64, true)) << "a note without a record has no pan: any pan is a change";
    EXPECT_EQ(model.GetKitNotePan(36), -1);
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 0) << "but nothing was stored";
    EXPECT_FALSE(model.IsEdited());
    ASSERT_TRUE(model.SelectDrumKit(0, 0, false, false, false));
    ASSERT_EQ(Number(&A::GetDrumKitIsEdit), 0);
    const int own = model.GetKitNotePan(36);
    ASSERT_GE(own, 0);
    EXPECT_FALSE(model.SetKitNotePan(own, true));
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 0) << "the same pan written back is no edit";
    EXPECT_FALSE(model.IsEdited());
    // A neighbouring pan that stays in range: 64 gives 63, and 0 gives 1 because nothing lies
    // below it.
    const int other = own == 0 ? 1 : own - 1;
    EXPECT_TRUE(model.SetKitNotePan(other, true));
    EXPECT_EQ(model.GetKitNotePan(36), other);
    EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 1);
}

// LEVEL and CHOKE store into the current pad's record as PAN does: the value the
// record holds already is no edit, another one is, and a pad the kit has no record
// of stores nothing. A level outside 0..1 is taken to its end.
TEST_F(ModelTest, OnlyAChangedKitNoteLevelOrChokeMarksTheKitEdited)
{
    // Level and choke share one loop by passing as doubles: choke is 0.0 or 1.0, and -1.0 stands
    // for a missing record in both.
    struct Field {
        const char* what;
        std::function<double(int)> get;
        std::function<bool(double)> set;
    };
    const Field fields[] = {
        {"level", [&](int note) { return model.GetKitNoteLevel(note); },
         [&](double v) { return model.SetKitNoteLevel(v, true); }},
        {"choke", [&](int note) { return static_cast<double>(model.GetKitNoteChoke(note)); },
         [&](double v) { return model.SetKitNoteChoke(v != 0.0, true); }},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.what);
        ASSERT_TRUE(model.SelectDrumKit(0, 0, false, false, false));
        SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, &buffers);
        const double own = field.get(36);
        ASSERT_GE(own, 0.0);
        EXPECT_FALSE(field.set(own));
        EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 0) << "the same value written back is no edit";
        // Works for both fields: choke flips, a level such as 0.8 becomes 0.0, and 0.0 becomes
        // 1.0.
        const double other = own == 0.0 ? 1.0 : 0.0;
        EXPECT_TRUE(field.set(other));
        EXPECT_EQ(field.get(36), other);
        EXPECT_EQ(Number(&A::GetDrumKitIsEdit), 1);

        SetBufferValue(V(&A::GetDrumKitNoteNumber), 30, &buffers);
        ASSERT_EQ(model.GetWorkingDrumKit().FindNote(30), nullptr) << "a pad the built-in kit leaves unset";
        EXPECT_TRUE(field.set(own)) << "any value is a change for a note without a record";
        EXPECT_EQ(field.get(30), -1.0) << "but nothing was stored";
    }
    SetBufferValue(V(&A::GetDrumKitNoteNumber), 36, &buffers);
    // NaN compares false with both limits, so a plain clamp would let it through; it has to end as
    // 0.0.
    for (const auto& [given, kept] : {std::pair{2.0, 1.0}, std::pair{-0.5, 0.0}, std::pair{std::nan(""), 0.0}}) {
        model.SetKitNoteLevel(given, true);
        EXPECT_EQ(model.GetKitNoteLevel(36), kept) << given;
    }
}

TEST_F(ModelTest, WritingChecksAskAboutProtectionAndUnsavedEdits)
{
    EXPECT_FALSE(model.CheckCanWrite(true));
    EXPECT_EQ(TakeShown(), Message(26));
    PretendSongLoaded();
    model.GetSong().info.protect = true;
    // Answers are used in order: Cancel for the first check below, Ok for the second.
    box.answers = {EMessageAnswer::Cancel, EMessageAnswer::Ok};
    EXPECT_FALSE(model.CheckCanWrite(true));
    EXPECT_EQ(box.shown.back().text, Message(14));
    EXPECT_EQ(box.shown.back().buttons, EMessageButtons::OkCancel);
    EXPECT_TRUE(model.CheckCanWrite(true));
    const std::size_t asked = box.shown.size();
    EXPECT_TRUE(model.CheckCanWrite(false));
    EXPECT_EQ(box.shown.size(), asked) << "not asked without the flag";

    model.GetWorkingPattern().name.clear();
    EXPECT_FALSE(model.RequirePatternName(false));
    EXPECT_EQ(TakeShown(), Message(31));

    EXPECT_FALSE(model.HasSongList(true));
    EXPECT_EQ(TakeShown(), Message(27));
    model.GetSongInfos().push_back(model.GetSong().info);
    EXPECT_TRUE(model.HasSongList(true)) << "nothing edited: nothing to ask";
    SetBufferValue(V(&A::GetDrumKitIsEdit), 1, &buffers);
    box.answers = {EMessageAnswer::Cancel};
    EXPECT_FALSE(model.HasSongList(true));
    EXPECT_EQ(box.shown.back().text, Message(13));
    EXPECT_TRUE(model.HasSongList(false));
}

// The wave data read ahead (while the window opens) serves one load, and only a
// load of the same file: any other load reads its own file. Where no thread can
// be started the load does the reading, with the same outcome.
TEST_F(ModelTest, AWaveReadAheadServesOnlyTheNextLoadOfTheSameFile)
{
    const std::string missing = "/no/such/zt315wavE.dat";
    // The third row catches a read ahead used for the wrong file: good data was read, yet loading
    // the missing file has to fail. The fourth shows that a failed read ahead does not spoil
    // loading the good file.
    const struct {
        const std::string& readAhead;
        const std::string& loaded;
        bool loads;
    } cases[] = {
        {kWaveDataFile, kWaveDataFile, true},
        {missing, missing, false},
        {kWaveDataFile, missing, false},
        {missing, kWaveDataFile, true},
    };
    for (const bool refused : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.readAhead + " read ahead, " + c.loaded + " loaded" + (refused ? ", no threads" : ""));
            // Threads are refused just for the start of the reading and allowed again at once, so
            // the loads and other tests are not affected.
            GT::SetAsideThreadsRefused(refused);
            model.PrepareSynthesisWaves(c.readAhead);
            GT::SetAsideThreadsRefused(false);
            EXPECT_EQ(model.LoadSynthesisWaves(c.loaded), c.loads);
            // The entry is there even after a failed load, but it is silent; samples other than 0
            // appear exactly when the load worked.
            const auto kick =
                CBufferedWaveSamples::GetInstance().Find("presetWave." + std::string(SynthesisWaves::Rows[1].name));
            ASSERT_NE(kick, nullptr);
            EXPECT_EQ(std::any_of(kick->GetData(), kick->GetData() + SynthesisWaves::Rows[1].frames,
                                  [](double value) { return value != 0.0; }),
                      c.loads);
            EXPECT_FALSE(model.LoadSynthesisWaves(missing)) << "the read ahead served twice";
            // Puts the good waves back into the process-wide cache for the next pass and whatever
            // runs after it.
            ASSERT_TRUE(model.LoadSynthesisWaves(kWaveDataFile));
        }
    }
}

// The way out of the program waits for the reading ahead; a start after that wait
// takes what was read, even once the file is gone. Where the reading waits for the
// load (no thread), the wait does not start it.
TEST_F(ModelTest, WaitingForTheWaveReadAheadKeepsWhatItReadForTheLoad)
{
    Platform::CTempFolder folder{ZTE_BINARY_DIR, "wave-read-ahead"};
    const std::string copy = folder / "zt315wavE.dat";
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "no threads" : "read on a worker");
        // Copied in both passes: a pass ends by deleting the file, and copy_file fails if its
        // target already exists.
        std::filesystem::copy_file(kWaveDataFile, copy);
        GT::SetAsideThreadsRefused(refused);
        model.PrepareSynthesisWaves(copy);
        GT::SetAsideThreadsRefused(false);
        // Has to come before the removal, or a worker still at its reading could find the file
        // gone.
        model.FinishPreparingSynthesisWaves();
        std::filesystem::remove(copy);
        // With a worker the data is in memory by now and the load needs no file. Without one the
        // reading was left to the load, which finds nothing to open.
        EXPECT_EQ(model.LoadSynthesisWaves(copy), !refused);
    }
}

}  // namespace
