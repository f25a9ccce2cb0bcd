/*
 * Shared helpers for the synthesizer tests: they build sounds in a private cache, make voice
 * requests, start voices and read back names, counts or rendered values. A test fills a CSounds,
 * builds a generator on its cache, and then uses the free functions on that generator. The
 * functions that query or start voices each open a CModifier scope for just that call.
 */
#pragma once

#include "audio/BufferedWaveSamples.h"
#include "audio/SynthesizeGenerator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AudioTest {

using CRequest = CSynthesizeGenerator::CVoiceRequest;

inline SL::CSampleAttribute OutputFormat(int channels)
{
    return SL::CSampleAttribute(SL::CBitDepth::INTEGER16, 44100.0, channels, 0, GT::kNativeByteOrder);
}

// Enters sounds into a cache of the test's own.
class CSounds
{
public:
    CBufferedWaveSamples::SamplePtr Add(const std::string& name, std::vector<double> values, int channels = 1)
    {
        // The values move into shared ownership, and the owner is handed to Assign along with the
        // raw pointer, because this local one is gone when Add returns.
        auto samples = std::make_shared<std::vector<double>>(std::move(values));
        // A sound may claim no channels: its values are then its frames.
        const auto frames =
            static_cast<std::int32_t>(samples->size() / static_cast<std::size_t>(channels > 0 ? channels : 1));
        CBufferedWaveSamples::SamplePtr sample = cache.AddNew();
        sample->Assign(samples->data(), static_cast<std::uint32_t>(samples->size()),
                       SL::CSampleAttribute(SL::CBitDepth::FLOAT64, 44100.0, channels, frames, 1), name, samples);
        return sample;
    }

    // value[f] = f.
    CBufferedWaveSamples::SamplePtr AddRamp(const std::string& name, int frames)
    {
        // As each value equals its frame number, a rendered value tells which frame of the sound
        // it was read from.
        std::vector<double> values(static_cast<std::size_t>(frames));
        for (int f = 0; f < frames; ++f)
            values[static_cast<std::size_t>(f)] = f;
        return Add(name, std::move(values));
    }

    // Generators are built on this cache, so the tests declare their CSounds before the generator.
    CBufferedWaveSamples cache;
};

// The names of the generator's voices, in its order.
inline std::vector<std::string> VoiceNames(CSynthesizeGenerator& generator)
{
    CSynthesizeGenerator::CModifier scope(generator);
    std::vector<std::pair<std::string, CSynthesizeGenerator::CVoiceState>> states;
    scope.GetVoiceStates(states);
    std::vector<std::string> names;
    for (const auto& state : states)
        names.push_back(state.first);
    return names;
}

inline CRequest Request(const std::string& name, const std::string& wave, double level = 1.0)
{
    CRequest request;
    request.name = name;
    request.waveName = wave;
    request.level = level;
    return request;
}

// Plays one request in a scope of its own.
inline int Play(CSynthesizeGenerator& generator, CRequest request, int mode = 1)
{
    // The request is this function's own copy, so the caller's stays as it was whatever PlayVoice
    // does with it.
    CSynthesizeGenerator::CModifier scope(generator);
    return scope.PlayVoice(request, mode);
}

inline std::int32_t VoiceCount(CSynthesizeGenerator& generator)
{
    CSynthesizeGenerator::CModifier scope(generator);
    return generator.GetVoiceCount(scope.GetLocker());
}

// Renders `frames` frames through the generator's stream of doubles.
inline std::vector<double> Pull(CSynthesizeGenerator& generator, int frames)
{
    // One value per channel and frame: 10 frames in stereo give 20 values.
    std::vector<double> values(static_cast<std::size_t>(frames) *
                               static_cast<std::size_t>(generator.GetChannelCount()));
    for (double& value : values)
        value = generator.NextSample();
    return values;
}

} // namespace AudioTest
