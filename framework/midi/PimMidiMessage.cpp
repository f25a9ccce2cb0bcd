/*
 * Packs short messages into one 32-bit word, unpacks them again, and prints longer messages as
 * hexadecimal under a sixteen-column ruler. Splitting the status and choosing how many bytes go on
 * the wire are left to ML::CShortMessage, built from the word for the call. Both dumps use
 * AppendColumns, whose returned column tells them whether the last row is still open.
 */
#include "framework/midi/PimMidiMessage.h"

#include "foundation/ml/ShortMessage.h"
#include "framework/script/PimTextOut.h"

namespace {

constexpr const char* kRuler = "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n";

// Bytes as "%02X " starting in ruler column `column`, a line break after column 15.
// Returns the column after the last byte.
int AppendColumns(std::string& text, const CPimMidiBytes& bytes, int column) {
    for (const std::uint8_t byte : bytes) {
        ML::AppendHexByte(text, byte);
        if (column == 15) {
            text += '\n';
            column = 0;
        } else {
            ++column;
        }
    }
    return column;
}

} // namespace

CPimShortMessage::CPimShortMessage(const CPimMidiBytes& bytes) {
    for (std::size_t i = 0; i < bytes.size() && i < 3; ++i) {
        // The first byte lands lowest: 90 3C 40 becomes 0x00403C90.
        m_word |= std::uint32_t{bytes[i]} << (8 * i);
    }
}

CPimShortMessage::CPimShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    : m_word(std::uint32_t{status} | std::uint32_t{data1} << 8 | std::uint32_t{data2} << 16) {}

CPimShortMessage::CPimShortMessage(std::uint8_t status, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2)
    : CPimShortMessage(static_cast<std::uint8_t>(status | channel), data1, data2) {}

void CPimShortMessage::Get(std::uint8_t& status, std::uint8_t& data1, std::uint8_t& data2) const {
    status = GetStatus();
    data1 = GetData1();
    data2 = GetData2();
}

void CPimShortMessage::GetStatusAndChannel(std::uint8_t& status, std::uint8_t& channel) const {
    ML::CShortMessage(GetStatus(), 0, 0).GetStatusAndChannel(status, channel);
}

void CPimShortMessage::GetStatusAndChannel(std::uint8_t& status, std::uint8_t& channel, std::uint8_t& data1,
                                           std::uint8_t& data2) const {
    GetStatusAndChannel(status, channel);
    data1 = GetData1();
    data2 = GetData2();
}

CPimMidiBytes CPimShortMessage::GetBytes() const {
    return ML::CShortMessage(GetStatus(), GetData1(), GetData2()).GetBytes();
}

void CPimLongMessage::Dump(CPimTextOut& out) const {
    std::string text = kRuler;
    // Column 0 means the last row is already closed, or there were no bytes, so a second line
    // break would leave a blank line.
    if (AppendColumns(text, m_bytes, 0) != 0) {
        text += '\n';
    }
    out.Write(text);
}

void CPimQuorixMessage::Dump(CPimTextOut& out) const {
    std::string text = kRuler;
    const CPimMidiBytes address = GetAddress();
    for (const std::uint8_t byte : address) {
        ML::AppendHexByte(text, byte);
    }
    text += '\n';
    // An address ending in 0x05 indents the data by 5 * 3 = 15 blanks, and the first row then
    // holds 11 bytes, columns 5 to 15.
    const int indent = address.empty() ? 0 : (address.back() & 0x0F);
    text.append(static_cast<std::size_t>(indent) * 3, ' ');
    if (AppendColumns(text, GetData(), indent) != 0) {
        text += '\n';
    }
    out.Write(text);
}
