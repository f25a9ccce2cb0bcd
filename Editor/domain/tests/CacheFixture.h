#pragma once

#include "audio/BufferedWaveSamples.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Puts named waves of a given frame count into the process-wide cache and
// takes them out again when the test ends. Tests of one program share that
// cache, so a name must not be in it already.
class CCacheFixture : public ::testing::Test {
protected:
    ~CCacheFixture() override
    {
        for (const std::string& name : m_names)
            while (CBufferedWaveSamples::GetInstance().Remove(name)) {
            }
    }

    void AddWave(const std::string& name, int frames)
    {
        // A wave of that name left by another test would answer Find() in place
        // of this one, and the clean-up below would take it away.
        ASSERT_FALSE(CBufferedWaveSamples::GetInstance().Find(name)) << "the cache already holds \"" << name << '"';
        auto samples = std::make_shared<std::vector<double>>(static_cast<std::size_t>(frames), 0.25);
        CBufferedWaveSamples::GetInstance().AddNew()->Assign(
            samples->data(), static_cast<std::uint32_t>(frames),
            SL::CSampleAttribute(SL::CBitDepth::FLOAT64, 44100.0, 1, frames, 1),
            name, samples);
        m_names.push_back(name);
    }

private:
    std::vector<std::string> m_names;
};
