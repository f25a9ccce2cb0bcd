/*
 * Reads and writes chunks made of a four-byte identifier, a 32-bit size, the data and a pad byte
 * after odd data. Writing sends the header first, then the data, then seeks back to fill in the
 * size; reading tries the header in a temporary and adopts it only if it is acceptable. A
 * container walks its children with CChildReader: Open, then Begin, then CreateChild and Next in
 * turn while the state is ON_CHILD. The walk moves to absolute positions taken from the headers,
 * so the stream must be seekable.
 */
#include "sound/waves/IffChunk.h"

#include "foundation/gt/EndianedStreamUtilities.h"
#include "sound/waves/ChunkFields.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace SL {

namespace {

bool IsGood(const std::ios& stream)
{
    // Reaching the end of the stream alone is no failure; a read that came up short is.
    return !stream.fail();
}

std::int64_t InputPosition(std::istream& stream)
{
    if (stream.fail())
        return -1;
    return static_cast<std::int64_t>(stream.tellg());
}

} // namespace

// Measures by seeking to the end and back, and gives -1 when the stream has failed or cannot seek.
std::int64_t GetBytesLeft(std::istream& stream)
{
    const std::int64_t position = InputPosition(stream);
    if (position < 0)
        return -1;
    const std::ios::iostate state = stream.rdstate();
    stream.seekg(0, std::ios_base::end);
    const std::int64_t end = InputPosition(stream);
    // The saved state goes back first: a failbit from the seek to the end would keep the next seek
    // from doing anything.
    stream.clear(state);
    stream.seekg(position, std::ios_base::beg);
    if (end < 0 || stream.fail())
        return -1;
    return end > position ? end - position : 0;
}

bool CheckBytesLeft(std::istream& stream, std::uint64_t count)
{
    if (stream.fail())
        return false;
    const std::int64_t left = GetBytesLeft(stream);
    // An unknown length passes, which leaves it to the read itself to find the end.
    if (left >= 0 && count > static_cast<std::uint64_t>(left)) {
        stream.setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

bool ReadByteString(std::istream& stream, std::uint64_t count, std::string& text)
{
    text.clear();
    // Short texts (marker names) are read at once: asking the stream for its
    // length costs more than the few bytes at stake.
    if (count > 4096 && !CheckBytesLeft(stream, count))
        return false;
    // Sized for the request, then cut to what arrived: with 6 of 10 bytes left the text holds 6
    // and the result is false.
    text.resize(static_cast<std::size_t>(count));
    stream.read(text.data(), static_cast<std::streamsize>(count));
    text.resize(static_cast<std::size_t>(stream.gcount()));
    return IsGood(stream);
}

// ---------------------------------------------------------------------------
// Identifier

bool CIffChunk::CFourCharacterCode::Read(std::istream& stream)
{
    // Only four of the eight zeroed bytes are filled, so strnlen finds an end. A zero byte ends
    // the identifier, while trailing spaces stay part of it.
    char bytes[8] = {};
    stream.read(bytes, 4);
    text.assign(bytes, ::strnlen(bytes, sizeof bytes));
    return IsGood(stream);
}

bool CIffChunk::CFourCharacterCode::Write(std::ostream& stream)
{
    char bytes[4] = {};
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 4));
    stream.write(bytes, 4);
    return IsGood(stream);
}

// ---------------------------------------------------------------------------
// Header

CIffChunk::CHeader& CIffChunk::CHeader::operator=(const CHeader& other)
{
    CHeader copy(other);
    Swap(copy);
    return *this;
}

void CIffChunk::CHeader::Swap(CHeader& other) noexcept
{
    // The byte order is not exchanged: each header keeps its own.
    id.Swap(other.id);
    std::swap(size, other.size);
    std::swap(dataPosition, other.dataPosition);
}

bool CIffChunk::CHeader::Read(std::istream& stream)
{
    const GT::CEndianedStreamUtilities io(GetByteOrder());
    id.Read(stream);
    std::uint32_t stored = 0;
    io.ReadInteger(stream, stored);
    // The field is a signed 32-bit value: from 2^31 up it reads as negative,
    // which every reader refuses.
    size = static_cast<std::int32_t>(stored);
    // This is the first byte of the data, 8 past the header's start. SkipData, UpdateSize and the
    // child walk all count from it.
    dataPosition = InputPosition(stream);
    return IsGood(stream);
}

bool CIffChunk::CHeader::Write(std::ostream& stream)
{
    const GT::CEndianedStreamUtilities io(GetByteOrder());
    id.Write(stream);
    // Whatever size is held now is a placeholder until UpdateSize.
    io.WriteInteger(stream, static_cast<std::uint32_t>(size));
    dataPosition = stream.fail() ? -1 : static_cast<std::int64_t>(stream.tellp());
    return IsGood(stream);
}

bool CIffChunk::CHeader::UpdateSize(std::ostream& stream)
{
    if (stream.fail() || dataPosition < 4)
        return false;
    const std::int64_t end = stream.tellp();
    const std::int64_t written = end - dataPosition;
    // A size the field cannot hold would give a file no reader accepts.
    if (end < 0 || written < 0 || written > std::numeric_limits<std::int32_t>::max()) {
        stream.setstate(std::ios_base::failbit);
        return false;
    }
    // With the data at 20 and the end at 25 the size is 5, stored at 16, and the pad goes to 25,
    // so the next chunk starts at 26. The pad is not counted here, but it is in the size of an
    // enclosing container.
    size = written;
    const GT::CEndianedStreamUtilities io(GetByteOrder());
    stream.seekp(dataPosition - 4, std::ios_base::beg);
    io.WriteInteger(stream, static_cast<std::uint32_t>(size));
    // Back to the end before the pad, which would otherwise overwrite the first data byte.
    stream.seekp(end, std::ios_base::beg);
    if ((size & 1) != 0)
        stream.put('\0');
    return IsGood(stream);
}

bool CIffChunk::CHeader::SkipData(std::istream& stream)
{
    if (dataPosition < 0 || size < 0) {
        stream.setstate(std::ios_base::failbit);
        return false;
    }
    // Counted from the data's start, so it does not matter how far ReadData got; data at 20 with
    // size 5 leads to 26.
    stream.seekg(dataPosition + size + (size & 1), std::ios_base::beg);
    return IsGood(stream);
}

// ---------------------------------------------------------------------------
// Chunk

CIffChunk::CIffChunk(int byteOrder, const CFourCharacterCode& id)
    : GT::CEndianed(byteOrder)
    , header(byteOrder, id)
{
}

bool CIffChunk::Write(std::ostream& stream)
{
    return header.Write(stream) && WriteData(stream) && header.UpdateSize(stream);
}

bool CIffChunk::Read(std::istream& stream)
{
    if (!ReadHeader(stream))
        return false;
    return ReadData(stream);
}

bool CIffChunk::ReadHeader(std::istream& stream)
{
    // Read aside, so that a refused header leaves the chunk's own untouched.
    CHeader read(GetByteOrder());
    if (!read.Read(stream) || read.GetDataPosition() < 0)
        return false;
    if (!(read.GetId() == header.GetId()))
        return false;
    sizeUnknown = false;
    if (TakesWhatIsLeft()) {
        // A size from 2^31 up, or 0 where 0 is a placeholder, is unknown; one
        // past the end of the stream is cut short. Either way the data is
        // what is left.
        const std::int64_t left = GetBytesLeft(stream);
        sizeUnknown = read.GetSize() < 0 || (read.GetSize() == 0 && zeroSizeUnknown);
        // A claimed 1000 bytes with 600 left becomes 600. If the length of the stream cannot be
        // told, a known size is kept and an unknown one is refused.
        if (sizeUnknown || (left >= 0 && read.GetSize() > left)) {
            if (left < 0)
                return false;
            read.SetSize(std::min<std::int64_t>(left, std::numeric_limits<std::int32_t>::max()));
        }
    }
    if (read.GetSize() < 0)
        return false;
    header.Swap(read);
    return true;
}

// ---------------------------------------------------------------------------
// Data chunk

CIffDataChunk::CIffDataChunk(int byteOrder, const CFourCharacterCode& id, bool keepData)
    : CIffChunk(byteOrder, id)
    , CStreamableData(keepData)
{
}

std::uint32_t CIffDataChunk::GetDataSize() const
{
    const std::int64_t size = GetHeader().GetSize();
    return size > 0 ? static_cast<std::uint32_t>(size) : 0u;
}

bool CIffDataChunk::ReadData(std::istream& stream)
{
    if (IsDataKept()) {
        // Checked before the reserve, so that a size larger than the stream fails here instead of
        // asking for gigabytes.
        if (!CheckBytesLeft(stream, GetDataSize()))
            return false;
        GetBuffer()->reserve(GetDataSize());
    }
    return CStreamableData::Read(stream);
}

bool CIffDataChunk::WriteData(std::ostream& stream)
{
    return CStreamableData::Write(stream);
}

// ---------------------------------------------------------------------------
// Container

CIffContainerChunk::CIffContainerChunk(int byteOrder, const CFourCharacterCode& id,
                                       const CFourCharacterCode& formType,
                                       boost::shared_ptr<IChunkFactory> factory)
    : CIffChunk(byteOrder, id)
    , formType(formType)
    , factory(std::move(factory))
{
}

CIffContainerChunk::CIffContainerChunk(int byteOrder, const CFourCharacterCode& id,
                                       boost::shared_ptr<IChunkFactory> factory)
    : CIffContainerChunk(byteOrder, id, CFourCharacterCode(), std::move(factory))
{
}

bool CIffContainerChunk::ReadFormType(std::istream& stream)
{
    if (formType.GetText().empty())
        return true;
    CFourCharacterCode read;
    read.Read(stream);
    // The type read is judged but not stored; a later write uses the constructor's.
    return IsGood(stream) && AcceptsFormType(read);
}

bool CIffContainerChunk::ReadData(std::istream&)
{
    // The children are read by Read, which overrides the base version that would come here.
    return false;
}

bool CIffContainerChunk::WriteData(std::ostream& stream)
{
    if (!formType.GetText().empty() && !formType.Write(stream))
        return false;
    for (const auto& child : *this) {
        if (child && !child->Write(stream))
            return false;
    }
    return true;
}

bool CIffContainerChunk::Read(std::istream& stream)
{
    CChildReader reader(stream);
    if (!reader.Open(*this))
        return false;
    for (reader.Begin(); reader.GetState() == CChildReader::ON_CHILD; reader.Next()) {
        std::unique_ptr<CIffChunk> child;
        // False means a chunk of a known kind could not be read and fails the whole container;
        // true with an empty child means the chunk was passed over.
        if (!reader.CreateChild(child))
            return false;
        if (child)
            push_back(boost::shared_ptr<CIffChunk>(child.release()));
    }
    // Also when a child header could not be read (a file shorter than its
    // container says): what was read is kept.
    return true;
}

CIffChunk* CIffContainerChunk::FindChunk(const CFourCharacterCode& id) const
{
    // The first match counts, and the container keeps ownership.
    for (const auto& child : *this) {
        if (child && child->GetHeader().GetId() == id)
            return child.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Child reader

bool CIffContainerChunk::CChildReader::Open(CIffContainerChunk& opened)
{
    if (!opened.ReadHeader(stream) || !opened.ReadFormType(stream))
        return false;
    container = &opened;
    // Stays -1 when the length cannot be told, and CreateChild then leaves out the comparison with
    // the end.
    streamEnd = -1;
    const std::int64_t left = GetBytesLeft(stream);
    if (left >= 0)
        streamEnd = InputPosition(stream) + left;
    return true;
}

std::int64_t CIffContainerChunk::CChildReader::ContainerBegin() const
{
    // A form type takes the first 4 bytes of the data: with data at 8 the children begin at 12.
    return container->GetHeader().GetDataPosition() + (container->GetFormType().GetText().empty() ? 0 : 4);
}

std::int64_t CIffContainerChunk::CChildReader::ContainerEnd() const
{
    return container->GetHeader().GetDataEnd();
}

void CIffContainerChunk::CChildReader::Begin()
{
    current.reset();
    // The early returns below leave this state, which ends the walk.
    state = NO_HEADER;
    if (container == nullptr)
        return;
    stream.seekg(ContainerBegin(), std::ios_base::beg);
    const std::int64_t position = InputPosition(stream);
    if (position < 0)
        return;
    if (position < container->GetHeader().GetDataPosition() || position >= ContainerEnd()) {
        state = PAST_END;
        return;
    }
    ReadNextHeader();
}

void CIffContainerChunk::CChildReader::Next()
{
    if (state != ON_CHILD)
        return;
    // Uses the size CreateChild may have corrected, so it has to come before the reset.
    const bool skipped = current->SkipData(stream);
    current.reset();
    if (!skipped) {
        state = NO_HEADER;
        return;
    }
    const std::int64_t position = InputPosition(stream);
    if (position >= container->GetHeader().GetDataPosition() && position < ContainerEnd())
        ReadNextHeader();
    else
        state = PAST_END;
}

void CIffContainerChunk::CChildReader::ReadNextHeader()
{
    state = NO_HEADER;
    auto header = std::make_unique<CHeader>(container->GetByteOrder());
    // A size from 2^31 up is kept: a chunk that takes what is left reads it
    // as unknown, any other ends the walk.
    if (!header->Read(stream) || header->GetDataPosition() < 0)
        return;
    // A child must start inside its container; whether its data also ends
    // there is checked once it has been read.
    const std::int64_t dataPosition = header->GetDataPosition();
    // Equality is allowed: an empty chunk may end exactly with its container.
    if (dataPosition < container->GetHeader().GetDataPosition() || dataPosition > ContainerEnd())
        return;
    // Back over the 8 header bytes, because the chunk reads its header again itself in
    // CreateChild.
    stream.seekg(dataPosition - 8, std::ios_base::beg);
    if (stream.fail())
        return;
    current = std::move(header);
    state = ON_CHILD;
}

bool CIffContainerChunk::CChildReader::CreateChild(std::unique_ptr<CIffChunk>& child)
{
    child.reset();
    if (state != ON_CHILD)
        return false;
    const boost::shared_ptr<IChunkFactory> factory = container->GetFactory();
    if (!factory)
        return true;
    std::unique_ptr<CIffChunk> chunk = factory->CreateChunk(current->GetId());
    if (!chunk)
        return true;
    const bool cut = current->GetSize() < 0 || (streamEnd >= 0 && current->GetDataEnd() > streamEnd);
    if (cut && !chunk->TakesWhatIsLeft()) {
        // A chunk cut short by the end of the file (or claiming gigabytes)
        // is the end of what can be read: the chunks before it are kept.
        current.reset();
        state = NO_HEADER;
        return true;
    }
    // A size of 0 counts as a placeholder only when the container's own size was unknown too.
    chunk->SetZeroSizeUnknown(container->IsSizeUnknown());
    if (!chunk->Read(stream))
        return false;
    const std::int64_t position = InputPosition(stream);
    // A chunk that read beyond its container is refused, unless it takes what is left and so may
    // outgrow the size the container claims.
    if (position < 0 || (position > ContainerEnd() && !chunk->TakesWhatIsLeft()))
        return false;
    // The walk goes on after the data the chunk actually took.
    current->SetSize(chunk->GetHeader().GetSize());
    child = std::move(chunk);
    return true;
}

} // namespace SL
