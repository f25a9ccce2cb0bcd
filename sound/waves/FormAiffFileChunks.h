#pragma once

#include "sound/waves/IffChunk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SL {

// The chunks of a FORM AIFF file. Everything in it is big-endian.
class CFormAiffFileChunks
{
public:
    static constexpr int kByteOrder = GT::kBigEndian;

    class CFormAiffChunk : public CIffContainerChunk
    {
    public:
        class CDefaultChunkFactory : public CIffContainerChunk::CDataKeepingFactory
        {
        public:
            using CDataKeepingFactory::CDataKeepingFactory;
            std::unique_ptr<CIffChunk> CreateChunk(CIffChunk::CFourCharacterCode id) override;
        };

        explicit CFormAiffChunk(boost::shared_ptr<IChunkFactory> factory);

        // "AIFF", or "AIFC" for a file whose common chunk names how its
        // samples are stored. Written files are always "AIFF".
        bool AcceptsFormType(const CIffChunk::CFourCharacterCode& read) override;
        bool IsCompressedForm() const { return compressedForm; }

    private:
        bool compressedForm = false;
    };

    class CCommonChunk : public CIffChunk
    {
    public:
        CCommonChunk();
        bool ReadData(std::istream& stream) override;
        bool WriteData(std::ostream& stream) override;

        std::int16_t channelCount = 0;
        std::uint32_t sampleFrameCount = 0;
        std::int16_t sampleSize = 0;
        double sampleRate = 0.0;
        // AIFF-C only (read, never written): the sample storage, empty when
        // the chunk does not hold it.
        CIffChunk::CFourCharacterCode compressionType;
    };

    class CSoundDataChunk : public CIffDataChunk
    {
    public:
        explicit CSoundDataChunk(bool keepData);
        bool TakesWhatIsLeft() const override { return true; }
        // The sample bytes: everything after the offset and block size.
        std::uint32_t GetDataSize() const override;
        bool ReadData(std::istream& stream) override;
        bool WriteData(std::ostream& stream) override;

        std::uint32_t offset = 0;
        std::uint32_t blockSize = 0;
    };

    class CMarkerChunk : public CIffChunk
    {
    public:
        struct CMarker
        {
            std::int16_t id = 0;
            std::uint32_t position = 0;
            std::uint8_t nameLength = 0;
            std::string name;
        };

        CMarkerChunk();
        // The count is kept as the file says; the markers read are those
        // the chunk holds whole.
        bool ReadData(std::istream& stream) override;
        // Refuses a name longer than its length byte can count (255 bytes).
        bool WriteData(std::ostream& stream) override;

        std::uint16_t markerCount = 0;
        std::vector<CMarker> markers;
    };

    class CInstrumentChunk : public CIffChunk
    {
    public:
        struct CLoop
        {
            std::int16_t playMode = 0;
            std::int16_t beginMarker = 0;
            std::int16_t endMarker = 0;
        };

        CInstrumentChunk();
        bool ReadData(std::istream& stream) override;
        bool WriteData(std::ostream& stream) override;

        std::int8_t baseNote = 0;
        std::int8_t detune = 0;
        std::int8_t lowNote = 0;
        std::int8_t highNote = 0;
        std::int8_t lowVelocity = 0;
        std::int8_t highVelocity = 0;
        std::int16_t gain = 0;
        CLoop sustainLoop;
        CLoop releaseLoop;
    };

    class CCommentsChunk : public CIffChunk
    {
    public:
        struct CComment
        {
            std::uint32_t timeStamp = 0;
            std::int16_t markerId = 0;
            std::uint16_t textLength = 0;
            std::string text;
        };

        CCommentsChunk();
        // As for markers: the comments the chunk holds whole.
        bool ReadData(std::istream& stream) override;
        // Refuses a text longer than its length field can count (65535 bytes).
        bool WriteData(std::ostream& stream) override;

        std::uint16_t commentCount = 0;
        std::vector<CComment> comments;
    };

    // "NAME", "AUTH", "(c) " and "ANNO": the data is the text itself.
    class CTextChunk : public CIffChunk
    {
    public:
        explicit CTextChunk(const CIffChunk::CFourCharacterCode& id);
        bool ReadData(std::istream& stream) override;
        bool WriteData(std::ostream& stream) override;

        std::string text;
    };

    // Chunks that are recognised but whose content is not held: reading skips
    // them, writing gives an empty chunk.
    class CUnheldChunk : public CIffChunk
    {
    public:
        explicit CUnheldChunk(const CIffChunk::CFourCharacterCode& id);
        bool ReadData(std::istream& stream) override;
        bool WriteData(std::ostream& stream) override;
    };

    class CMidiDataChunk : public CUnheldChunk
    {
    public:
        CMidiDataChunk() : CUnheldChunk(ChunkId::MIDI) {}
    };

    class CAudioRecordingChunk : public CUnheldChunk
    {
    public:
        CAudioRecordingChunk() : CUnheldChunk(ChunkId::AESD) {}
    };

    class CApplicationSpecificChunk : public CUnheldChunk
    {
    public:
        CApplicationSpecificChunk() : CUnheldChunk(ChunkId::APPL) {}
    };
};

} // namespace SL
