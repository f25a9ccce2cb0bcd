// The Standard MIDI File reader on arbitrary bytes held in memory. Every system-exclusive
// event it delivers is also parsed as a maker message, and every item is dumped, so that the
// message classes see what a hostile file can hand them.

#include "foundation/ml/QuorixMessage.h"
#include "foundation/ml/SmfReader.h"

#include <cstddef>
#include <cstdint>

namespace
{
class CNullOutput : public ML::ITextOutput
{
public:
    void Write(const std::string& text) override { size += text.size(); }
    std::size_t size = 0;
};

class CFuzzReader : public ML::CSmfReader
{
public:
    explicit CFuzzReader(std::span<const std::uint8_t> source) : m_source(source) {}

protected:
    void OnHeader(const CHeaderChunk& header) override
    {
        m_sum += header.GetFormat() + header.GetDivision() + header.GetTimecodeFrames();
    }
    void OnShortMessage(std::int32_t, const ML::CShortMessage& message) override { message.Dump(m_output); }
    void OnSysEx(std::int32_t, const ML::CLongMessage& message) override
    {
        message.Dump(m_output);
        ML::CQuorixMessage maker;
        const int addressSize = message.GetDataSize() > 0 ? message.GetData().front() % 8 : 0;
        if (maker.Parse(message.GetBytes(), addressSize))
        {
            m_sum += maker.ComputeChecksum() + maker.GetChecksum();
            maker.Dump(m_output);
            maker.SetData({0x01, 0x02});
            maker.UpdateChecksum();
        }
    }
    void OnMetaEvent(std::int32_t, const CMetaEvent& event) override
    {
        m_sum += event.GetUInt24() + event.GetFirstFiveBytes()[4] + event.GetText().size();
    }
    void ReadBytes(ML::ByteVector& out, std::uint32_t position, std::uint32_t count) override
    {
        ML::CopySourceBytes(m_source, out, position, count);
    }

private:
    std::span<const std::uint8_t> m_source;
    CNullOutput m_output;
    std::size_t m_sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzReader reader({data, size});
    reader.Read();
    return 0;
}
