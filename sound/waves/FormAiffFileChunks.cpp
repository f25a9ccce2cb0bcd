/*
 * Reads and writes the bodies of the AIFF chunks field by field, big-endian, while the base
 * classes take care of identifier, size and final padding. A container's walk asks the factory for
 * an object by identifier and has it read itself. Several ReadData methods rely on a header
 * already read, because the chunk size decides whether an optional field is there and how many
 * records fit. On writing, the counts and lengths of markers and comments are taken anew from the
 * vectors and strings.
 */
#include "sound/waves/FormAiffFileChunks.h"

#include "foundation/gt/EndianedStreamUtilities.h"
#include "sound/waves/ChunkFields.h"

namespace SL {

namespace {

using CAiffFields = CChunkFields<CFormAiffFileChunks::kByteOrder>;

// The smallest marker (empty name and its pad byte) and comment (empty text).
constexpr std::int64_t kMinimumMarkerBytes = 8;
// A marker has 2 + 4 + 1 bytes of fields and a pad byte, a comment 4 + 2 + 2 bytes of fields.
constexpr std::int64_t kMinimumCommentBytes = 8;

} // namespace

std::unique_ptr<CIffChunk> CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory::CreateChunk(
    CIffChunk::CFourCharacterCode id)
{
    if (id == ChunkId::COMM)
        return std::make_unique<CCommonChunk>();
    if (id == ChunkId::SSND)
        return std::make_unique<CSoundDataChunk>(keepData);
    if (id == ChunkId::MARK)
        return std::make_unique<CMarkerChunk>();
    if (id == ChunkId::INST)
        return std::make_unique<CInstrumentChunk>();
    if (id == ChunkId::MIDI)
        return std::make_unique<CMidiDataChunk>();
    if (id == ChunkId::AESD)
        return std::make_unique<CAudioRecordingChunk>();
    if (id == ChunkId::APPL)
        return std::make_unique<CApplicationSpecificChunk>();
    if (id == ChunkId::COMT)
        return std::make_unique<CCommentsChunk>();
    // One class serves four identifiers, so it must be told which: ReadHeader refuses a header
    // whose identifier differs from the object's.
    if (id == ChunkId::NAME || id == ChunkId::AUTH || id == ChunkId::COPYRIGHT || id == ChunkId::ANNO)
        return std::make_unique<CTextChunk>(id);
    // Null is not an error: CreateChild then leaves the child empty and the walk steps over the
    // chunk by its size.
    return nullptr;
}

CFormAiffFileChunks::CFormAiffChunk::CFormAiffChunk(boost::shared_ptr<IChunkFactory> factory)
    : CIffContainerChunk(kByteOrder, ChunkId::FORM, ChunkId::AIFF, std::move(factory))
{
}

bool CFormAiffFileChunks::CFormAiffChunk::AcceptsFormType(const CIffChunk::CFourCharacterCode& read)
{
    // Set on every call, so an object read twice does not keep the flag of the first file.
    compressedForm = read == ChunkId::AIFC;
    return compressedForm || read == ChunkId::AIFF;
}

// ---------------------------------------------------------------------------

CFormAiffFileChunks::CCommonChunk::CCommonChunk()
    : CIffChunk(kByteOrder, ChunkId::COMM)
{
}

bool CFormAiffFileChunks::CCommonChunk::ReadData(std::istream& stream)
{
    CAiffFields::Read(stream, channelCount);
    CAiffFields::Read(stream, sampleFrameCount);
    CAiffFields::Read(stream, sampleSize);
    GT::CEndianedStreamUtilities(kByteOrder).ReadExtended(stream, sampleRate);
    compressionType = CIffChunk::CFourCharacterCode();
    // The fields above take 2 + 4 + 2 + 10 = 18 bytes, so the four bytes of the compression type
    // are there only from size 22 on. After an 18-byte chunk they would belong to the next chunk.
    if (GetHeader().GetSize() >= 22)
        compressionType.Read(stream);
    return !stream.fail();
}

bool CFormAiffFileChunks::CCommonChunk::WriteData(std::ostream& stream)
{
    CAiffFields::Write(stream, channelCount);
    CAiffFields::Write(stream, sampleFrameCount);
    CAiffFields::Write(stream, sampleSize);
    GT::CEndianedStreamUtilities(kByteOrder).WriteExtended(stream, sampleRate);
    return !stream.fail();
}

// ---------------------------------------------------------------------------

CFormAiffFileChunks::CSoundDataChunk::CSoundDataChunk(bool keepData)
    : CIffDataChunk(kByteOrder, ChunkId::SSND, keepData)
{
}

std::uint32_t CFormAiffFileChunks::CSoundDataChunk::GetDataSize() const
{
    // The base class sizes its buffer by this, so the 8 bytes of offset and block size must not
    // count: a chunk of 1008 bytes holds 1000. Sizes up to 8 give 0 instead of wrapping.
    const std::int64_t size = GetHeader().GetSize();
    return size > 8 ? static_cast<std::uint32_t>(size - 8) : 0u;
}

bool CFormAiffFileChunks::CSoundDataChunk::ReadData(std::istream& stream)
{
    // Offset and block size are part of the chunk: a smaller one is damaged.
    if (GetHeader().GetSize() < 8)
        return false;
    // Both fields have to be taken before the base class reads the rest. The offset is only stored
    // here; FormAiffDtoToWave drops the padding it describes.
    CAiffFields::Read(stream, offset);
    CAiffFields::Read(stream, blockSize);
    if (stream.fail())
        return false;
    return CIffDataChunk::ReadData(stream);
}

bool CFormAiffFileChunks::CSoundDataChunk::WriteData(std::ostream& stream)
{
    CAiffFields::Write(stream, offset);
    CAiffFields::Write(stream, blockSize);
    if (stream.fail())
        return false;
    return CIffDataChunk::WriteData(stream);
}

// ---------------------------------------------------------------------------

CFormAiffFileChunks::CMarkerChunk::CMarkerChunk()
    : CIffChunk(kByteOrder, ChunkId::MARK)
{
}

bool CFormAiffFileChunks::CMarkerChunk::ReadData(std::istream& stream)
{
    CAiffFields::Read(stream, markerCount);
    markers.clear();
    // Records are read while the chunk holds another one whole: a count
    // larger than the chunk can hold reads the markers that are there.
    std::int64_t room = GetHeader().GetSize() - 2;
    for (std::uint32_t i = 0; i < markerCount && room >= kMinimumMarkerBytes && !stream.fail(); ++i) {
        CMarker marker;
        CAiffFields::Read(stream, marker.id);
        CAiffFields::Read(stream, marker.position);
        CAiffFields::Read(stream, marker.nameLength);
        // Length byte and name together take an even number of bytes.
        const std::int64_t bytes = 7 + marker.nameLength + ((marker.nameLength & 1) == 0 ? 1 : 0);
        // The 7 bytes are id, position and length byte: a name of 18 takes 7 + 18 + 1 = 26, one of
        // 17 takes 24. A record larger than the room ends the loop without failing, so the markers
        // before it are kept.
        if (bytes > room)
            break;
        ReadByteString(stream, marker.nameLength, marker.name);
        if ((marker.nameLength & 1) == 0)
            stream.ignore(1);
        room -= bytes;
        if (!stream.fail())
            markers.push_back(std::move(marker));
    }
    return !stream.fail();
}

bool CFormAiffFileChunks::CMarkerChunk::WriteData(std::ostream& stream)
{
    if (markers.size() > 0xFFFF)
        return false;
    // All names are checked before the first byte of the body goes out, so a refusal does not
    // leave half a marker list.
    for (const CMarker& marker : markers) {
        if (marker.name.size() > 0xFF)
            return false;
    }
    markerCount = static_cast<std::uint16_t>(markers.size());
    CAiffFields::Write(stream, markerCount);
    for (CMarker& marker : markers) {
        CAiffFields::Write(stream, marker.id);
        CAiffFields::Write(stream, marker.position);
        marker.nameLength = static_cast<std::uint8_t>(marker.name.size());
        CAiffFields::Write(stream, marker.nameLength);
        stream.write(marker.name.data(), static_cast<std::streamsize>(marker.name.size()));
        // The length byte counts towards the even total, so it is the even names that need a pad.
        if ((marker.nameLength & 1) == 0)
            stream.put('\0');
    }
    return !stream.fail();
}

// ---------------------------------------------------------------------------

CFormAiffFileChunks::CInstrumentChunk::CInstrumentChunk()
    : CIffChunk(kByteOrder, ChunkId::INST)
{
}

bool CFormAiffFileChunks::CInstrumentChunk::ReadData(std::istream& stream)
{
    // The list order is the file order: six single bytes, then a two-byte gain and two loops of 6
    // bytes, 20 in all. WriteData has to keep the same order.
    for (std::int8_t* field : {&baseNote, &detune, &lowNote, &highNote, &lowVelocity, &highVelocity})
        CAiffFields::Read(stream, *field);
    CAiffFields::Read(stream, gain);
    for (CLoop* loop : {&sustainLoop, &releaseLoop}) {
        CAiffFields::Read(stream, loop->playMode);
        CAiffFields::Read(stream, loop->beginMarker);
        CAiffFields::Read(stream, loop->endMarker);
    }
    return !stream.fail();
}

bool CFormAiffFileChunks::CInstrumentChunk::WriteData(std::ostream& stream)
{
    for (std::int8_t field : {baseNote, detune, lowNote, highNote, lowVelocity, highVelocity})
        CAiffFields::Write(stream, field);
    CAiffFields::Write(stream, gain);
    for (const CLoop* loop : {&sustainLoop, &releaseLoop}) {
        CAiffFields::Write(stream, loop->playMode);
        CAiffFields::Write(stream, loop->beginMarker);
        CAiffFields::Write(stream, loop->endMarker);
    }
    return !stream.fail();
}

// ---------------------------------------------------------------------------

CFormAiffFileChunks::CCommentsChunk::CCommentsChunk()
    : CIffChunk(kByteOrder, ChunkId::COMT)
{
}

bool CFormAiffFileChunks::CCommentsChunk::ReadData(std::istream& stream)
{
    CAiffFields::Read(stream, commentCount);
    comments.clear();
    // The count itself has used 2 bytes of the chunk.
    std::int64_t room = GetHeader().GetSize() - 2;
    for (std::uint32_t i = 0; i < commentCount && room >= kMinimumCommentBytes && !stream.fail(); ++i) {
        CComment comment;
        CAiffFields::Read(stream, comment.timeStamp);
        CAiffFields::Read(stream, comment.markerId);
        CAiffFields::Read(stream, comment.textLength);
        // Here the fixed fields take an even 8 bytes, so odd texts get the pad, unlike marker
        // names: 5 bytes of text make 8 + 5 + 1 = 14.
        const std::int64_t bytes = 8 + comment.textLength + (comment.textLength & 1);
        if (bytes > room)
            break;
        ReadByteString(stream, comment.textLength, comment.text);
        if ((comment.textLength & 1) != 0)
            stream.ignore(1);
        room -= bytes;
        if (!stream.fail())
            comments.push_back(std::move(comment));
    }
    return !stream.fail();
}

bool CFormAiffFileChunks::CCommentsChunk::WriteData(std::ostream& stream)
{
    if (comments.size() > 0xFFFF)
        return false;
    // As with markers, every length is checked before the first write.
    for (const CComment& comment : comments) {
        if (comment.text.size() > 0xFFFF)
            return false;
    }
    commentCount = static_cast<std::uint16_t>(comments.size());
    CAiffFields::Write(stream, commentCount);
    for (CComment& comment : comments) {
        CAiffFields::Write(stream, comment.timeStamp);
        CAiffFields::Write(stream, comment.markerId);
        comment.textLength = static_cast<std::uint16_t>(comment.text.size());
        CAiffFields::Write(stream, comment.textLength);
        stream.write(comment.text.data(), static_cast<std::streamsize>(comment.text.size()));
        if ((comment.textLength & 1) != 0)
            stream.put('\0');
    }
    return !stream.fail();
}

// ---------------------------------------------------------------------------

CFormAiffFileChunks::CTextChunk::CTextChunk(const CIffChunk::CFourCharacterCode& id)
    : CIffChunk(kByteOrder, id)
{
}

bool CFormAiffFileChunks::CTextChunk::ReadData(std::istream& stream)
{
    // The whole chunk is the text, without a length field. ReadHeader has refused negative sizes,
    // so the cast cannot turn one into a huge count.
    return ReadByteString(stream, static_cast<std::uint64_t>(GetHeader().GetSize()), text);
}

bool CFormAiffFileChunks::CTextChunk::WriteData(std::ostream& stream)
{
    // No pad is written here: UpdateSize adds it after an odd size, and leaves it out of the size.
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    return !stream.fail();
}

// ---------------------------------------------------------------------------

CFormAiffFileChunks::CUnheldChunk::CUnheldChunk(const CIffChunk::CFourCharacterCode& id)
    : CIffChunk(kByteOrder, id)
{
}

bool CFormAiffFileChunks::CUnheldChunk::ReadData(std::istream& stream)
{
    // Nothing is consumed, since the walk finds the next chunk from the header's size.
    return !stream.fail();
}

bool CFormAiffFileChunks::CUnheldChunk::WriteData(std::ostream& stream)
{
    // With no data written, UpdateSize stores a size of 0.
    return !stream.fail();
}

} // namespace SL
