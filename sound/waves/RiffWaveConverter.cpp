/*
 * Translates between the chunks of a RIFF wave file and a wave object, in both directions. Reading
 * needs a format chunk and takes the sample data, frame count, key and loop from the other chunks
 * where they exist. Writing checks first that the depth and channel count fit the file's fields,
 * then interleaves the samples and fills four chunks. Either way a null result means that the
 * conversion was refused. KindOf and WriteLoop on one side and ModeOf and ReadLoop on the other
 * have to agree on how loops are stored.
 */
#include "sound/waves/RiffWaveConverter.h"

#include "sound/formats/Rounding.h"
#include "sound/waves/SampleStorage.h"
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFileConversion.h"

#include <cmath>
#include <limits>
#include <optional>

namespace SL {

namespace {

using RiffChunks = CRiffWaveFileChunks;
using namespace WaveFileConversion;

// The pitch fraction is a share of a semitone in units of 2^32 - 1.
constexpr double kFractionUnit = 4294967295.0;

// Sampler loop kinds.
constexpr std::uint32_t kForward = 0;
constexpr std::uint32_t kAlternating = 1;
constexpr std::uint32_t kBackward = 2;

// A loop mode as the sampler chunk stores it: the kind and the play count together tell the modes
// apart.
struct CLoopKind
{
    std::uint32_t type;
    std::uint32_t playCount; // 0 endless
};

// ALT+-, ALT++R and ALT+-R fall to the default, so they are written as a forward loop played once
// and read back as 1SHOT.
CLoopKind KindOf(const CLoopMode& mode)
{
    switch (mode.GetId()) {
    case CLoopMode::ID_FWD:
        return {kForward, 0};
    case CLoopMode::ID_ALT_PLUS_PLUS:
        return {kAlternating, 0};
    case CLoopMode::ID_1SHOT_REVERSE:
        return {kBackward, 1};
    case CLoopMode::ID_FWD_REVERSE:
        return {kBackward, 0};
    default:
        // One-shot, and the modes a sampler loop cannot describe.
        return {kForward, 1};
    }
}

// A forward loop becomes endless for each count but 1, so a count of 5 also reads as FWD. The
// other kinds need an exact count: an alternating loop with a count of 3 reads as 1SHOT.
CLoopMode ModeOf(const RiffChunks::CSamplerChunk::CSampleLoop& loop)
{
    if (loop.type == kForward && loop.playCount != 1)
        return CLoopMode::FWD;
    if (loop.type == kAlternating && loop.playCount == 0)
        return CLoopMode::ALT_PLUS_PLUS;
    if (loop.type == kBackward && loop.playCount == 1)
        return CLoopMode::ONE_SHOT_REVERSE;
    if (loop.type == kBackward && loop.playCount == 0)
        return CLoopMode::FWD_REVERSE;
    return CLoopMode::ONE_SHOT;
}

// The six formats a WAV file can label: unsigned 8-bit, signed 16, 24 and
// 32-bit integers, single and double floats.
bool IsWaveFileFormat(const CBitDepth& depth)
{
    switch (depth.GetCode()) {
    case INTEGER8:
    case INTEGER16:
    case INTEGER24:
    case INTEGER32:
    case FLOAT32:
    case FLOAT64:
        return true;
    default:
        return false;
    }
}

void ReadLoop(IWave& wave, const RiffChunks::CSamplerChunk::CSampleLoop& sampleLoop)
{
    ILoop* loop = wave.GetLoopObject();
    const CLoopMode mode = ModeOf(sampleLoop);
    // A forward loop's stored start is one past ours. Signed, so that a loop
    // stored from frame 0 reads as -1 (and is caught as invalid) rather than
    // as four billion.
    const double start =
        mode == CLoopMode::FWD ? static_cast<double>(sampleLoop.start) - 1.0 : static_cast<double>(sampleLoop.start);
    loop->SetLoopMode(mode);
    loop->SetLoopStartFrame(start);
    // The play start stays at the first frame.
    loop->SetStartFrame(0.0);
    // The fraction adds up to one frame to the end: an end of 99 with a fraction of 2147483648
    // reads as about 99.5.
    loop->SetLoopEndFrame(static_cast<double>(sampleLoop.end) + sampleLoop.fraction / kFractionUnit);
    loop->SetLoopParameter(0.0);
}

RiffChunks::CSamplerChunk::CSampleLoop WriteLoop(const ILoop& loop)
{
    RiffChunks::CSamplerChunk::CSampleLoop sampleLoop;
    const CLoopKind kind = KindOf(loop.GetLoopMode());
    sampleLoop.type = kind.type;
    sampleLoop.playCount = kind.playCount;
    if (loop.GetLoopMode() == CLoopMode::FWD) {
        // The stored length is in source frames: a transposed loop is
        // stretched back by its pitch ratio.
        const double ratio = std::pow(2.0, loop.GetLoopParameter() / 12.0);
        // A loop length of 200 with a parameter of 12 has ratio 2 and is stored as 100 frames.
        // From start 100 that gives a stored start of 101 and an end of 200, which ReadLoop turns
        // back into 100 and 200 with parameter 0.
        const double length = loop.GetLoopLength() / ratio;
        const double whole = std::trunc(length);
        const std::uint32_t start = RoundToUInt32(loop.GetLoopStartFrame());
        const auto frames = static_cast<std::uint32_t>(ClampToInteger<std::int32_t>(
            whole, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        sampleLoop.start = start + 1;
        sampleLoop.end = start + frames;
        // Only the part of the length after the point goes here: 100.25 frames store about a
        // quarter of the unit.
        sampleLoop.fraction = RoundToUInt32((length - whole) * kFractionUnit);
    } else {
        // These modes store the start without the shift by one, as ReadLoop expects, and round the
        // end to a whole frame.
        sampleLoop.start = RoundToUInt32(loop.GetLoopStartFrame());
        sampleLoop.end = RoundToUInt32(loop.GetLoopEndFrame());
        sampleLoop.fraction = 0;
    }
    return sampleLoop;
}

} // namespace

std::unique_ptr<IWave> RiffWaveDtoToWave(const CRiffWaveDto& dto, const CBitDepth& requested)
{
    const auto* format = dto.FindChunkAs<RiffChunks::CFormatChunk>(ChunkId::FMT);
    const auto* fact = dto.FindChunkAs<RiffChunks::CFactChunk>(ChunkId::FACT);
    const auto* sampler = dto.FindChunkAs<RiffChunks::CSamplerChunk>(ChunkId::SMPL);
    const auto* data = dto.FindChunkAs<RiffChunks::CDataChunk>(ChunkId::DATA);
    // Only the format chunk is required. The pointers to the other three may stay null, and the
    // code below allows for that.
    if (format == nullptr)
        return nullptr;

    const std::optional<CSampleStorage> storage = GetRiffWaveStorage(*format);
    if (!storage)
        return nullptr;
    const CBitDepth fileDepth = storage->bitDepth;
    // Samples the library cannot convert make no wave; without them the file
    // may still describe its frames.
    if (fileDepth == CBitDepth::NONE && data != nullptr && data->IsDataKept())
        return nullptr;

    std::unique_ptr<IWave> wave = CreateWaveFor(requested, fileDepth);
    if (!wave)
        return nullptr;
    const std::int64_t describedFrames = fact != nullptr ? fact->sampleLength : 0;
    if (!InstallChannels(*wave, data, RiffChunks::kByteOrder, fileDepth, format->channelCount, describedFrames))
        return nullptr;
    PanStereoPair(*wave);
    wave->SetSampleRate(format->sampleRate);
    // Unity note 61 with a fraction of 2147483648 gives a key of about 60.5.
    if (sampler != nullptr) {
        // The fraction lowers the unity note; files we write read back the
        // same way.
        SetKeys(*wave, sampler->midiUnityNote - sampler->midiPitchFraction / kFractionUnit);
    }
    // The default loop comes first and stays if the file stores none. Otherwise the first stored
    // loop is written over it, and further loops are ignored; the check against the frames has to
    // follow both the channels and the loop.
    SetDefaultLoop(*wave);
    if (sampler != nullptr && !sampler->loops.empty()) {
        ReadLoop(*wave, sampler->loops.front());
        DropLoopOutsideFrames(*wave);
    }
    return wave;
}

std::unique_ptr<CRiffWaveDto> WaveToRiffWaveDto(const IWave& wave, const CBitDepth& target)
{
    if (!(wave.GetWaveFormat() == CWaveFormat::WAVE))
        return nullptr;
    const CBitDepth bitDepth = wave.GetBitDepth();
    if ((bitDepth.GetCode() & 0x30000u) == 0)
        return nullptr;
    // Without a target the wave keeps its own depth, which must then itself be one a WAV file can
    // label.
    const CBitDepth fileDepth = target == CBitDepth::NONE ? bitDepth : target;
    if (!IsWaveFileFormat(fileDepth))
        return nullptr;
    const auto bytesPerSample = static_cast<std::uint32_t>(fileDepth.GetBytesPerSample());
    std::uint16_t channels = 0;
    // The call fills channels before the product is tested. A frame's byte size has to fit the
    // 16-bit block alignment: 8-byte samples pass with 8191 channels (65528 bytes) and fail with
    // 8192 (65536).
    if (!GetChannelCount16(wave, channels) || bytesPerSample * channels > 0xFFFF)
        return nullptr;

    auto bytes = InterleaveWave(wave, fileDepth, RiffChunks::kByteOrder);
    if (!bytes)
        return nullptr;

    auto dto = std::make_unique<CRiffWaveDto>(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new RiffChunks::CRiffWaveChunk::CDefaultChunkFactory(true)));

    boost::shared_ptr<RiffChunks::CFormatChunk> format(new RiffChunks::CFormatChunk);
    const std::uint32_t rate = RoundToUInt32(wave.GetSampleRate());
    format->formatTag = fileDepth.IsFloat() ? RiffChunks::kIeeeFloat : RiffChunks::kIntegerPcm;
    format->channelCount = channels;
    format->sampleRate = rate;
    format->averageBytesPerSecond = static_cast<std::uint32_t>(std::uint64_t{bytesPerSample} * channels * rate);
    format->blockAlignment = static_cast<std::uint16_t>(bytesPerSample * channels);
    // The low 16 bits of the depth code are written as the bits per sample.
    format->bitsPerSample = static_cast<std::uint16_t>(fileDepth.GetCode() & 0xFFFFu);
    format->extraFormatSize = 0;

    boost::shared_ptr<RiffChunks::CFactChunk> fact(new RiffChunks::CFactChunk);
    fact->sampleLength = static_cast<std::uint32_t>(GetWrittenFrames(wave));

    boost::shared_ptr<RiffChunks::CDataChunk> data(new RiffChunks::CDataChunk(true));
    data->SetBuffer(bytes);

    boost::shared_ptr<RiffChunks::CSamplerChunk> sampler(new RiffChunks::CSamplerChunk);
    const double sampleRate = wave.GetSampleRate();
    // The period is in whole nanoseconds: a rate of 44100 gives 22675. A rate of 0 stores 0
    // instead of dividing by it, and a rate of 0.1 is held at the 32-bit maximum.
    sampler->samplePeriod = sampleRate == 0.0 ? 0u : ClampToInteger<std::uint32_t>(std::trunc(1e9 / sampleRate), 0u, 4294967295u);
    const double key = wave.GetKey2();
    // Rounding up keeps the fraction from going negative, since the reader subtracts it. Key 60.25
    // is stored as note 61 with three quarters of the unit, and 61 - 0.75 gives 60.25 again.
    const std::int32_t unityNote = ClampToInteger<std::int32_t>(
        std::ceil(key), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    sampler->midiUnityNote = static_cast<std::uint32_t>(unityNote);
    sampler->midiPitchFraction = RoundToUInt32((unityNote - key) * kFractionUnit);
    // One loop is stored even for a one-shot wave; its play count of 1 makes the reader see 1SHOT
    // again.
    sampler->loops.push_back(WriteLoop(*wave.GetLoopObject()));

    // The format chunk goes in ahead of the data, the order a WAV file requires.
    dto->push_back(format);
    dto->push_back(fact);
    dto->push_back(data);
    dto->push_back(sampler);
    return dto;
}

} // namespace SL
