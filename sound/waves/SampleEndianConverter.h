#pragma once

#include "foundation/gt/Endianed.h"
#include "sound/formats/ByteOrder.h"
#include "sound/formats/SampleFormat.h"

#include <cstdint>
#include <cstring>

namespace SL {

// The six formats that files, buffers and the audio device store.
constexpr bool IsFileSampleFormat(SampleFormatCode code)
{
    return code == INTEGER8 || code == INTEGER16 || code == INTEGER24 || code == INTEGER32 || code == FLOAT32 ||
           code == FLOAT64;
}

// Moves samples of one of the six file formats between stored bytes in a given
// byte order and native element values.
template <SampleFormatCode Code>
class CSampleEndianConverter : public GT::CEndianed
{
public:
    using Element = SampleElement<Code>;
    static constexpr int kBytesPerSample = BytesPerSample(Code);

    static_assert(IsFileSampleFormat(Code), "only the six file sample formats have a byte-order converter");

    explicit CSampleEndianConverter(int byteOrder) : GT::CEndianed(byteOrder) {}

    // The value with its bytes reversed when the order is not native; its own
    // inverse. 24-bit samples go through Read and Write instead.
    Element Convert(Element value) const
    {
        if constexpr (Code == INTEGER8 || Code == INTEGER24)
            return value;
        else if constexpr (Code == FLOAT32)
            return ConvertFloat(value);
        else if constexpr (Code == FLOAT64)
            return IsNativeByteOrder() ? value : ReverseBytesDouble(value);
        else
            return IsNativeByteOrder() ? value : Reversed(value);
    }

    Element Read(const unsigned char* bytes) const
    {
        if constexpr (Code == INTEGER24) {
            return ReadInt24(bytes);
        } else {
            Element stored;
            std::memcpy(&stored, bytes, sizeof(Element));
            return Convert(stored);
        }
    }

    void Write(Element value, unsigned char* bytes) const
    {
        if constexpr (Code == INTEGER24) {
            WriteInt24(value, bytes);
        } else {
            const Element stored = Convert(value);
            std::memcpy(bytes, &stored, sizeof(Element));
        }
    }
};

} // namespace SL
