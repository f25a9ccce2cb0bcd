/*
 * Turns run-time format codes into compile-time ones by dispatch, nested for a conversion so that
 * each pair reaches its own ConvertSample.
 */
#include "sound/formats/SampleConversion.h"

#include <cstring>

namespace SL {

bool ConvertSampleByFormat(SampleFormatCode from, const void* in, SampleFormatCode to, void* out)
{
    return DispatchSampleFormat(from, [&](auto source) {
        return DispatchSampleFormat(to, [&](auto target) {
            SampleElement<decltype(source)::value> x;
            // Copying through locals lets in and out be unaligned, or the same address, as x is
            // read before out is written.
            std::memcpy(&x, in, sizeof x);
            const auto y = ConvertSample<decltype(source)::value, decltype(target)::value>(x);
            std::memcpy(out, &y, sizeof y);
            return true;
        });
    });
}

std::size_t SampleElementSize(SampleFormatCode code)
{
    return DispatchSampleFormat(code, [](auto format) { return sizeof(SampleElement<decltype(format)::value>); });
}

} // namespace SL
