#pragma once

// What the RIFF WAVE and FORM AIFF converters share: installing the samples a
// file holds (or the frame count it only describes) in a new wave, and taking
// them out again for writing.

#include "sound/formats/BitDepth.h"
#include "sound/formats/StreamableData.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace SL {

class IWave;

namespace WaveFileConversion {

// The wave the readers fill: WAVE format, channels of the requested format or
// the file's own for NONE, the file's bit depth attribute.
std::unique_ptr<IWave> CreateWaveFor(const CBitDepth& requested, const CBitDepth& fileDepth);

// Gives the wave its channels. With the sample bytes at hand they are
// converted from the buffer format; without them (a header-only read) the wave
// gets channel objects without samples over the frames the skipped bytes
// would hold, or over knownFrames for a buffer format of NONE (a format the
// library cannot convert, whose frames only the header counts). False when
// the bytes cannot be converted or hold not one whole frame.
bool InstallChannels(IWave& wave, const CStreamableData* samples, int byteOrder, const CBitDepth& bufferFormat,
                     std::int32_t channels, std::int64_t knownFrames);

// The readers' common finish: stereo pans, the same root key in all three key
// values, and a one-shot loop over the whole wave.
void PanStereoPair(IWave& wave);
void SetKeys(IWave& wave, double key);
void SetDefaultLoop(IWave& wave);
// A loop read from a file that does not lie inside the frames the file holds
// (start or end past the last frame, end before start) is replaced by the
// default one: such a file was cut after its loop was set, or is damaged.
void DropLoopOutsideFrames(IWave& wave);

// The frames a file covers: [0, end of the wave's range), empty for a range
// ending before 0.
std::int32_t GetWrittenFrames(const IWave& wave);

// The wave's samples as interleaved bytes of the target format, frames before
// the wave's start as zeros; none when the formats cannot be converted.
boost::shared_ptr<std::vector<unsigned char>> InterleaveWave(const IWave& wave, const CBitDepth& target,
                                                             int byteOrder);

// The number of channels, when a 16-bit field can count it.
bool GetChannelCount16(const IWave& wave, std::uint16_t& count);

} // namespace WaveFileConversion
} // namespace SL
