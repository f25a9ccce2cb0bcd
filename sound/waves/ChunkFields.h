#pragma once

#include "foundation/gt/EndianedStreamUtilities.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>

namespace SL {

// Integer fields of a chunk in the file format's byte order. Single bytes need
// no order; wider fields go through the byte-order stream helpers. A failed
// read leaves the field as it was; callers test the stream.
template <int ByteOrder>
struct CChunkFields
{
    template <typename T>
    static void Read(std::istream& stream, T& value)
    {
        static_assert(std::is_integral_v<T>);
        if constexpr (sizeof(T) == 1) {
            char byte = 0;
            if (stream.get(byte))
                value = static_cast<T>(static_cast<unsigned char>(byte));
        } else {
            GT::CEndianedStreamUtilities(ByteOrder).ReadInteger(stream, value);
        }
    }

    template <typename T>
    static void Write(std::ostream& stream, T value)
    {
        static_assert(std::is_integral_v<T>);
        if constexpr (sizeof(T) == 1)
            stream.put(static_cast<char>(value));
        else
            GT::CEndianedStreamUtilities(ByteOrder).WriteInteger(stream, value);
    }
};

// Reads count bytes into text. A count the stream cannot hold fails before
// anything is allocated for it; the text is then left empty.
bool ReadByteString(std::istream& stream, std::uint64_t count, std::string& text);

} // namespace SL
