// Merges the tracks of arbitrary bytes: every answer is -1, -2 or a size within the target,
// nothing is written past the target, and a merged file is one the reader takes whole.
#include "Editor/domain/transfer/PatternImporter.h"
#include "foundation/ml/SmfReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class CMergedReader : public ML::CSmfReader {
public:
    explicit CMergedReader(std::span<const std::uint8_t> file) : m_file(file) {}

protected:
    void ReadBytes(ML::ByteVector& out, std::uint32_t position, std::uint32_t count) override
    {
        ML::CopySourceBytes(m_file, out, position, count);
    }

private:
    std::span<const std::uint8_t> m_file;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the settings and how small the target is.
    const int channel = (data[0] & 0x1F) < 16 ? data[0] & 0x0F : -1;
    const bool sysEx = (data[0] & 0x20) != 0;
    const bool tempo = (data[0] & 0x40) != 0;
    const int division = 1 + data[1] * 97;
    const std::span<const std::uint8_t> source(data + 2, size - 2);
    const std::size_t capacity = (data[0] & 0x80) != 0 ? source.size() / 2 : source.size() * 4 + 64;
    // Guard bytes behind the target show a write past it.
    std::vector<std::uint8_t> target(capacity + 16, 0xA5);
    const std::int32_t result =
        NormalizeSmf(source, std::span(target).first(capacity), division, channel, sysEx, tempo);
    for (std::size_t i = capacity; i < target.size(); ++i)
        if (target[i] != 0xA5)
            std::abort();
    if (result < -2 || result == 0 || static_cast<std::int64_t>(result) > static_cast<std::int64_t>(capacity))
        std::abort();
    if (result > 0 && !CMergedReader(std::span(target).first(static_cast<std::size_t>(result))).Read())
        std::abort();
    return 0;
}
