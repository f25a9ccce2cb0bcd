/*
 * Turns the bytes or header counts of a wave file into a wave's channels, and a wave's channels
 * back into interleaved bytes. A reader makes the wave with CreateWaveFor and then calls
 * InstallChannels; the pan and loop helpers come after that, because they read the channels or the
 * range the wave then has. For writing, the frame count and the interleaved bytes both rest on
 * GetWrittenFrames, so a header that uses it agrees with the data.
 */
#include "sound/waves/WaveFileConversion.h"

#include "sound/formats/ChannelCollection.h"
#include "sound/formats/WaveFormat.h"
#include "sound/interleaved/Deinterleave.h"
#include "sound/interleaved/Interleave.h"
#include "sound/waves/SampleStorage.h"
#include "sound/waves/TypedWave.h"
#include "sound/waves/Wave.h"

#include <algorithm>
#include <limits>

namespace SL::WaveFileConversion {

std::unique_ptr<IWave> CreateWaveFor(const CBitDepth& requested, const CBitDepth& fileDepth)
{
    std::unique_ptr<IWave> wave = CreateWave(CWaveFormat::WAVE, requested == CBitDepth::NONE ? fileDepth : requested);
    // CreateWave may give nothing; the caller then gets the null pointer as it is.
    if (wave)
        wave->SetBitDepth(fileDepth);
    return wave;
}

bool InstallChannels(IWave& wave, const CStreamableData* samples, int byteOrder, const CBitDepth& bufferFormat,
                     std::int32_t channels, std::int64_t knownFrames)
{
    // A damaged header can give a negative count; it holds no channel.
    channels = std::max(channels, 0);
    // Kept bytes settle the frame count by themselves, so knownFrames plays no part on this path.
    if (samples != nullptr && samples->IsDataKept()) {
        // Bytes without one whole frame hold no sound: refused before a
        // channel is made for each of up to 65535 channels a header names.
        if (GetWholeFrameBytes(static_cast<std::int64_t>(samples->GetBuffer()->size()), channels,
                               bufferFormat.GetBytesPerSample()) == 0)
            return false;
        boost::shared_ptr<CChannelCollection> collection =
            DeinterleaveChannelsByFormat(CWaveFormat::WAVE, *samples->GetBuffer(), wave.GetSampleFormat(),
                                         bufferFormat, byteOrder, channels);
        if (!collection)
            return false;
        wave.SetChannelCollection(collection);
        return true;
    }

    // Only described, not held: no division by a zero count or sample size.
    std::int64_t frames = 0;
    const int bytesPerSample = bufferFormat.GetBytesPerSample();
    // Both divisions drop the remainder: 403 skipped bytes of 2-byte samples in 2 channels give
    // 201 samples and so 100 whole frames.
    if (bufferFormat == CBitDepth::NONE)
        frames = knownFrames;
    else if (samples != nullptr && channels > 0 && bytesPerSample > 0)
        frames = samples->GetSkipSize() / bytesPerSample / channels;
    // The range end has 32 bits, so a larger count stops at 2147483647 and a negative one becomes
    // 0 before the cast.
    frames = std::clamp<std::int64_t>(frames, 0, std::numeric_limits<std::int32_t>::max());
    boost::shared_ptr<CChannelCollection> collection(new CChannelCollection(CWaveFormat::WAVE));
    collection->Reset(channels);
    collection->SetRange(CLocationRange{0, static_cast<std::int32_t>(frames)});
    wave.SetChannelCollection(collection);
    return true;
}

void PanStereoPair(IWave& wave)
{
    CChannelCollection* collection = wave.GetChannelCollectionObject();
    if (collection == nullptr || collection->size() != 2)
        return;
    if ((*collection)[0])
        (*collection)[0]->SetPan(-1.0);
    if ((*collection)[1])
        (*collection)[1]->SetPan(1.0);
}

void SetKeys(IWave& wave, double key)
{
    wave.SetKey1(key);
    wave.SetKey2(key);
    wave.SetKey3(key);
}

void SetDefaultLoop(IWave& wave)
{
    ILoop* loop = wave.GetLoopObject();
    loop->SetStartFrame(0.0);
    loop->SetLoopStartFrame(0.0);
    // The loop end names the last frame itself, not the one after it: 100 frames loop from 0 to
    // 99.
    loop->SetLoopEndFrame(static_cast<double>(wave.GetRange().end) - 1.0);
    loop->SetLoopMode(CLoopMode::ONE_SHOT);
    loop->SetLoopParameter(0.0);
}

void DropLoopOutsideFrames(IWave& wave)
{
    const ILoop* loop = wave.GetLoopObject();
    const double frames = wave.GetRange().end;
    const double start = loop->GetLoopStartFrame();
    const double end = loop->GetLoopEndFrame();
    // With 100 frames a loop from 10 to 99 stays and one from 10 to 100 is replaced. The whole
    // test is negated so that a NaN position, which fails the comparisons, also leads to the
    // default loop.
    if (!(start < frames && end < frames && end >= start))
        SetDefaultLoop(wave);
}

std::int32_t GetWrittenFrames(const IWave& wave)
{
    return std::max(wave.GetRange().end, 0);
}

boost::shared_ptr<std::vector<unsigned char>> InterleaveWave(const IWave& wave, const CBitDepth& target,
                                                             int byteOrder)
{
    const CChannelCollection* collection = wave.GetChannelCollectionObject();
    if (collection == nullptr)
        return {};
    // Frames count from 0 and not from the range's start: a wave over 10 to 50 gives 50 frames.
    return InterleaveChannelsByFormat(*collection, wave.GetSampleFormat(), CLocationRange{0, GetWrittenFrames(wave)},
                                      target, byteOrder);
}

bool GetChannelCount16(const IWave& wave, std::uint16_t& count)
{
    const CChannelCollection* collection = wave.GetChannelCollectionObject();
    const std::size_t channels = collection == nullptr ? 0 : collection->size();
    // 65535 channels still fit; 65536 would become 0 in the cast, so it is refused and count stays
    // untouched. A wave without a collection succeeds with 0.
    if (channels > std::numeric_limits<std::uint16_t>::max())
        return false;
    count = static_cast<std::uint16_t>(channels);
    return true;
}

} // namespace SL::WaveFileConversion
