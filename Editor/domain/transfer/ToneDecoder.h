#pragma once

// Sound files of every type libsndfile reads (WAV of any sample format, AIFF,
// FLAC, Ogg Vorbis and Opus, MP3), as one channel at the device's 44,100
// frames per second: the mean of the file's channels, converted from any rate
// between 8 and 384 kHz by libsoxr's very-high-quality recipe.
//
// Decoding stops once the tone is longer than any kit holds, so a long or
// compressed file never costs more memory than the longest tone: the buffers
// are sized by what was decoded, and reserved ahead only up to what the header
// declares, bounded by that longest tone.
//
// An MP3 file loses the encoder delay and padding its Info frame states, also
// where the decoder does not read them (an extension that does not name its
// encoder). A file whose decoder reports an error anywhere, or a FLAC file that
// ends before the frames its header states, is damaged; a WAV or AIFF file
// whose data run past its end is cut short, and says how much it promised.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ToneDecoder {
constexpr int LowestRate = 8000;
constexpr int HighestRate = 384000;
} // namespace ToneDecoder

struct CDecodedTone {
    enum EResult { kDecoded, kUnreadable, kUnsupportedRate, kDamaged };
    EResult result = kUnreadable;
    // Mono, 44,100 frames per second, within -1.0 .. 1.0; at most `limit`
    // frames of the decode.
    std::vector<double> samples;
    // The whole file's length at 44,100 frames per second: more than the
    // samples hold when the file is longer than the limit (taken from its
    // header where that says more, else one past the limit).
    std::int64_t frames = 0;
    // The file's own rate (for kUnsupportedRate).
    std::int64_t fileRate = 0;
    // A file cut short: the frames its header promises, at 44,100 per second
    // (more than `frames`); 0 for a whole file. For kDamaged: the frames its
    // header states, and `frames` those decoded before the damage.
    std::int64_t promised = 0;
};

// Decodes at most `limit` frames (at 44,100 per second) of the file.
CDecodedTone DecodeToneFile(const std::string& path, std::int64_t limit);
// The same for a regular file already open for reading (which stays open).
CDecodedTone DecodeToneDescriptor(int descriptor, std::int64_t limit);
// The same for a file held in memory.
CDecodedTone DecodeToneBytes(std::span<const std::uint8_t> bytes, std::int64_t limit);
