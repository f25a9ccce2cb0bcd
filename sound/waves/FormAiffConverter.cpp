/*
 * Turns the parsed chunks of an AIFF file into a wave, and a wave into chunks ready to write.
 * Reading picks chunks by identifier, creates the wave from the common chunk, installs the
 * channels and sets the loop last, over a default one. Writing makes its checks first, then
 * interleaves the samples and fills the chunks. Both directions share one marker rule: the end
 * marker is one above the wave's loop end, and the begin marker is one above the loop start for
 * forward loops only. A null result means the file or wave is refused.
 */
#include "sound/waves/FormAiffConverter.h"

#include "sound/formats/Rounding.h"
#include "sound/formats/SampleConversion.h"
#include "sound/waves/SampleStorage.h"
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFileConversion.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace SL {

namespace {

using AiffChunks = CFormAiffFileChunks;
using namespace WaveFileConversion;

// Instrument loop play modes.
constexpr std::int16_t kNoLooping = 0;
constexpr std::int16_t kForwardLooping = 1;
constexpr std::int16_t kForwardBackwardLooping = 2;

// The markers we write: play start, loop start, loop end.
constexpr std::int16_t kPlayStartMarker = 1;
constexpr std::int16_t kLoopStartMarker = 2;
constexpr std::int16_t kLoopEndMarker = 3;

// A play mode other than 1 or 2, an undefined value included, becomes one-shot instead of failing
// the read.
CLoopMode ModeOf(std::int16_t playMode)
{
    if (playMode == kForwardLooping)
        return CLoopMode::FWD;
    if (playMode == kForwardBackwardLooping)
        return CLoopMode::ALT_PLUS_PLUS;
    return CLoopMode::ONE_SHOT;
}

std::int16_t PlayModeOf(const CLoopMode& mode)
{
    if (mode == CLoopMode::FWD)
        return kForwardLooping;
    if (mode == CLoopMode::ALT_PLUS_PLUS)
        return kForwardBackwardLooping;
    return kNoLooping;
}

// AIFF stores 8-bit samples signed; the bit depth attribute still says
// INTEGER8, as for any 8-bit file.
CBitDepth SampleFormatOf(const CBitDepth& depth)
{
    return depth == CBitDepth::INTEGER8 ? CBitDepth::INTEGER8S : depth;
}

// Resolves the sustain loop's marker ids to positions and stores them on the wave as frames. A
// looping mode needs both markers, while a one-shot wave takes whichever are present. A file may
// have an instrument chunk without markers, so the pointer may be null.
void ReadLoop(IWave& wave, const AiffChunks::CInstrumentChunk& instrument, const AiffChunks::CMarkerChunk* markers)
{
    const AiffChunks::CInstrumentChunk::CLoop& sustain = instrument.sustainLoop;
    const AiffChunks::CMarkerChunk::CMarker* begin = nullptr;
    const AiffChunks::CMarkerChunk::CMarker* end = nullptr;
    if (markers != nullptr) {
        // Of several markers with one id the last counts; a marker named as both
        // ends of the loop is its begin only.
        for (const AiffChunks::CMarkerChunk::CMarker& marker : markers->markers) {
            if (marker.id == sustain.beginMarker)
                begin = &marker;
            else if (marker.id == sustain.endMarker)
                end = &marker;
        }
    }
    const CLoopMode mode = ModeOf(sustain.playMode);
    // A loop between markers the file does not have is no loop at all: the
    // wave stays one-shot.
    if (mode != CLoopMode::ONE_SHOT && (begin == nullptr || end == nullptr))
        return;
    ILoop* loop = wave.GetLoopObject();
    loop->SetLoopMode(mode);
    if (begin != nullptr) {
        // A forward loop's begin marker is one past our loop start. Signed, so
        // that a marker at frame 0 gives -1 (caught as invalid), not four
        // billion.
        const double position = begin->position;
        // A forward loop with markers 101 and 200 becomes start 100 and end 199; with alternating
        // play the start stays 101.
        loop->SetLoopStartFrame(sustain.playMode == kForwardLooping ? position - 1.0 : position);
        loop->SetStartFrame(0.0);
    }
    // The conversion to double comes before the subtraction, since the position is unsigned and 0
    // - 1 would wrap.
    if (end != nullptr)
        loop->SetLoopEndFrame(static_cast<double>(end->position) - 1.0);
}

// The name length stays 0 here, because the marker chunk's WriteData derives it from the name.
AiffChunks::CMarkerChunk::CMarker Marker(std::int16_t id, std::int32_t position, const char* name)
{
    AiffChunks::CMarkerChunk::CMarker marker;
    marker.id = id;
    marker.position = static_cast<std::uint32_t>(position);
    marker.name = name;
    return marker;
}

} // namespace

std::unique_ptr<IWave> FormAiffDtoToWave(const CFormAiffDto& dto, const CBitDepth& requested)
{
    const auto* common = dto.FindChunkAs<AiffChunks::CCommonChunk>(ChunkId::COMM);
    const auto* sound = dto.FindChunkAs<AiffChunks::CSoundDataChunk>(ChunkId::SSND);
    const auto* markers = dto.FindChunkAs<AiffChunks::CMarkerChunk>(ChunkId::MARK);
    const auto* instrument = dto.FindChunkAs<AiffChunks::CInstrumentChunk>(ChunkId::INST);
    const auto* name = dto.FindChunkAs<AiffChunks::CTextChunk>(ChunkId::NAME);
    if (common == nullptr)
        return nullptr;
    const std::optional<CSampleStorage> storage = GetFormAiffStorage(*common, dto.IsCompressedForm());
    if (!storage)
        return nullptr;
    const CBitDepth fileDepth = storage->bitDepth;

    std::unique_ptr<IWave> wave = CreateWaveFor(requested, fileDepth);
    if (!wave)
        return nullptr;
    // The samples start offset bytes into the sound data: the padding before
    // them is not sound.
    if (sound != nullptr && sound->IsDataKept() && sound->offset != 0) {
        const auto& bytes = *sound->GetBuffer();
        // The skip is used as an iterator offset, so it has to lie between 0 and the buffer size.
        // A skip of 16 in 1000 bytes leaves 984.
        const auto skip = static_cast<std::ptrdiff_t>(GetSoundDataSkip(*sound, static_cast<std::int64_t>(bytes.size())));
        CStreamableData::CBytes samples(bytes.begin() + skip, bytes.end());
        // A temporary chunk carries the remaining bytes, as dto is const and keeps its own buffer;
        // the temporary's offset stays 0.
        AiffChunks::CSoundDataChunk trimmed(true);
        trimmed.SetBuffer(boost::shared_ptr<CStreamableData::CBytes>(new CStreamableData::CBytes(std::move(samples))));
        if (!InstallChannels(*wave, &trimmed, storage->byteOrder, SampleFormatOf(fileDepth), common->channelCount, 0))
            return nullptr;
    } else if (!InstallChannels(*wave, sound, storage->byteOrder, SampleFormatOf(fileDepth), common->channelCount,
                                0)) {
        return nullptr;
    }
    PanStereoPair(*wave);
    if (name != nullptr)
        wave->SetName(name->text);
    wave->SetSampleRate(common->sampleRate);
    // Detune is in hundredths of a key: base note 60 with detune -25 gives 59.75.
    if (instrument != nullptr)
        SetKeys(*wave, instrument->baseNote + instrument->detune / 100.0);
    // The default goes in first, so that a file without an instrument chunk, or with a loop whose
    // markers are missing, still ends up with one.
    SetDefaultLoop(*wave);
    if (instrument != nullptr) {
        ReadLoop(*wave, *instrument, markers);
        DropLoopOutsideFrames(*wave);
    }
    return wave;
}

std::unique_ptr<CFormAiffDto> WaveToFormAiffDto(const IWave& wave, const CBitDepth& target)
{
    if (!(wave.GetWaveFormat() == CWaveFormat::WAVE))
        return nullptr;
    const CBitDepth bitDepth = wave.GetBitDepth();
    if ((bitDepth.GetCode() & 0x10000u) == 0)
        return nullptr;
    const CBitDepth fileDepth = SampleFormatOf(target == CBitDepth::NONE ? bitDepth : target);
    // Only the integer formats an AIFF file labels: signed 8, 16, 24, 32 bits.
    if (!(fileDepth == CBitDepth::INTEGER8S || fileDepth == CBitDepth::INTEGER16 ||
          fileDepth == CBitDepth::INTEGER24 || fileDepth == CBitDepth::INTEGER32))
        return nullptr;
    std::uint16_t channels = 0;
    // The common chunk's count is a signed 16-bit field, so more than 32767 channels would read as
    // negative.
    if (!GetChannelCount16(wave, channels) || channels > 0x7FFF)
        return nullptr;

    auto bytes = InterleaveWave(wave, fileDepth, AiffChunks::kByteOrder);
    if (!bytes)
        return nullptr;

    auto dto = std::make_unique<CFormAiffDto>(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new AiffChunks::CFormAiffChunk::CDefaultChunkFactory(true)));

    boost::shared_ptr<AiffChunks::CCommonChunk> common(new AiffChunks::CCommonChunk);
    common->channelCount = static_cast<std::int16_t>(channels);
    common->sampleFrameCount = static_cast<std::uint32_t>(GetWrittenFrames(wave));
    common->sampleSize = static_cast<std::int16_t>(fileDepth.GetCode() & 0xFFFFu);
    common->sampleRate = wave.GetSampleRate();

    boost::shared_ptr<AiffChunks::CSoundDataChunk> sound(new AiffChunks::CSoundDataChunk(true));
    sound->SetBuffer(bytes);

    const ILoop& loop = *wave.GetLoopObject();
    const bool forward = loop.GetLoopMode() == CLoopMode::FWD;
    boost::shared_ptr<AiffChunks::CMarkerChunk> markers(new AiffChunks::CMarkerChunk);
    markers->markers.push_back(Marker(kPlayStartMarker, loop.GetStartIndex(), "play start position"));
    // Start 100 and end 199 are written as 101 and 200 for a forward loop, else as 100 and 200,
    // which ReadLoop undoes. The sum is unsigned so that the largest index does not overflow a
    // signed integer.
    markers->markers.push_back(
        Marker(kLoopStartMarker, static_cast<std::int32_t>(static_cast<std::uint32_t>(loop.GetLoopStartIndex()) +
                                                           (forward ? 1u : 0u)),
               "loop start position"));
    markers->markers.push_back(Marker(
        kLoopEndMarker, static_cast<std::int32_t>(static_cast<std::uint32_t>(loop.GetLoopEndIndex()) + 1u),
        "loop end position"));

    boost::shared_ptr<AiffChunks::CInstrumentChunk> instrument(new AiffChunks::CInstrumentChunk);
    const double key = wave.GetKey2();
    // Key 59.75 gives base note 60 and detune -25, and 60.5 gives 61 and -50. Both lines have to
    // round the same way for the two fields to add up to the key.
    instrument->baseNote = RoundClampToInt8(key);
    instrument->detune = RoundClampToInt8((key - RoundHalfAwayFromZero(key)) * 100.0);
    instrument->lowNote = 1;
    instrument->highNote = 127;
    instrument->lowVelocity = 1;
    instrument->highVelocity = 127;
    instrument->gain = 0;
    // A one-shot wave names its markers too, with play mode 0, so ReadLoop can restore its loop
    // positions.
    instrument->sustainLoop = {PlayModeOf(loop.GetLoopMode()), kLoopStartMarker, kLoopEndMarker};
    instrument->releaseLoop = {kNoLooping, 0, 0};

    boost::shared_ptr<AiffChunks::CTextChunk> name(new AiffChunks::CTextChunk(ChunkId::NAME));
    name->text = wave.GetName();

    // A container writes its children in the order they were added, so this is the order in the
    // file.
    dto->push_back(common);
    dto->push_back(sound);
    dto->push_back(markers);
    dto->push_back(instrument);
    dto->push_back(name);
    return dto;
}

} // namespace SL
