#include "audio/BufferedWaveSamples.h"

// Reading cached samples from RIFF WAVE and FORM AIFF files goes through the
// sound library's file sample iterators; until those exist no file is
// accepted, and a name the cache lacks finds nothing.
bool CBufferedWaveSample<double>::ReadSamples(const std::string& /*path*/, std::vector<double>& /*storage*/,
                                              SL::CSampleAttribute& /*attribute*/)
{
    return false;
}
