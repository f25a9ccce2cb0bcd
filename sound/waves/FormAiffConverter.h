#pragma once

#include "sound/formats/BitDepth.h"
#include "sound/waves/FileDto.h"

#include <memory>

namespace SL {

class IWave;

// A new wave from a FORM AIFF file read into a transfer object: channels of
// the requested sample format (the file's own for NONE), the file's bit depth,
// rate, name, root key and sustain loop. None for a file it cannot use.
std::unique_ptr<IWave> FormAiffDtoToWave(const CFormAiffDto& dto, const CBitDepth& requested);

// A transfer object ready to write, with the samples in the target integer
// format (the wave's bit depth for NONE). None for a wave or target an AIFF
// file cannot hold.
std::unique_ptr<CFormAiffDto> WaveToFormAiffDto(const IWave& wave, const CBitDepth& target);

} // namespace SL
