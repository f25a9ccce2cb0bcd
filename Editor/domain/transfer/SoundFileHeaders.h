#pragma once

// What a sound file's header states that libsndfile does not pass on: the
// frames a WAV or AIFF file's header promises where its data run past the end
// of the file, and the encoder delay and padding an MP3 file's Info frame
// states in its LAME extension.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace SoundFileHeaders {
// Fills `out` with the bytes at `offset`; false where the file holds fewer.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// Reads from a file held in memory.
ReadAt BytesReader(std::span<const std::uint8_t> bytes);
// Reads from an open file descriptor (which stays open).
ReadAt DescriptorReader(int descriptor);

// The frames (at the file's own rate) a WAV or AIFF/AIFC file's header
// promises where its sound data run past the end of the file's `size` bytes:
// 0 for a whole file, one whose header leaves the size open (0, or from 2^31
// bytes on), a compressed AIFC, and any other file.
std::int64_t PromisedFramesPastEnd(const ReadAt& read, std::uint64_t size);

// An MP3 file's gapless statement: the LAME extension of the Info (or Xing)
// frame that opens its audio, after any ID3v2 tag.
struct CMp3Gapless {
    std::int64_t frames = 0;   // MPEG frames the Info frame counts
    int samplesPerFrame = 0;   // 1152, or 576 for MPEG-2 and 2.5
    int delay = 0;             // samples the encoder put before the sound
    int padding = 0;           // samples it put after it
    bool named = false;        // the extension names its encoder
};
// None where the file has no such frame, or an extension that neither names
// its encoder nor passes its own CRC.
std::optional<CMp3Gapless> ReadMp3Gapless(const ReadAt& read, std::uint64_t size);

// The samples every layer III decoder puts before the first one encoded.
constexpr int kMp3DecoderDelay = 529;
} // namespace SoundFileHeaders
