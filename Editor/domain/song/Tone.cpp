/*
 * Finds a tone's wave by name in the shared cache; LoadWave can also bring it in.
 */
#include "Editor/domain/song/Tone.h"

#include "audio/BufferedWaveSamples.h"

std::shared_ptr<CBufferedWaveSample<double>> CTone::GetWave() const
{
    return CBufferedWaveSamples::GetInstance().Find(waveName);
}

std::shared_ptr<CBufferedWaveSample<double>> CTone::LoadWave() const
{
    return waveName.empty() ? nullptr : CBufferedWaveSamples::GetInstance().Get(waveName, true);
}
