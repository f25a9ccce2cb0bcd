#pragma once

#include "foundation/ml/LongMessage.h"
#include "foundation/ml/QuorixMessage.h"

#include <cstdint>
#include <vector>

class CPimTextOut;

using CPimMidiBytes = std::vector<std::uint8_t>;

// A channel, system common or real-time message packed in one word: status (with
// its channel) in bits 0..7, data1 in 8..15, data2 in 16..23.
class CPimShortMessage {
public:
    CPimShortMessage() = default;
    // Byte 0 is the status, bytes 1 and 2 the data; missing bytes stay 0.
    explicit CPimShortMessage(const CPimMidiBytes& bytes);
    CPimShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    CPimShortMessage(std::uint8_t status, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2);

    std::uint32_t GetWord() const { return m_word; }
    std::uint8_t GetStatus() const { return static_cast<std::uint8_t>(m_word); }
    std::uint8_t GetData1() const { return static_cast<std::uint8_t>(m_word >> 8); }
    std::uint8_t GetData2() const { return static_cast<std::uint8_t>(m_word >> 16); }
    void Get(std::uint8_t& status, std::uint8_t& data1, std::uint8_t& data2) const;
    // Channel messages split into status & 0xF0 and the channel; system messages give
    // the status alone and leave `channel` as it was.
    void GetStatusAndChannel(std::uint8_t& status, std::uint8_t& channel) const;
    void GetStatusAndChannel(std::uint8_t& status, std::uint8_t& channel, std::uint8_t& data1,
                             std::uint8_t& data2) const;

    // The setters OR into what the word holds, so they are meant for a fresh message.
    void SetStatus(std::uint8_t status) { m_word |= status; }
    void SetStatus(std::uint8_t status, std::uint8_t channel) { m_word |= static_cast<std::uint8_t>(status | channel); }
    // `lower` puts the byte one place lower (data1 into the status byte, data2 into data1).
    void SetData1(std::uint8_t data1, bool lower = false) { m_word |= std::uint32_t{data1} << (lower ? 0 : 8); }
    void SetData2(std::uint8_t data2, bool lower = false) { m_word |= std::uint32_t{data2} << (lower ? 8 : 16); }

    // The bytes on the wire: as many as the status calls for, none below 0x80.
    CPimMidiBytes GetBytes() const;

private:
    std::uint32_t m_word = 0;
};

// A system-exclusive message: F0, manufacturer ID, data, F7.
class CPimLongMessage : public ML::CLongMessage {
public:
    using ML::CLongMessage::Dump;

    // Writes the byte as it is: the maker byte of our own messages is always set by code.
    void SetManufacturerId(std::uint8_t manufacturerId) { m_bytes[1] = manufacturerId; }
    // A ruler line, then every byte, sixteen to a line.
    void Dump(CPimTextOut& out) const;
};

// The maker's data-set and data-request layout, with its segment table.
class CPimQuorixMessage : public ML::CQuorixMessage {
public:
    using ML::CQuorixMessage::Dump;

    void SetManufacturerId(std::uint8_t manufacturerId) { m_bytes[1] = manufacturerId; }
    // Unlike the library's message, an empty model or command ID removes the segment's
    // bytes: an output without a model ID sends none.
    void SetModelId(const CPimMidiBytes& modelId) { ReplaceSegment(ModelIdSegment, modelId); }
    void SetCommandId(const CPimMidiBytes& commandId) { ReplaceSegment(CommandIdSegment, commandId); }
    // A ruler line, the address, then the data placed under the ruler column that
    // follows the address's low nibble.
    void Dump(CPimTextOut& out) const;
};
