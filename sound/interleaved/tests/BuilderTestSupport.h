#pragma once

#include "sound/formats/Channel.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/formats/WaveFormat.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

namespace SLTest {

// A channel of Code over range whose sample at location L is valueAt(L).
template <SL::SampleFormatCode Code, class F>
boost::shared_ptr<SL::CChannel<Code>> MakeChannel(SL::CLocationRange range, F valueAt)
{
    auto channel = boost::make_shared<SL::CChannel<Code>>(SL::CWaveFormat::WAVE);
    channel->SetRange(range);
    for (std::int32_t location = range.start; location < range.end; ++location)
        *channel->GetAt(location) = valueAt(location);
    return channel;
}

// A channel of Code over [0, samples.size()) holding samples.
template <SL::SampleFormatCode Code>
boost::shared_ptr<SL::CChannel<Code>> MakeChannel(const std::vector<SL::SampleElement<Code>>& samples)
{
    return MakeChannel<Code>({0, static_cast<std::int32_t>(samples.size())},
                             [&](std::int32_t location) { return samples[static_cast<std::size_t>(location)]; });
}

inline SL::CChannelCollection MakeCollection(const std::vector<boost::shared_ptr<SL::IChannel>>& channels)
{
    SL::CChannelCollection collection(SL::CWaveFormat::WAVE);
    collection.assign(channels.begin(), channels.end());
    return collection;
}

// Native (little-endian) values of a byte image.
template <class T>
std::vector<T> ValuesOf(const std::vector<unsigned char>& bytes)
{
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// The samples of a channel that must be of Code (std::bad_cast otherwise).
template <SL::SampleFormatCode Code>
std::vector<SL::SampleElement<Code>> SamplesOf(const SL::IChannel& channel)
{
    const auto& typed = dynamic_cast<const SL::CChannel<Code>&>(channel);
    return {typed.GetData(), typed.GetEnd()};
}

} // namespace SLTest
