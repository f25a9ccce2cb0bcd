/*
 * Sets up a reusable voice for one sound after another and steers how it ends. Build points the
 * wave iterator at the sound, derives loop and envelope from the request, and resets the decorator
 * that applies the envelope to what the iterator reads. Iterator, decorator, loop and envelope
 * belong to the voice and are refilled for each sound, so whatever one sound set has to be cleared
 * before the next. Release, Cut, Choke and Rename act on a sounding voice, mostly through the fade
 * in the caller's CVoiceState.
 */
#include "audio/SynthesizeGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Right-channel gains in 255ths for pan 0..127; the left table is its mirror.
constexpr std::array<std::uint8_t, 128> kRightPan = {
    0, 2, 4, 8, 10, 14, 16, 18, 22, 24, 28, 30, 32, 36, 38, 42,
    44, 46, 50, 52, 56, 58, 62, 64, 66, 70, 72, 76, 78, 80, 84, 86,
    90, 92, 94, 98, 100, 104, 106, 110, 112, 114, 118, 120, 124, 126, 128, 132,
    134, 138, 140, 142, 146, 148, 152, 154, 158, 160, 162, 166, 168, 172, 174, 178,
    178, 182, 186, 188, 190, 194, 196, 200, 202, 206, 208, 210, 214, 216, 220, 222,
    224, 228, 230, 234, 236, 238, 242, 244, 248, 250, 252, 254, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

// The loop modes a tone's loop mode id can name; the gaps name none.
bool LoopModeFromId(std::int32_t id, SL::CLoopMode& mode)
{
    // The id is checked before a mode is made from it; for an unknown one `mode` stays untouched
    // and Build gives up.
    switch (id) {
    case SL::CLoopMode::ID_1SHOT:
    case SL::CLoopMode::ID_FWD:
    case SL::CLoopMode::ID_ALT_PLUS_PLUS:
    case SL::CLoopMode::ID_ALT_PLUS_MINUS:
    case SL::CLoopMode::ID_1SHOT_REVERSE:
    case SL::CLoopMode::ID_FWD_REVERSE:
    case SL::CLoopMode::ID_ALT_PLUS_PLUS_REVERSE:
    case SL::CLoopMode::ID_ALT_PLUS_MINUS_REVERSE:
        mode = SL::CLoopMode(id);
        return true;
    default:
        return false;
    }
}

// Build sets the loop points for looping modes only, so without this a one-shot would inherit
// those of the sound before it.
void ResetLoop(SL::CLoop& loop, const SL::ALoop& defaults)
{
    loop.SetStartFrame(defaults.StartFrame);
    loop.SetJumpFrame(defaults.JumpFrame);
    loop.SetLoopStartFrame(defaults.LoopStartFrame);
    loop.SetLoopEndFrame(defaults.LoopEndFrame);
    loop.SetCurrentFrame(defaults.CurrentFrame);
    loop.SetPointAX(defaults.PointA.x);
    loop.SetPointAY(defaults.PointA.y);
    loop.SetPointBX(defaults.PointB.x);
    loop.SetPointBY(defaults.PointB.y);
    loop.SetLoopMode(defaults.LoopMode);
    loop.SetLoopParameter(defaults.LoopParameter);
}

constexpr std::size_t kEnvelopePoints = 6;

} // namespace

// The pan wraps to 7 bits. Pan 0 gives left 255/255 and right 0; pan 64 reads entries 63 and 64,
// both 178, so each side gets about 0.7.
void CSynthesizeGenerator::PanToChannelGains(std::uint8_t pan, double& left, double& right)
{
    const std::size_t p = pan & 127u;
    left = kRightPan[127 - p] / 255.0;
    right = kRightPan[p] / 255.0;
}

CSynthesizeGenerator::CVoice::CVoice(std::int32_t outputChannels)
    : m_defaultLoop(m_loop.GetAttribute())
    , m_envelope(SL::CWaveFormat::AMPLITUDE_ENVELOPE)
    , m_wave(std::make_shared<CWaveInputSampleIterator>())
    , m_channelGains(static_cast<std::size_t>(std::max(outputChannels, 0)), 0.0)
{
    // The points of every later envelope fit into what is reserved here.
    for (std::size_t i = 0; i < kEnvelopePoints; ++i)
        m_envelope.Insert(SL::CEnvelopePoint(static_cast<double>(i), 0.0));
    m_envelope.clear();
    m_decorator = std::make_shared<CDecorator>(m_wave, m_envelope);
}

CSynthesizeGenerator::CVoice::~CVoice() = default;

// The points go before the decorator's Reset, which then finds the envelope empty and switches
// itself off.
void CSynthesizeGenerator::CVoice::Recycle()
{
    m_name = CName();
    m_waveName = CName();
    m_wave->Release();
    m_envelope.clear();
    m_decorator->Reset(m_envelope);
}

// `wave` must not be null. On false the voice holds neither sound nor name, and its gain count of
// 0 makes ApplyPan do nothing.
bool CSynthesizeGenerator::CVoice::Build(CBufferedWaveSamples::SamplePtr wave, const CVoiceRequest& request)
{
    m_name = CName();
    m_waveName = CName();
    ResetLoop(m_loop, m_defaultLoop);
    m_envelope.clear();
    m_wave->Reset(wave);
    // Comes after the iterator's Reset because the decorator takes its channel count from there.
    m_decorator->Reset(m_envelope);
    const SL::CSampleAttribute& attribute = wave->GetAttribute();
    m_frameCount = attribute.GetFrameCount();
    m_channelCount = std::max(attribute.GetChannelCount(), 1);
    m_looping = request.loopModeId != SL::CLoopMode::ID_1SHOT && request.loopModeId != SL::CLoopMode::ID_1SHOT_REVERSE;
    m_gain = request.gain;
    m_level = request.level;
    m_channelGainCount = 0;
    m_runs = false;
    m_end = 2147483647;

    SL::CLoopMode mode;
    if (!LoopModeFromId(request.loopModeId, mode)) {
        m_wave->Release();
        return false;
    }
    m_loop.SetLoopMode(mode);
    if (m_looping) {
        m_loop.SetLoopStartFrame(request.loopStart);
        m_loop.SetStartFrame(request.start);
        // A loop end of -1 means the last frame: 999 for a sound of 1000.
        const double last = static_cast<double>(m_frameCount) - 1.0;
        m_loop.SetLoopEndFrame(request.loopEnd == -1 ? last : static_cast<double>(request.loopEnd));
        m_loop.Update();
    }

    BuildEnvelope(request);

    // The forward one-shot keeps the plain reading set up above; every other mode, the reverse
    // one-shot included, reads through a loop iterator.
    if (mode.GetId() != SL::CLoopMode::ID_1SHOT)
        m_wave->Reset(std::move(wave), SL::CLoopFrameIterator(m_loop.GetStartIndex(), m_loop.GetLoopMode(),
                                                              m_loop.GetLoopStartIndex(),
                                                              m_loop.GetLoopEndIndex(), 1));
    // Needed again: the envelope has its points only now, and the cursor must start at the first.
    m_decorator->Reset(m_envelope);

    m_channelGainCount = m_channelGains.size();
    // An even split until ApplyPan is called, 0.5 each for two channels. With no channels the loop
    // body, and so the division, is not reached.
    for (double& channelGain : m_channelGains)
        channelGain = 1.0 / static_cast<double>(m_channelGainCount);

    // One-channel sounds with a straight-line envelope, or none, can be
    // read in runs.
    m_runs = m_channelCount == 1 && m_wave->GetChannelCount() == 1
        && (m_envelope.empty() || m_envelope.GetCurveType() == SL::IEnvelope::CCurveType::LIN);
    // The frame of the envelope's last point, or the largest 32-bit value without one. The sum of
    // the times can exceed 32 bits, hence the clamp.
    m_end = m_envelope.empty() ? 2147483647
                               : SL::ClampToInteger<std::int32_t>(std::trunc(m_envelope[m_envelope.size() - 1].x),
                                                                  -2147483647 - 1, 2147483647);

    m_name = request.name;
    m_waveName = request.waveName;
    return true;
}

// Six points: start, the ends of attack, decay and second decay, then the release's start and end.
// A negative release level means the sustain level. A shape that would stay at 1 with no attack or
// release time gets no envelope.
void CSynthesizeGenerator::CVoice::BuildEnvelope(const CVoiceRequest& request)
{
    const double l1 = request.attackLevel;
    const double l2 = request.decayLevel;
    const double l3 = request.sustainLevel;
    const double r = request.releaseLevel >= 0.0 ? request.releaseLevel : l3;
    m_envelope.clear();
    if (request.attackTime == 0 && l1 == 1.0 && l2 == 1.0 && l3 == 1.0 && r == 1.0 && request.releaseTime == 0)
        return;
    // Times come from device files: summed in double, they cannot overflow.
    const auto time = [](std::int32_t t) { return t == 0 ? 1.0 : static_cast<double>(t); };
    const double x1 = time(request.attackTime);
    const double x2 = x1 + time(request.decayTime);
    const double x3 = x2 + time(request.secondDecayTime);
    // A sound that decays to silence ends soon: times 100, 200 and 300 with release 50 give x3 =
    // 600, x4 = 601 and an end at 651. Otherwise the release is pushed out as far as 32 bits
    // allow: release 1000 starts at 2147482647 and ends at 2147483647. Release 0 counts as one
    // frame, so its start moves back by one to keep that end.
    double x4 = l3 == 0.0 && r == 0.0 ? x3 + 1.0 : 2147483647.0 - static_cast<double>(request.releaseTime);
    if (x4 == 2147483647.0)
        x4 = 2147483646.0;
    const SL::CEnvelopePoint points[kEnvelopePoints] = {
        {0.0, request.attackTime == 0 ? 1.0 : 0.0},
        {x1, l1},
        {x2, l2},
        {x3, l3},
        {x4, r},
        {x4 + time(request.releaseTime), 0.0},
    };
    for (const SL::CEnvelopePoint& point : points)
        m_envelope.Insert(point);
    // Times that make two points meet leave no usable shape: no envelope.
    if (m_envelope.size() != kEnvelopePoints)
        m_envelope.clear();
}

// Call it after Build, which overwrites the gains; other channel counts keep the even split.
void CSynthesizeGenerator::CVoice::ApplyPan(std::uint8_t pan)
{
    if (m_channelGainCount != 2)
        return;
    PanToChannelGains(pan, m_channelGains[0], m_channelGains[1]);
}

// A fade below 1 marks a voice as fading, so 0.99 starts the fade and a second call returns false
// without restarting it.
bool CSynthesizeGenerator::CVoice::Release(CVoiceState& state)
{
    if (state.fade < 1.0)
        return false;
    state.fade = 0.99;
    return true;
}

// Silences at once instead of fading; the gain stays 0 until the next Build.
void CSynthesizeGenerator::CVoice::Cut(CVoiceState& state)
{
    m_gain = 0.0;
    state.fade = 0.0;
}

// With a step of 0.25 a full voice drops to 0.75, while one already at 0.5 stays there and goes on
// at the new step.
void CSynthesizeGenerator::CVoice::Choke(CVoiceState& state, const CName& name, double step)
{
    m_name = name;
    state.choked = true;
    state.fadeStep = step;
    // From where a release has brought it, or from full: below 1, so it fades.
    state.fade = std::min(state.fade, 1.0 - step);
}

// The result of Release is ignored: a voice already fading goes on from where it is and still
// takes the name.
void CSynthesizeGenerator::CVoice::Rename(CVoiceState& state, const CName& name)
{
    Release(state);
    if (m_name.View() != name.View() || !name.IsValid())
        m_name = name;
}
