/*
 * Reads and writes the chunks of a RIFF WAVE file field by field, in the order the file stores
 * them. The factory picks a chunk object by id; its ReadData fills the public fields from the
 * stream and its WriteData puts them out again, both reporting the stream's fail state. In the
 * format and sampler chunks the size from the chunk header decides how much is read. The format
 * chunk also resolves an extensible format to a plain tag, which relies on an earlier successful
 * read.
 */
#include "sound/waves/RiffWaveFileChunks.h"

#include "sound/waves/ChunkFields.h"

#include <algorithm>
#include <cstring>

namespace SL {

namespace {

using CRiffFields = CChunkFields<CRiffWaveFileChunks::kByteOrder>;

// Six 32-bit fields for each CSampleLoop: 6 * 4 = 24.
constexpr std::uint64_t kSampleLoopBytes = 24;
// Nine 32-bit fields ahead of the loops: 9 * 4 = 36. Signed, so that a chunk size below 36 gives a
// negative difference that can be clamped to 0.
constexpr std::int64_t kSamplerHeadBytes = 36;
// Size of an extensible format chunk: the plain 18 bytes, valid bits,
// channel mask and sub-format GUID.
constexpr std::int64_t kExtensibleFormatBytes = 40;

// The GUID of a sub-format that is a plain format tag: the tag in its first
// two bytes, then always these.
constexpr unsigned char kPlainTagGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

} // namespace

// Null stands for an id that has no class here. The keepData setting reaches the data chunk alone.
std::unique_ptr<CIffChunk> CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory::CreateChunk(
    CIffChunk::CFourCharacterCode id)
{
    if (id == ChunkId::FMT)
        return std::make_unique<CFormatChunk>();
    if (id == ChunkId::DATA)
        return std::make_unique<CDataChunk>(keepData);
    if (id == ChunkId::SMPL)
        return std::make_unique<CSamplerChunk>();
    if (id == ChunkId::FACT)
        return std::make_unique<CFactChunk>();
    return nullptr;
}

CRiffWaveFileChunks::CRiffWaveChunk::CRiffWaveChunk(boost::shared_ptr<IChunkFactory> factory)
    : CIffContainerChunk(kByteOrder, ChunkId::RIFF, ChunkId::WAVE, std::move(factory))
{
}

// ---------------------------------------------------------------------------

CRiffWaveFileChunks::CFormatChunk::CFormatChunk()
    : CIffChunk(kByteOrder, ChunkId::FMT)
{
}

bool CRiffWaveFileChunks::CFormatChunk::ReadData(std::istream& stream)
{
    CRiffFields::Read(stream, formatTag);
    CRiffFields::Read(stream, channelCount);
    CRiffFields::Read(stream, sampleRate);
    CRiffFields::Read(stream, averageBytesPerSecond);
    CRiffFields::Read(stream, blockAlignment);
    CRiffFields::Read(stream, bitsPerSample);
    // A 16-byte chunk ends here; reading the extra size as well would take two bytes of what
    // follows it.
    if (GetHeader().GetSize() != 16)
        CRiffFields::Read(stream, extraFormatSize);
    // Cleared first, so an object that is read again does not go on using the sub-format of an
    // earlier chunk.
    extended = false;
    if (formatTag == kExtensible && GetHeader().GetSize() >= kExtensibleFormatBytes) {
        CRiffFields::Read(stream, validBitsPerSample);
        CRiffFields::Read(stream, channelMask);
        stream.read(reinterpret_cast<char*>(subFormat), sizeof subFormat);
        extended = !stream.fail();
    }
    return !stream.fail();
}

std::uint16_t CRiffWaveFileChunks::CFormatChunk::GetSampleFormatTag() const
{
    if (!extended || std::memcmp(subFormat + 2, kPlainTagGuidTail, sizeof kPlainTagGuidTail) != 0)
        return formatTag;
    // The tag is stored low byte first: bytes 03 00 give 3 | 0 << 8 = 3, which is kIeeeFloat.
    return static_cast<std::uint16_t>(subFormat[0] | subFormat[1] << 8);
}

bool CRiffWaveFileChunks::CFormatChunk::WriteData(std::ostream& stream)
{
    CRiffFields::Write(stream, formatTag);
    CRiffFields::Write(stream, channelCount);
    CRiffFields::Write(stream, sampleRate);
    CRiffFields::Write(stream, averageBytesPerSecond);
    CRiffFields::Write(stream, blockAlignment);
    CRiffFields::Write(stream, bitsPerSample);
    // Written whatever its value, which keeps the length fixed: 2 + 2 + 4 + 4 + 2 + 2 + 2 = 18
    // bytes.
    CRiffFields::Write(stream, extraFormatSize);
    return !stream.fail();
}

// ---------------------------------------------------------------------------

CRiffWaveFileChunks::CDataChunk::CDataChunk(bool keepData)
    : CIffDataChunk(kByteOrder, ChunkId::DATA, keepData)
{
}

// ---------------------------------------------------------------------------

CRiffWaveFileChunks::CFactChunk::CFactChunk()
    : CIffChunk(kByteOrder, ChunkId::FACT)
{
}

bool CRiffWaveFileChunks::CFactChunk::ReadData(std::istream& stream)
{
    CRiffFields::Read(stream, sampleLength);
    return !stream.fail();
}

bool CRiffWaveFileChunks::CFactChunk::WriteData(std::ostream& stream)
{
    CRiffFields::Write(stream, sampleLength);
    return !stream.fail();
}

// ---------------------------------------------------------------------------

CRiffWaveFileChunks::CSamplerChunk::CSamplerChunk()
    : CIffChunk(kByteOrder, ChunkId::SMPL)
{
}

bool CRiffWaveFileChunks::CSamplerChunk::ReadData(std::istream& stream)
{
    for (std::uint32_t* field : {&manufacturer, &product, &samplePeriod, &midiUnityNote, &midiPitchFraction,
                                 &smpteFormat, &smpteOffset, &sampleLoopCount, &samplerDataLength})
        CRiffFields::Read(stream, *field);
    // Emptied before the failure check, so a truncated head leaves no loops or data from an
    // earlier read.
    loops.clear();
    samplerData.clear();
    if (stream.fail())
        return false;
    // Both counts come from the file: only what the chunk holds is read (the
    // chunk itself fits in the file), so an overstated count costs nothing.
    std::uint64_t room = static_cast<std::uint64_t>(std::max<std::int64_t>(GetHeader().GetSize() - kSamplerHeadBytes, 0));
    // With a chunk size of 60 and a stated count of 5, room is 24 and min(5, 24 / 24) gives 1
    // loop, while sampleLoopCount still says 5.
    const std::uint64_t loopCount = std::min<std::uint64_t>(sampleLoopCount, room / kSampleLoopBytes);
    room -= loopCount * kSampleLoopBytes;
    loops.resize(static_cast<std::size_t>(loopCount));
    for (CSampleLoop& loop : loops) {
        for (std::uint32_t* field : {&loop.cuePointId, &loop.type, &loop.start, &loop.end, &loop.fraction,
                                     &loop.playCount})
            CRiffFields::Read(stream, *field);
    }
    // The loops come first in the chunk, so the sampler data gets only the bytes they leave.
    samplerData.resize(static_cast<std::size_t>(std::min<std::uint64_t>(samplerDataLength, room)));
    stream.read(reinterpret_cast<char*>(samplerData.data()), static_cast<std::streamsize>(samplerData.size()));
    return !stream.fail();
}

bool CRiffWaveFileChunks::CSamplerChunk::WriteData(std::ostream& stream)
{
    // Both counts must be set before the head goes out, because the list below copies their
    // values. An overstated count kept from reading is replaced here too.
    sampleLoopCount = static_cast<std::uint32_t>(loops.size());
    samplerDataLength = static_cast<std::uint32_t>(samplerData.size());
    for (std::uint32_t field : {manufacturer, product, samplePeriod, midiUnityNote, midiPitchFraction, smpteFormat,
                                smpteOffset, sampleLoopCount, samplerDataLength})
        CRiffFields::Write(stream, field);
    for (const CSampleLoop& loop : loops) {
        for (std::uint32_t field : {loop.cuePointId, loop.type, loop.start, loop.end, loop.fraction, loop.playCount})
            CRiffFields::Write(stream, field);
    }
    stream.write(reinterpret_cast<const char*>(samplerData.data()), static_cast<std::streamsize>(samplerData.size()));
    return !stream.fail();
}

} // namespace SL
