#pragma once

#include "foundation/gt/Endianed.h"
#include "sound/formats/StreamableData.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace SL {

// Bytes between the stream's read position and its end; -1 when the stream
// cannot tell (failed, or not seekable). Readers compare sizes and counts that
// come from a file against this before they allocate anything for them.
std::int64_t GetBytesLeft(std::istream& stream);

// True when count bytes can still come from the stream. When they cannot, the
// stream is put in its failed state, exactly as the short read would have left
// it, so that callers report the same failure without allocating first.
bool CheckBytesLeft(std::istream& stream, std::uint64_t count);

// One chunk of an IFF-style file (RIFF WAVE, FORM AIFF): a four-character
// identifier, a size and that many data bytes, padded to an even length.
// Numbers are read and written in the chunk's byte order.
class CIffChunk : public GT::CEndianed, public virtual IStreamable
{
public:
    class CFourCharacterCode : public virtual IStreamable
    {
    public:
        CFourCharacterCode() = default;
        CFourCharacterCode(const char* text) : text(text) {}
        CFourCharacterCode(std::string text) : text(std::move(text)) {}

        // Four bytes; the text stops at the first zero byte among them.
        bool Read(std::istream& stream) override;
        // The first four characters of the text (zero bytes when shorter).
        bool Write(std::ostream& stream) override;

        std::string GetText() const { return text; }
        void Swap(CFourCharacterCode& other) noexcept { text.swap(other.text); }

        friend bool operator==(const CFourCharacterCode& a, const CFourCharacterCode& b) { return a.text == b.text; }

    private:
        std::string text;
    };

    class CHeader : public GT::CEndianed, public virtual IStreamable
    {
    public:
        explicit CHeader(int byteOrder) : GT::CEndianed(byteOrder) {}
        CHeader(int byteOrder, CFourCharacterCode id) : GT::CEndianed(byteOrder), id(std::move(id)) {}
        CHeader(const CHeader&) = default;
        // Exchanges identifier, size and data position; the byte order stays.
        CHeader& operator=(const CHeader& other);
        void Swap(CHeader& other) noexcept;

        bool Read(std::istream& stream) override;
        // Writes the current size as a placeholder; UpdateSize corrects it.
        bool Write(std::ostream& stream) override;

        // Once the data is written: stores the real size and adds the pad
        // byte after odd-sized data.
        bool UpdateSize(std::ostream& stream);
        // Moves the input past the data and its pad byte.
        bool SkipData(std::istream& stream);

        CFourCharacterCode GetId() const { return id; }
        // Sizes are stored as 32-bit fields and rejected from 2^31 up, but
        // kept 64-bit so that no arithmetic on them can overflow.
        std::int64_t GetSize() const { return size; }
        void SetSize(std::int64_t value) { size = value; }
        // Absolute stream position of the first data byte after the last read
        // or write of this header; -1 when that failed.
        std::int64_t GetDataPosition() const { return dataPosition; }
        // The position one past the data (pad byte not counted).
        std::int64_t GetDataEnd() const { return dataPosition + size; }

    private:
        CFourCharacterCode id;
        std::int64_t size = 0;
        std::int64_t dataPosition = 0;
    };

    CIffChunk(int byteOrder, const CFourCharacterCode& id);

    // Header, data, then the size fix-up.
    bool Write(std::ostream& stream) override;
    // Header, then data. The stream is left where the data read stopped; the
    // container's child reader repositions.
    bool Read(std::istream& stream) override;

    // Reads a header into this chunk; false unless it is this chunk's own
    // identifier with a usable size.
    bool ReadHeader(std::istream& stream);

    virtual bool ReadData(std::istream& stream) = 0;
    virtual bool WriteData(std::ostream& stream) = 0;

    // True for the chunks that hold a file's samples and for containers: a
    // writer that cannot seek back (a pipe) leaves their size 0 or 2^32 - 1,
    // and a cut file holds less than they say. Their data is then whatever
    // the stream still holds. Any other chunk must fit in the stream.
    virtual bool TakesWhatIsLeft() const { return false; }

    // Whether a stored size of 0 stands for "unknown" (the default) or for no
    // data at all. A container whose own size is known says so of its
    // children: their sizes were fixed up with it, and the bytes after an
    // empty sample chunk are the chunks that follow it, not sound.
    void SetZeroSizeUnknown(bool unknown) { zeroSizeUnknown = unknown; }
    // After ReadHeader: the size read was a writer's placeholder.
    bool IsSizeUnknown() const { return sizeUnknown; }

    const CHeader& GetHeader() const { return header; }
    CHeader& GetHeader() { return header; }

private:
    CHeader header;
    bool zeroSizeUnknown = true;
    bool sizeUnknown = false;
};

// A chunk whose data is one raw block of bytes, kept in memory or stepped over.
class CIffDataChunk : public CIffChunk, public CStreamableData
{
public:
    CIffDataChunk(int byteOrder, const CFourCharacterCode& id, bool keepData);

    // Both bases read and write; the chunk's own read and write (header and
    // data) are the ones that count, the streamable part is its data.
    bool Read(std::istream& stream) override { return CIffChunk::Read(stream); }
    bool Write(std::ostream& stream) override { return CIffChunk::Write(stream); }

    std::uint32_t GetDataSize() const override;
    // Kept bytes are read only when the stream can still hold them all, so a
    // size that runs past the end fails before anything is allocated.
    bool ReadData(std::istream& stream) override;
    bool WriteData(std::ostream& stream) override;
};

// A chunk whose data is an optional form type followed by child chunks. The
// container is itself the sequence of its children.
class CIffContainerChunk : public CIffChunk, public std::vector<boost::shared_ptr<CIffChunk>>
{
public:
    class IChunkFactory
    {
    public:
        virtual ~IChunkFactory() = default;
        // A new, unread chunk for the identifier, or none for an identifier
        // the factory does not know (the child is then skipped).
        virtual std::unique_ptr<CIffChunk> CreateChunk(CFourCharacterCode id) = 0;
    };

    // The factories of both file formats: the flag goes to the chunk that holds
    // the samples, which keeps its bytes in memory or only notes their count.
    class CDataKeepingFactory : public IChunkFactory
    {
    public:
        explicit CDataKeepingFactory(bool keepData) : keepData(keepData) {}

    protected:
        bool keepData;
    };

    // Walks the children of a container in an input stream.
    class CChildReader
    {
    public:
        enum EState { ON_CHILD = 0, PAST_END = 1, NO_HEADER = 2 };

        explicit CChildReader(std::istream& stream) : stream(stream) {}

        // Reads the container's header and form type and binds the reader to
        // it; reads no child. Also the probe of whether a stream holds a
        // container of that kind.
        bool Open(CIffContainerChunk& container);
        void Begin();
        void Next();
        // Reads the current child through the container's factory. True with
        // an empty pointer for a child that is skipped.
        bool CreateChild(std::unique_ptr<CIffChunk>& child);

        int GetState() const { return state; }

    private:
        void ReadNextHeader();
        std::int64_t ContainerBegin() const;
        std::int64_t ContainerEnd() const;

        std::istream& stream;
        CIffContainerChunk* container = nullptr;
        std::unique_ptr<CHeader> current;
        // Where the stream ends (-1 when it cannot tell): a child that runs
        // past it is the last one.
        std::int64_t streamEnd = -1;
        int state = NO_HEADER;
    };

    CIffContainerChunk(int byteOrder, const CFourCharacterCode& id, const CFourCharacterCode& formType,
                       boost::shared_ptr<IChunkFactory> factory);
    CIffContainerChunk(int byteOrder, const CFourCharacterCode& id, boost::shared_ptr<IChunkFactory> factory);

    bool Read(std::istream& stream) override;
    using CIffChunk::Write;

    bool TakesWhatIsLeft() const override { return true; }

    bool ReadFormType(std::istream& stream);
    // Whether a form type read from a stream names this kind of container.
    virtual bool AcceptsFormType(const CFourCharacterCode& read) { return read == formType; }

    // A container reads through Read, never through ReadData.
    bool ReadData(std::istream& stream) override;
    bool WriteData(std::ostream& stream) override;

    const CFourCharacterCode& GetFormType() const { return formType; }
    boost::shared_ptr<IChunkFactory> GetFactory() const { return factory; }

    // The first child with the identifier, or null. The container keeps it.
    CIffChunk* FindChunk(const CFourCharacterCode& id) const;

    // The first child with the identifier, when it is of class T.
    template <class T>
    T* FindChunkAs(const CFourCharacterCode& id) const
    {
        return dynamic_cast<T*>(FindChunk(id));
    }

private:
    CFourCharacterCode formType;
    boost::shared_ptr<IChunkFactory> factory;
};

// The identifiers of both file formats.
namespace ChunkId {
inline const CIffChunk::CFourCharacterCode FORM{"FORM"};
inline const CIffChunk::CFourCharacterCode AIFF{"AIFF"};
inline const CIffChunk::CFourCharacterCode AIFC{"AIFC"};
inline const CIffChunk::CFourCharacterCode COMM{"COMM"};
inline const CIffChunk::CFourCharacterCode SSND{"SSND"};
inline const CIffChunk::CFourCharacterCode MARK{"MARK"};
inline const CIffChunk::CFourCharacterCode INST{"INST"};
inline const CIffChunk::CFourCharacterCode MIDI{"MIDI"};
inline const CIffChunk::CFourCharacterCode AESD{"AESD"};
inline const CIffChunk::CFourCharacterCode APPL{"APPL"};
inline const CIffChunk::CFourCharacterCode COMT{"COMT"};
inline const CIffChunk::CFourCharacterCode NAME{"NAME"};
inline const CIffChunk::CFourCharacterCode AUTH{"AUTH"};
inline const CIffChunk::CFourCharacterCode COPYRIGHT{"(c) "};
inline const CIffChunk::CFourCharacterCode ANNO{"ANNO"};
inline const CIffChunk::CFourCharacterCode RIFF{"RIFF"};
inline const CIffChunk::CFourCharacterCode WAVE{"WAVE"};
inline const CIffChunk::CFourCharacterCode FMT{"fmt "};
inline const CIffChunk::CFourCharacterCode DATA{"data"};
inline const CIffChunk::CFourCharacterCode SMPL{"smpl"};
inline const CIffChunk::CFourCharacterCode FACT{"fact"};
} // namespace ChunkId

} // namespace SL
