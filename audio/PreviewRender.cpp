/*
 * Renders a pattern or an arrangement into staged buffers that the caller drains at its own pace.
 * A Start call fixes the item's length from the stored transport, so SetTransport has to come
 * before it, and then starts the matching previewer. Render and RenderValues both pull through
 * TakeStaged, which has MakeBlock produce another generator block when the staged values run out.
 * The 16-bit samples, the unrounded values and the stems are staged in parallel and share one read
 * index, so a staging step must extend them all by the same amount.
 */
#include "audio/PreviewRender.h"

#include "audio/StepSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The tempo the scheduler converts ticks at: a tempo of 0 counts as 1.
std::uint32_t SchedulerTempo(std::int32_t tempo)
{
    return tempo == 0 ? 1u : static_cast<std::uint32_t>(tempo);
}

double PatternTicks(const IPreviewPattern& pattern, std::int64_t measures)
{
    // The product is formed in 64 bits, so a long pattern can't overflow 32 bits before the
    // conversion.
    return static_cast<double>(std::int64_t{pattern.GetMeasureTicks()} * measures);
}

std::int64_t WholeFrames(double frames)
{
    // Drops the fraction; zero, negative and not-a-number lengths all become 0.
    return frames > 0.0 ? static_cast<std::int64_t>(frames) : 0;
}

// The level is set before anything sounds, as the player's stands at the
// volume long before a preview starts: a block without voices takes it at once.
CSynthesizeGenerator& AtMasterLevel(CSynthesizeGenerator& generator, double level)
{
    {
        CSynthesizeGenerator::CModifier scope(generator);
        scope.SetMasterLevel(level);
    }
    // One block is rendered and thrown away so that the level has taken hold before the stream's
    // first block.
    std::vector<double> block(static_cast<std::size_t>(generator.GetBlockFrames() * generator.GetChannelCount()));
    generator.Render(block.data(), generator.GetBlockFrames(), generator.GetChannelCount());
    return generator;
}

}  // namespace

// Members are built in declaration order: the generator has to exist before the stream wraps it
// and before the scheduler gets this object as its output.
CPreviewRender::CPreviewRender(std::shared_ptr<const IPreviewKit> kit, double masterLevel)
    : m_stream(AtMasterLevel(m_generator, masterLevel))
    , m_preview(this)
    , m_patternPreviewer(m_preview)
    , m_arrangePreviewer(m_preview)
{
    m_preview.SetTellsListeners(false);
    m_preview.SetDrumKit(std::move(kit));
    m_patternPreviewer.SetPlaysOnce(true);
    m_arrangePreviewer.SetPlaysOnce(true);
}

CPreviewRender::~CPreviewRender()
{
    // Both are stopped while the scheduler and the generator they play through still exist.
    m_patternPreviewer.Stop();
    m_arrangePreviewer.Stop();
}

int CPreviewRender::GetPosition()
{
    // The counter counts values, so it is divided by the channels. The unsigned cast keeps a count
    // past the signed limit positive: 2147483648 values give frame 1073741824.
    return static_cast<int>(static_cast<std::uint32_t>(m_generator.GetSampleCounter()) / kChannels);
}

std::int64_t CPreviewRender::PatternFrames(const IPreviewPattern& pattern, std::int32_t tempo)
{
    return PatternFrames(pattern, tempo, CTransport{});
}

std::int64_t CPreviewRender::ArrangeFrames(const IPreviewArrange& arrange)
{
    return ArrangeFrames(arrange, CTransport{});
}

std::int64_t CPreviewRender::PatternFrames(const IPreviewPattern& pattern, std::int32_t tempo,
                                           const CTransport& transport)
{
    const double whole = PatternTicks(pattern, std::max(pattern.GetMeasureCount(), 0));
    double pass = whole;
    // An empty range, or one starting at or past the pattern's end, leaves the whole pattern. With
    // 768 ticks in two measures, a range of 384 to 1000 is cut to 384 ticks.
    if (transport.loopEnd > transport.loopStart && transport.loopStart < whole)
        pass = std::min<double>(transport.loopEnd, whole) - transport.loopStart;
    const double ticks = PatternTicks(pattern, std::max(transport.countIn, 0)) + pass * std::max(transport.passes, 1);
    // In that example one count-in measure and two passes make 384 + 2 * 384 = 1152 ticks, 12
    // beats, which at tempo 1200 last 6 seconds or 264600 frames.
    return WholeFrames(TicksToFrames(ticks, CPreview::kTicksPerQuarter, SchedulerTempo(tempo), kSampleRate));
}

std::int64_t CPreviewRender::ArrangeFrames(const IPreviewArrange& arrange, const CTransport& transport)
{
    // As the arrangement previewer plays them: a step that plays nothing takes no time.
    const auto stepFrames = [&](std::size_t i) {
        const CStepSchedule step = ScheduleStep(arrange, i);
        return step.Plays() ? TicksToFrames(static_cast<double>(step.Ticks()), CPreview::kTicksPerQuarter,
                                            SchedulerTempo(step.tempo), kSampleRate)
                            : 0.0;
    };
    const auto count = static_cast<std::int64_t>(arrange.GetStepCount());
    std::int64_t first = 0;
    std::int64_t last = count - 1;
    // The default range (0 to -1) fails this test and keeps the whole arrangement. Of 8 steps, a
    // range of 2 to 20 plays 2 to 7.
    if (transport.loopLast >= transport.loopFirst && transport.loopFirst >= 0 && transport.loopFirst < count) {
        first = transport.loopFirst;
        last = std::min<std::int64_t>(transport.loopLast, count - 1);
    }
    double pass = 0.0;
    // Step lengths are summed as fractions and cut to whole frames once at the end, so rounding
    // doesn't pile up over many steps.
    for (std::int64_t i = first; i <= last; ++i)
        pass += stepFrames(static_cast<std::size_t>(i));
    double frames = pass * std::max(transport.passes, 1);
    // The count-in takes the measure and tempo of the first step in the range, and adds nothing if
    // that step doesn't play. An empty arrangement has last = -1, so no step is looked up.
    if (transport.countIn > 0 && first <= last) {
        const CStepSchedule step = ScheduleStep(arrange, static_cast<std::size_t>(first));
        if (step.Plays())
            frames += TicksToFrames(static_cast<double>(step.measureTicks * transport.countIn),
                                    CPreview::kTicksPerQuarter, SchedulerTempo(step.tempo), kSampleRate);
    }
    return WholeFrames(frames);
}

void CPreviewRender::SetTransport(const CTransport& transport)
{
    // Kept for the length the Start calls compute; the limits applied below match those in
    // PatternFrames and ArrangeFrames, so the length agrees with what is played.
    m_transport = transport;
    m_preview.SetMetronome(transport.click);
    m_preview.SetClickLevel(transport.clickLevel);
    m_preview.SetCountInMeasures(std::max(transport.countIn, 0));
    m_patternPreviewer.SetPassLimit(std::max(transport.passes, 1));
    m_arrangePreviewer.SetPassLimit(std::max(transport.passes, 1));
    m_patternPreviewer.SetLoopRange(transport.loopStart, transport.loopEnd);
    m_arrangePreviewer.SetLoopSteps(transport.loopFirst, transport.loopLast);
}

void CPreviewRender::StartPattern(std::shared_ptr<const IPreviewPattern> pattern, std::int32_t tempo)
{
    // Measured before the pointer is moved away below; a null pattern has length 0.
    m_itemFrames = pattern ? PatternFrames(*pattern, tempo, m_transport) : 0;
    // As the pattern editor plays it from the start: in slices, to the pattern's end.
    m_patternPreviewer.SetSliced(true);
    m_patternPreviewer.SetStartTick(0);
    m_patternPreviewer.SetEndTick(0);
    m_patternPreviewer.SetPattern(std::move(pattern));
    m_patternPreviewer.Start(tempo);
    m_started = true;
}

void CPreviewRender::StartArrange(std::shared_ptr<const IPreviewArrange> arrange)
{
    m_itemFrames = arrange ? ArrangeFrames(*arrange, m_transport) : 0;
    m_arrangePreviewer.SetStartStep(0);
    m_arrangePreviewer.SetArrange(std::move(arrange));
    // The steps bring their own tempos.
    m_arrangePreviewer.Start(1200);
    m_started = true;
}

bool CPreviewRender::HasVoices()
{
    CSynthesizeGenerator::CModifier scope(m_generator);
    return scope.HoldsVoices() && m_generator.GetVoiceCount(scope.GetLocker()) > 0;
}

void CPreviewRender::SplitIntoStems(std::vector<std::int32_t> stemOfNote, std::int32_t stemCount)
{
    // The stem buffers start empty, in step with the other staged buffers only while those are
    // empty too; hence the call before the first frame.
    m_stemCount = std::max(stemCount, 0);
    m_stagedStems.assign(static_cast<std::size_t>(m_stemCount), {});
    m_generator.SetGroupOutputs(std::move(stemOfNote), m_stemCount);
}

void CPreviewRender::StageSilence(std::int64_t frames)
{
    const auto values = static_cast<std::size_t>(frames) * kChannels;
    m_staged.insert(m_staged.end(), values, 0);
    m_stagedValues.insert(m_stagedValues.end(), values, 0.0);
    for (std::vector<double>& stem : m_stagedStems)
        stem.insert(stem.end(), values, 0.0);
}

void CPreviewRender::StageFaded(std::int32_t f, double gain)
{
    const std::size_t at = static_cast<std::size_t>(f) * kChannels;
    for (std::int32_t c = 0; c < kChannels; ++c) {
        // The 16-bit frames are faded as the values the stream rounded.
        const std::int16_t value = m_blockSamples[at + c];
        // A faded sample is rounded again: 1001 at gain 0.5 is 500.5 and becomes 501. Gains here
        // don't exceed 1, so the result stays within 16 bits.
        m_staged.push_back(gain == 1.0 ? value : static_cast<std::int16_t>(RoundHalfAwayFromZero(value * gain)));
        m_stagedValues.push_back(m_block[at + c] * gain);
        for (std::int32_t s = 0; s < m_stemCount; ++s)
            m_stagedStems[static_cast<std::size_t>(s)].push_back(m_generator.GetGroupOutput(s)[at + c] * gain);
    }
}

void CPreviewRender::StageItemFrames(std::int32_t frames)
{
    // Whole runs, as the generator made them: the frames of the item are
    // neither faded nor held back.
    const auto values = static_cast<std::ptrdiff_t>(frames) * kChannels;
    m_staged.insert(m_staged.end(), m_blockSamples.begin(), m_blockSamples.begin() + values);
    m_stagedValues.insert(m_stagedValues.end(), m_block.begin(), m_block.begin() + values);
    for (std::int32_t s = 0; s < m_stemCount; ++s) {
        const std::span<const double> share = m_generator.GetGroupOutput(s);
        std::vector<double>& stem = m_stagedStems[static_cast<std::size_t>(s)];
        stem.insert(stem.end(), share.begin(), share.begin() + values);
    }
}

bool CPreviewRender::MakeBlock()
{
    const std::int64_t end = m_itemFrames + kLongestTail;
    // Voices are looked at only once the item is over, so a silent stretch inside it doesn't end
    // the render.
    if (!m_started || m_frame >= end || (m_frame >= m_itemFrames && !HasVoices()))
        return false;
    const std::int32_t blockFrames = m_generator.GetBlockFrames();
    const std::int64_t fadeStart = end - kTailFade;
    // The block's values as the stream hands them out, and rounded as the
    // stream rounds them, taken at once.
    m_block.resize(static_cast<std::size_t>(blockFrames) * kChannels);
    m_blockSamples.resize(m_block.size());
    // Exactly one block is pulled, because the staging below reads the stems' shares at the same
    // offsets as this block.
    m_generator.NextValuesAndSamples(m_block.data(), m_blockSamples.data(), m_block.size());
    // The frames within the item go out as they are.
    const auto inItem =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(m_itemFrames - m_frame, 0, blockFrames));
    // With blocks of 441 frames, say, and an item of 1000, the block at frame 882 has 118 frames
    // in the item and 323 in the tail.
    StageItemFrames(inItem);
    m_frame += inItem;
    for (std::int32_t f = inItem; f < blockFrames; ++f, ++m_frame) {
        const std::int16_t* samples = m_blockSamples.data() + static_cast<std::size_t>(f) * kChannels;
        // Frames past the longest tail are dropped, yet m_frame still advances, which makes the
        // next call return false.
        if (m_frame >= end)
            continue;
        // Silence is judged on the rounded samples before fading. The count carries over from
        // block to block and is staged only when a sound follows, so trailing silence never goes
        // out.
        if (std::all_of(samples, samples + kChannels, [](std::int16_t value) { return value == 0; })) {
            ++m_heldSilence;
            continue;
        }
        StageSilence(m_heldSilence);
        m_heldSilence = 0;
        // The gain falls from 4410 / 4410 = 1 at fadeStart through 0.5 halfway to 1 / 4410 on the
        // last frame.
        StageFaded(f, m_frame >= fadeStart ? static_cast<double>(end - m_frame) / static_cast<double>(kTailFade) : 1.0);
    }
    return true;
}

template <typename Take>
std::size_t CPreviewRender::TakeStaged(std::size_t frames, Take take)
{
    std::size_t written = 0;
    while (written < frames) {
        if (m_stagedRead == m_staged.size()) {
            m_staged.clear();
            m_stagedValues.clear();
            for (std::vector<double>& stem : m_stagedStems)
                stem.clear();
            m_stagedRead = 0;
            // m_done latches the end, so later calls return 0 without asking the generator again.
            if (m_done || !MakeBlock()) {
                m_done = true;
                break;
            }
            // Goes round again rather than copying, since a block of held silence stages nothing.
            continue;
        }
        // m_stagedRead counts values, while frames and written count frames. With 882 values
        // unread and 100 frames wanted, this takes 200 values.
        const std::size_t count =
            std::min((m_staged.size() - m_stagedRead) / kChannels, frames - written) * kChannels;
        take(written * kChannels, m_stagedRead, count);
        m_stagedRead += count;
        written += count / kChannels;
    }
    return written;
}

std::size_t CPreviewRender::Render(std::int16_t* out, std::size_t frames)
{
    // Render and RenderValues drain the same staged frames, so a frame taken through one is gone
    // for the other.
    return TakeStaged(frames, [&](std::size_t to, std::size_t from, std::size_t count) {
        std::memcpy(out + to, m_staged.data() + from, count * sizeof(std::int16_t));
    });
}

std::size_t CPreviewRender::RenderValues(double* out, std::span<double* const> stems, std::size_t frames)
{
    return TakeStaged(frames, [&](std::size_t to, std::size_t from, std::size_t count) {
        std::copy_n(m_stagedValues.data() + from, count, out + to);
        // Stops at the shorter of the two lists, so an empty `stems` takes the mix alone.
        for (std::size_t s = 0; s < stems.size() && s < m_stagedStems.size(); ++s)
            std::copy_n(m_stagedStems[s].data() + from, count, stems[s] + to);
    });
}
