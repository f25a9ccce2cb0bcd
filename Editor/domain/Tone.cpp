/*
 * Looks up a tone's wave by waveName in the shared sample cache.
 */
#include "Editor/domain/Tone.h"

#include "audio/BufferedWaveSamples.h"

std::shared_ptr<CBufferedWaveSample<double>> CTone::GetWave() const
{
    return CBufferedWaveSamples::GetInstance().Find(waveName);
}
