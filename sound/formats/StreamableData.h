#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

namespace SL {

// Everything that reads itself from a byte stream and writes itself to one.
class IStreamable
{
public:
    virtual ~IStreamable() = default;
    virtual bool Read(std::istream& stream) = 0;
    virtual bool Write(std::ostream& stream) = 0;
};

// The raw body of a data chunk. Either the bytes are held in memory, or they
// are only stepped over (reading records how many there were, writing leaves a
// gap of that size for someone else to fill), so that a file can be read or
// written without holding its samples.
class CStreamableData : public virtual IStreamable
{
public:
    using CBytes = std::vector<unsigned char>;

    explicit CStreamableData(bool keepData);

    // The number of body bytes, as the chunk's header states it.
    virtual std::uint32_t GetDataSize() const = 0;

    bool Read(std::istream& stream) override;
    bool Write(std::ostream& stream) override;

    bool IsDataKept() const { return keepData; }

    // Shares the caller's bytes without copying; an empty pointer stands for
    // no bytes.
    void SetBuffer(boost::shared_ptr<CBytes> buffer);
    const boost::shared_ptr<CBytes>& GetBuffer() const { return data; }

    std::uint32_t GetSkipSize() const { return skipSize; }
    void SetSkipSize(std::uint32_t size) { skipSize = size; }

private:
    bool keepData;
    std::uint32_t skipSize = 0;
    boost::shared_ptr<CBytes> data;
};

} // namespace SL
