#pragma once

#include "sound/formats/BitDepth.h"
#include "sound/waves/FileDto.h"

#include <memory>

namespace SL {

class IWave;

// A new wave from a RIFF WAVE file read into a transfer object: channels of
// the requested sample format (the file's own for NONE), the file's bit depth,
// rate, root key and first sampler loop. None for a file it cannot use.
std::unique_ptr<IWave> RiffWaveDtoToWave(const CRiffWaveDto& dto, const CBitDepth& requested);

// A transfer object ready to write, with the samples in the target format (the
// wave's bit depth for NONE). None for a wave or target a WAV file cannot hold.
std::unique_ptr<CRiffWaveDto> WaveToRiffWaveDto(const IWave& wave, const CBitDepth& target);

} // namespace SL
