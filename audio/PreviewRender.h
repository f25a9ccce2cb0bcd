#pragma once

#include "audio/Player.h"
#include "audio/Preview.h"
#include "audio/PreviewSources.h"
#include "audio/Previewers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Plays a pattern or an arrangement once, as the previews play it, and hands
// out the 16-bit frames the player would send to the sound card: the same
// scheduler, previewers and synthesizer (a generator like the player's, with
// the same blocks, voice limit, master level and clipping), pulled as fast as
// the caller takes the frames instead of by a stream. Nothing of the player's
// previews is touched, and their listeners hear nothing of it.
//
// After the item's end no note starts; the frames go on while a voice still
// sounds, for at most kLongestTail frames. A voice still sounding then (a
// looped tone) is faded out over the last kTailFade frames. Silence at the
// end of the tail is left out: the frames end with the last sound, and never
// before the item's end.
class CPreviewRender final : private CPreview::IOutput {
public:
    static constexpr std::int32_t kSampleRate = CPreview::kSampleRate;
    static constexpr std::int32_t kChannels = 2;
    static constexpr std::int64_t kLongestTail = std::int64_t{15} * kSampleRate;
    static constexpr std::int64_t kTailFade = kSampleRate / 10;

    // Notes find their records in `kit`; the output is scaled by `masterLevel`,
    // as the player's volume scales the previews.
    CPreviewRender(std::shared_ptr<const IPreviewKit> kit, double masterLevel);
    CPreviewRender(const CPreviewRender&) = delete;
    CPreviewRender& operator=(const CPreviewRender&) = delete;
    ~CPreviewRender() override;

    // How the item plays besides its notes, as the editor's transport has it:
    // the metronome's clicks mixed in, measures of count-in before it, and a
    // loop range played `passes` times (pattern ticks start .. end, or the
    // arrangement's steps first .. last; none plays the whole item). A WAV
    // export asks only for the clicks. Set before the start.
    struct CTransport {
        bool click = false;
        double clickLevel = 0.8;
        std::int32_t countIn = 0;
        std::int32_t passes = 1;
        std::int32_t loopStart = 0;
        std::int32_t loopEnd = 0;
        std::int32_t loopFirst = 0;
        std::int32_t loopLast = -1;
    };
    void SetTransport(const CTransport& transport);

    // One pass of the pattern at the tempo (tenths of a beat per minute).
    void StartPattern(std::shared_ptr<const IPreviewPattern> pattern, std::int32_t tempo);
    // Every step once, from the first, at the steps' tempos.
    void StartArrange(std::shared_ptr<const IPreviewArrange> arrange);

    // The item's length in frames: its ticks at its tempos, to the frame the
    // beat after it would start on.
    std::int64_t GetItemFrames() const { return m_itemFrames; }
    static std::int64_t PatternFrames(const IPreviewPattern& pattern, std::int32_t tempo);
    static std::int64_t ArrangeFrames(const IPreviewArrange& arrange);
    // The same with the transport's count-in and passes of its loop range.
    static std::int64_t PatternFrames(const IPreviewPattern& pattern, std::int32_t tempo, const CTransport& transport);
    static std::int64_t ArrangeFrames(const IPreviewArrange& arrange, const CTransport& transport);

    // Hands out, besides the mix, the share of the notes each output of
    // `stemOfNote` (index: the note's number; value: the output, or -1) has
    // in it: the voices the mix plays for those notes, under the mix's voice
    // limit and chokes. Called before the first frame.
    void SplitIntoStems(std::vector<std::int32_t> stemOfNote, std::int32_t stemCount);
    std::int32_t GetStemCount() const { return m_stemCount; }

    // Takes the notes a controller plays along (`input`, null none) at the start
    // of every block, after the previews' round, as the player's generator does.
    void SetLiveInput(CLiveInput* input) { m_generator.SetLiveInput(input); }

    // Writes up to `frames` frames (kChannels values each) into `out`; the
    // number written, 0 once every frame has been handed out.
    std::size_t Render(std::int16_t* out, std::size_t frames);
    // The same frames before they are rounded to 16 bits (nor clipped), on
    // the 16-bit scale, and each stem's share of them (`stems` holds
    // GetStemCount() pointers, or none); the tail's quiet frames, which the
    // 16-bit frames hold as silence, are silence here too.
    std::size_t RenderValues(double* out, std::span<double* const> stems, std::size_t frames);
    // Frames made so far, handed out or not; the item's frames first.
    std::int64_t GetFramesMade() const { return m_frame; }

private:
    // The output the scheduler drives: this render's generator.
    CSynthesizeGenerator* GetPreviewGenerator() override { return &m_generator; }
    void ResetPosition() override { m_generator.SetSampleCounter(0); }
    int GetPosition() override;
    void StopOutput() override {}
    void AttachPreview(CPreview* preview) override { m_generator.SetPreview(preview); }

    // One block of the generator into the staged frames; false when the
    // frames are complete.
    bool MakeBlock();
    bool HasVoices();

    CPlayer::CGenerator m_generator;
    CSynthesizeGenerator::CSampleIterator m_stream;
    CPreview m_preview;
    CPatternPreviewer m_patternPreviewer;
    CArrangePreviewer m_arrangePreviewer;
    std::int64_t m_itemFrames = 0;
    CTransport m_transport;
    // Absolute frame of the next block.
    std::int64_t m_frame = 0;
    // Silent frames after the item's end, held back until a sound follows.
    std::int64_t m_heldSilence = 0;
    bool m_started = false;
    bool m_done = false;
    // Stages the block's first `frames` frames, all within the item.
    void StageItemFrames(std::int32_t frames);
    // Stages the block's frame `f`, after the item's end: its 16-bit values,
    // and its values and the stems' faded by `gain`.
    void StageFaded(std::int32_t f, double gain);
    void StageSilence(std::int64_t frames);
    // Hands out up to `frames` staged frames; the number handed out.
    template <typename Take>
    std::size_t TakeStaged(std::size_t frames, Take take);

    // One block of the stream's values, and the same rounded to 16 bits.
    std::vector<double> m_block;
    std::vector<std::int16_t> m_blockSamples;
    // The frames ready to go: 16-bit, the values, each stem's values.
    std::vector<std::int16_t> m_staged;
    std::vector<double> m_stagedValues;
    std::vector<std::vector<double>> m_stagedStems;
    std::int32_t m_stemCount = 0;
    std::size_t m_stagedRead = 0;
};
