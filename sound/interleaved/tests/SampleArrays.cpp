/*
 * Keeps samples whose format is known only at run time as a format code plus raw bytes, and moves
 * them between that form, typed sample lists, channels and text. Where the element type is needed,
 * DispatchSampleFormat turns the code into a compile-time constant and a generic lambda does the
 * typed work. Elements enter and leave the byte vector by memcpy, so its alignment does not matter
 * and bit patterns survive.
 */
#include "sound/interleaved/tests/SampleArrays.h"

#include "sound/formats/ChannelUtility.h"
#include "sound/formats/SampleConversion.h"
#include "sound/interleaved/tests/BuilderTestSupport.h"
#include "sound/interleaved/tests/InterleavedTestSupport.h"

#include <cmath>
#include <stdexcept>

namespace SLTest {

namespace {

template <class T>
CSampleArray ArrayOf(SL::SampleFormatCode code, const T* first, std::size_t count)
{
    CSampleArray array{code, sizeof(T), std::vector<unsigned char>(count * sizeof(T))};
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (count > 0)
        std::memcpy(array.bytes.data(), first, array.bytes.size());
    return array;
}

} // namespace

CSampleArray ZeroSamples(SL::SampleFormatCode code, std::size_t count)
{
    const std::size_t size = SL::SampleElementSize(code);
    return {code, size, std::vector<unsigned char>(count * size)};
}

CSampleArray ProbeSampleArray(SL::SampleFormatCode code, std::size_t randomCount)
{
    return SL::DispatchSampleFormat(code, [&](auto format) {
        const auto samples = ProbeSamples<decltype(format)::value>(randomCount);
        return ArrayOf(code, samples.data(), samples.size());
    });
}

CSampleArray ConvertedSamples(const CSampleArray& samples, SL::SampleFormatCode to)
{
    CSampleArray converted = ZeroSamples(to, samples.Count());
    // The pair of formats is tested per sample, so an empty array passes through this loop without
    // the exception.
    for (std::size_t i = 0; i < samples.Count(); ++i)
        if (!SL::ConvertSampleByFormat(samples.code, samples.At(i), to, converted.At(i)))
            throw std::invalid_argument("no such sample format");
    return converted;
}

bool SameSampleAt(const CSampleArray& a, const CSampleArray& b, std::size_t i)
{
    // Comparing bytes tells 0.0 from -0.0 and lets a NaN equal itself, both unlike ==.
    return a.code == b.code && std::memcmp(a.At(i), b.At(i), a.elementSize) == 0;
}

std::string SampleTextAt(const CSampleArray& samples, std::size_t i)
{
    return SL::DispatchSampleFormat(samples.code, [&](auto format) {
        return SampleText(samples.Value<SL::SampleElement<decltype(format)::value>>(i));
    });
}

boost::shared_ptr<SL::IChannel> MakeChannelOf(const CSampleArray& samples)
{
    return SL::DispatchSampleFormat(samples.code, [&](auto format) -> boost::shared_ptr<SL::IChannel> {
        using T = SL::SampleElement<decltype(format)::value>;
        return MakeChannel<decltype(format)::value>({0, static_cast<std::int32_t>(samples.Count())},
                                                    [&](std::int32_t at) {
                                                        return samples.Value<T>(static_cast<std::size_t>(at));
                                                    });
    });
}

CSampleArray SamplesOfChannel(SL::SampleFormatCode code, const SL::IChannel& channel)
{
    return SL::DispatchSampleFormat(code, [&](auto format) {
        const auto samples = SamplesOf<decltype(format)::value>(channel);
        return ArrayOf(code, samples.data(), samples.size());
    });
}

double MeasuredPeakLevel(SL::SampleFormatCode code, const SL::IChannel& channel)
{
    return SL::DispatchSampleFormat(code, [&](auto format) {
        using Channel = SL::CChannel<decltype(format)::value>;
        Channel copy(dynamic_cast<const Channel&>(channel), true);
        // The peak is measured into the local copy, so the caller's const channel keeps its own
        // stored level.
        SL::CChannelUtility<decltype(format)::value>(copy).UpdatePeakLevel();
        return copy.GetPeakLevel();
    });
}

bool SamePeakLevel(double a, double b)
{
    // NaN never equals itself, hence the second test.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace SLTest
