#pragma once

#include "foundation/ml/Message.h"

#include <algorithm>
#include <array>
#include <string>

namespace ML
{
// The structures of a Standard MIDI File as the reader hands them over.
class CSmf
{
public:
    // A chunk's fixed-size head, kept byte for byte.
    template <std::size_t N>
    class CChunkImage
    {
    public:
        static constexpr int kSize = static_cast<int>(N);

        int GetSize() const { return kSize; }
        // False, leaving the image unchanged, when `bytes` holds fewer than N bytes.
        bool FromBytes(const ByteVector& bytes)
        {
            if (bytes.size() < N)
                return false;
            std::copy_n(bytes.begin(), N, m_bytes.begin());
            return true;
        }
        void ToBytes(ByteVector& bytes) const { bytes.assign(m_bytes.begin(), m_bytes.end()); }

    protected:
        std::array<std::uint8_t, N> m_bytes{};
    };

    // The 14 bytes of the header chunk, kept exactly as they stand in the file.
    class CHeaderChunk : public CChunkImage<14>
    {
    public:
        CHeaderChunk();

        bool HasHeaderTag() const;
        // The standard allows longer headers; we take only the six-byte one.
        bool HasValidLength() const;
        std::uint16_t GetFormat() const;
        void SetFormat(std::uint16_t format);
        std::uint16_t GetTrackCount() const;
        void SetTrackCount(std::uint16_t count);
        // Ticks per quarter note, or with the top bit set an SMPTE time code.
        std::int16_t GetDivision() const;
        void SetDivision(std::int16_t division);
        bool IsTimecodeDivision() const;
        // The file stores the frame rate (24, 25, 29 or 30) negated; these take it positive.
        int GetTimecodeFrames() const;
        void SetTimecodeFrames(int framesPerSecond);
        std::uint8_t GetTicksPerFrame() const;
        void SetTicksPerFrame(std::uint8_t ticks);
    };

    // The 8-byte track chunk header: "MTrk" and the chunk length.
    class CTrackChunk : public CChunkImage<8>
    {
    public:
        CTrackChunk();

        bool HasTrackTag() const;
        std::int32_t GetLength() const;
        void SetLength(std::int32_t length);
    };

    // One meta event: its type byte (-1 when empty) and its data without the length.
    // The fixed-size getters read missing bytes as 0; the setters replace the whole data.
    class CMetaEvent
    {
    public:
        CMetaEvent() = default;
        CMetaEvent(std::int32_t type, ByteVector data) : m_type(type), m_data(std::move(data)) {}

        std::int32_t GetType() const { return m_type; }
        void SetType(std::int32_t type) { m_type = type; }
        ByteVector GetData() const { return m_data; }
        void SetData(const ByteVector& data) { m_data = data; }
        std::size_t GetDataSize() const { return m_data.size(); }

        std::uint8_t GetFirstByte() const;
        void SetByte(std::uint8_t byte);
        std::array<std::uint8_t, 2> GetFirstTwoBytes() const { return FirstBytes<2>(); }
        void SetTwoBytes(const std::array<std::uint8_t, 2>& bytes) { m_data.assign(bytes.begin(), bytes.end()); }
        std::uint16_t GetUInt16() const;
        void SetUInt16(std::uint16_t value);
        std::uint32_t GetUInt24() const;
        void SetUInt24(std::uint32_t value);
        std::array<std::uint8_t, 4> GetFirstFourBytes() const { return FirstBytes<4>(); }
        void SetFourBytes(const std::array<std::uint8_t, 4>& bytes) { m_data.assign(bytes.begin(), bytes.end()); }
        std::array<std::uint8_t, 5> GetFirstFiveBytes() const { return FirstBytes<5>(); }
        void SetFiveBytes(const std::array<std::uint8_t, 5>& bytes) { m_data.assign(bytes.begin(), bytes.end()); }
        std::string GetText() const { return std::string(m_data.begin(), m_data.end()); }
        void SetText(const std::string& text) { m_data.assign(text.begin(), text.end()); }
        void Clear();

    private:
        template <std::size_t N>
        std::array<std::uint8_t, N> FirstBytes() const
        {
            std::array<std::uint8_t, N> bytes{};
            for (std::size_t i = 0; i < N && i < m_data.size(); ++i)
                bytes[i] = m_data[i];
            return bytes;
        }

        std::int32_t m_type = -1;
        ByteVector m_data;
    };
};

} // namespace ML
