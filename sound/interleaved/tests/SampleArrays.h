#pragma once

#include "sound/formats/Channel.h"
#include "sound/formats/SampleFormat.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Samples of a format chosen at run time, so that tests walk tables of format
// pairs in loops instead of making a copy of every test per pair.

namespace SLTest {

// Elements of one format as their bytes.
struct CSampleArray
{
    SL::SampleFormatCode code = SL::NONE;
    std::size_t elementSize = 0;
    std::vector<unsigned char> bytes;

    std::size_t Count() const { return elementSize == 0 ? 0 : bytes.size() / elementSize; }
    const unsigned char* At(std::size_t i) const { return bytes.data() + i * elementSize; }
    unsigned char* At(std::size_t i) { return bytes.data() + i * elementSize; }

    template <class T>
    T Value(std::size_t i = 0) const
    {
        T value;
        std::memcpy(&value, At(i), sizeof value);
        return value;
    }
};

// count zero elements of code.
CSampleArray ZeroSamples(SL::SampleFormatCode code, std::size_t count);

// ProbeSamples<code>(randomCount).
CSampleArray ProbeSampleArray(SL::SampleFormatCode code, std::size_t randomCount);

// Every sample converted by the pair's rule.
CSampleArray ConvertedSamples(const CSampleArray& samples, SL::SampleFormatCode to);

// Exact sameness of sample i of both arrays (bit for bit; same format).
bool SameSampleAt(const CSampleArray& a, const CSampleArray& b, std::size_t i);

// SampleText of one element.
std::string SampleTextAt(const CSampleArray& samples, std::size_t i);

// A channel of the array's format over [0, count) holding the samples.
boost::shared_ptr<SL::IChannel> MakeChannelOf(const CSampleArray& samples);

// The samples of a channel that must be of code (std::bad_cast otherwise).
CSampleArray SamplesOfChannel(SL::SampleFormatCode code, const SL::IChannel& channel);

// The peak level a channel utility of code measures on a copy of the channel.
double MeasuredPeakLevel(SL::SampleFormatCode code, const SL::IChannel& channel);

// Equal, or both NaN.
bool SamePeakLevel(double a, double b);

} // namespace SLTest
