#pragma once

#include "sound/waves/IffChunk.h"

#include <cstdint>
#include <vector>

namespace SL {

// The chunks of a RIFF WAVE file. Everything in it is little-endian.
class CRiffWaveFileChunks
{
public:
    static constexpr int kByteOrder = GT::kLittleEndian;

    // Format tags the converters write and accept.
    static constexpr std::uint16_t kIntegerPcm = 1;
    static constexpr std::uint16_t kIeeeFloat = 3;
    // The tag of a format chunk that names its sample format by a GUID.
    static constexpr std::uint16_t kExtensible = 0xFFFE;

    class CRiffWaveChunk : public CIffContainerChunk
    {
    public:
        class CDefaultChunkFactory : public CIffContainerChunk::CDataKeepingFactory
        {
        public:
            using CDataKeepingFactory::CDataKeepingFactory;
            std::unique_ptr<CIffChunk> CreateChunk(CIffChunk::CFourCharacterCode id) override;
        };

        explicit CRiffWaveChunk(boost::shared_ptr<IChunkFactory> factory);
    };

    class CFormatChunk : public CIffChunk
    {
    public:
        CFormatChunk();
        // 16 bytes from a chunk of size 16, else 18 (with the extra format
        // size), and the extension of an extensible format when the chunk
        // holds it; the rest of a longer chunk is skipped by the container.
        bool ReadData(std::istream& stream) override;
        // Always 18 bytes.
        bool WriteData(std::ostream& stream) override;

        // The tag the samples are stored by: an extensible format's sub-format
        // when it is one of the plain tags, otherwise the tag itself.
        std::uint16_t GetSampleFormatTag() const;

        std::uint16_t formatTag = 0;
        std::uint16_t channelCount = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t averageBytesPerSecond = 0;
        std::uint16_t blockAlignment = 0;
        std::uint16_t bitsPerSample = 0;
        std::uint16_t extraFormatSize = 0;
        // Extensible formats only; the channel mask does not matter here.
        bool extended = false;
        std::uint16_t validBitsPerSample = 0;
        std::uint32_t channelMask = 0;
        unsigned char subFormat[16] = {};
    };

    class CDataChunk : public CIffDataChunk
    {
    public:
        explicit CDataChunk(bool keepData);
        bool TakesWhatIsLeft() const override { return true; }
    };

    class CFactChunk : public CIffChunk
    {
    public:
        CFactChunk();
        bool ReadData(std::istream& stream) override;
        bool WriteData(std::ostream& stream) override;

        std::uint32_t sampleLength = 0;
    };

    class CSamplerChunk : public CIffChunk
    {
    public:
        struct CSampleLoop
        {
            std::uint32_t cuePointId = 0;
            std::uint32_t type = 0;
            std::uint32_t start = 0;
            std::uint32_t end = 0;
            std::uint32_t fraction = 0;
            std::uint32_t playCount = 0;
        };

        CSamplerChunk();
        // The counts are kept as the file says; the loops and bytes read are
        // those the chunk holds.
        bool ReadData(std::istream& stream) override;
        // The loop count and sampler data length are taken from the vectors.
        bool WriteData(std::ostream& stream) override;

        std::uint32_t manufacturer = 0;
        std::uint32_t product = 0;
        std::uint32_t samplePeriod = 0;
        std::uint32_t midiUnityNote = 0;
        std::uint32_t midiPitchFraction = 0;
        std::uint32_t smpteFormat = 0;
        std::uint32_t smpteOffset = 0;
        std::uint32_t sampleLoopCount = 0;
        std::uint32_t samplerDataLength = 0;
        std::vector<CSampleLoop> loops;
        std::vector<unsigned char> samplerData;
    };
};

} // namespace SL
