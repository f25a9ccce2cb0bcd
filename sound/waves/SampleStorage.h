#pragma once

// How a wave file stores its samples, as its header chunks say. The wave
// loader and the file sample buffers both decide through these functions, so
// that they take the same files and the same frames from them.

#include "foundation/gt/Endianed.h"
#include "sound/formats/BitDepth.h"
#include "sound/waves/FormAiffFileChunks.h"
#include "sound/waves/RiffWaveFileChunks.h"

#include <cstdint>
#include <optional>

namespace SL {

struct CSampleStorage
{
    // The file's sample format; NONE for a format the library cannot read
    // (a RIFF WAVE file may still describe its frames then).
    CBitDepth bitDepth = CBitDepth::NONE;
    int byteOrder = GT::kLittleEndian;
};

// Plain and extensible format chunks alike. None when the bit count gives no
// sample format for an integer or float tag.
std::optional<CSampleStorage> GetRiffWaveStorage(const CRiffWaveFileChunks::CFormatChunk& format);

// AIFF, and AIFF-C with uncompressed integer ("NONE", little-endian "sowt")
// or float samples ("fl32", "fl64"). None for a rate that is no number, a bit
// count without a sample format, or any other compression type (logged).
std::optional<CSampleStorage> GetFormAiffStorage(const CFormAiffFileChunks::CCommonChunk& common,
                                                 bool compressedForm);

// The bytes of the whole frames among `bytes`; a partial last frame is not
// counted. 0 without channels or samples.
std::int64_t GetWholeFrameBytes(std::int64_t bytes, std::int32_t channels, int bytesPerSample);

// Where the samples of a sound data chunk start, counted from the first byte
// after its offset and block size fields: its offset, but never past the
// `available` bytes.
std::int64_t GetSoundDataSkip(const CFormAiffFileChunks::CSoundDataChunk& sound, std::int64_t available);

} // namespace SL
