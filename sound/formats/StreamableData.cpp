#include "sound/formats/StreamableData.h"

#include <algorithm>

namespace SL {

namespace {

// The declared size comes from the file: the vector grows only as bytes
// actually arrive, so a lying header cannot make us allocate gigabytes.
constexpr std::size_t kReadStep = 1 << 20;

bool StreamIsGood(const std::ios& stream)
{
    return !stream.fail();
}

} // namespace

CStreamableData::CStreamableData(bool keepDataIn)
    : keepData(keepDataIn)
    , data(new CBytes)
{
}

void CStreamableData::SetBuffer(boost::shared_ptr<CBytes> buffer)
{
    data = buffer ? std::move(buffer) : boost::shared_ptr<CBytes>(new CBytes);
}

bool CStreamableData::Read(std::istream& stream)
{
    if (!keepData) {
        skipSize = GetDataSize();
        stream.seekg(static_cast<std::streamoff>(skipSize), std::ios_base::cur);
        return StreamIsGood(stream);
    }

    data->clear();
    std::size_t remaining = GetDataSize();
    while (remaining > 0) {
        const std::size_t step = std::min(remaining, kReadStep);
        const std::size_t before = data->size();
        data->resize(before + step);
        stream.read(reinterpret_cast<char*>(data->data() + before), static_cast<std::streamsize>(step));
        const auto got = static_cast<std::size_t>(stream.gcount());
        if (got < step) {
            // A short read: keep what arrived; the stream reports the failure.
            data->resize(before + got);
            break;
        }
        remaining -= step;
    }
    return StreamIsGood(stream);
}

bool CStreamableData::Write(std::ostream& stream)
{
    if (!keepData) {
        stream.seekp(static_cast<std::streamoff>(skipSize), std::ios_base::cur);
        return StreamIsGood(stream);
    }
    if (!data->empty())
        stream.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    return StreamIsGood(stream);
}

} // namespace SL
