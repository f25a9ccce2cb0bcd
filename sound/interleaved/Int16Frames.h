#pragma once

#include <cstddef>
#include <cstdint>

// The commonest shape a tone file has, 16-bit mono or stereo frames in the
// machine's byte order, split into channels in one pass with each column's
// lowest and highest sample found on the way. Vector instructions where the
// machine has them, a plain loop elsewhere; all give the values of the
// general column copy.

namespace SL {

// The loops the split can run: the widest vectors the processor has unless
// asked for another (tests compare them). A path the processor lacks falls
// back to the next narrower one.
enum class CInt16SplitPath { Best, Avx2, Sse2, Plain };

// The path Best stands for on this processor.
CInt16SplitPath BestInt16SplitPath();

// The lowest and highest value written into one channel.
struct CInt16Extremes
{
    std::int16_t low = 0;
    std::int16_t high = 0;
};

// frames frames of channelCount (1 or 2) native 16-bit samples at bytes into
// dest[0 .. channelCount): each sample clamped to the symmetric floor -32767,
// as the copy of one 16-bit format into itself does. extremes[c] gets channel
// c's lowest and highest value written (left alone for no frames).
void SplitInt16Frames(const unsigned char* bytes, std::size_t frames, std::int32_t channelCount,
                      std::int16_t* const* dest, CInt16Extremes* extremes,
                      CInt16SplitPath path = CInt16SplitPath::Best);

// The same frames as normalised doubles, x / 32767; extremes[c] gets channel
// c's lowest and highest sample as read.
void SplitInt16FramesToDouble(const unsigned char* bytes, std::size_t frames, std::int32_t channelCount,
                              double* const* dest, CInt16Extremes* extremes,
                              CInt16SplitPath path = CInt16SplitPath::Best);

} // namespace SL
