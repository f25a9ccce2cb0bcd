/*
 * Reads just enough of a sound file's headers, through a `ReadAt` callback, to answer two
 * questions: how many frames a WAVE or AIFF file promises when it ends too early to hold them, and
 * what frame count, delay and padding an MP3's first frame records. For the first,
 * `PromisedFramesPastEnd` picks the form from the opening 12 bytes, and `WalkChunks` hands chunks
 * to a visitor that remembers the frame size until the sample chunk arrives. Zero there means
 * nothing to report, whether the file is complete, unknown or unreadable. The MP3 path stands
 * apart and gives no value instead.
 */
#include "Editor/domain/transfer/SoundFileHeaders.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace SoundFileHeaders {

namespace {

// A file walks no more chunks than this before its data.
constexpr int kMostChunks = 4096;
// Sizes from 2^31 up, and 0, are what writers put while the size is not yet known.
constexpr std::uint32_t kOpenSize = 0x80000000u;

std::uint32_t LittleEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[3]) | static_cast<std::uint32_t>(bytes[2]) << 8 |
           static_cast<std::uint32_t>(bytes[1]) << 16 | static_cast<std::uint32_t>(bytes[0]) << 24;
}

std::uint16_t BigEndian16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Compares exactly four bytes, so `bytes` must have four readable.
bool Is(const std::uint8_t* bytes, const char* id)
{
    return std::memcmp(bytes, id, 4) == 0;
}

// The frames a data chunk of `declared` bytes promises, where it runs past the
// `size` bytes of the file.
std::int64_t FramesPastEnd(std::uint64_t dataStart, std::uint32_t declared, std::uint64_t size, std::uint64_t frameBytes)
{
    // A frame size of 0 means no format chunk came first, and would divide by zero below; a start
    // past the end would make `size - dataStart` wrap.
    if (frameBytes == 0 || declared == 0 || declared >= kOpenSize || dataStart > size)
        return 0;
    if (declared <= size - dataStart)
        return 0;
    // The whole promise, not the missing part: 4000 declared bytes at position 44 of a 1044-byte
    // file, 4 bytes a frame, give 1000 frames though 250 are there.
    return static_cast<std::int64_t>(declared / frameBytes);
}

// Walks the chunks after a form's 12-byte header. `visit`(id, length, data
// position) gives the answer once it has one; a walk that ends without one,
// or meets a size left open, gives 0.
template <class Visit>
std::int64_t WalkChunks(const ReadAt& read, std::uint64_t size, bool bigEndian, Visit visit)
{
    std::uint64_t at = 12;
    for (int chunk = 0; chunk < kMostChunks && at <= size; ++chunk) {
        std::array<std::uint8_t, 8> header{};
        if (!read(at, header))
            return 0;
        const std::uint32_t length = bigEndian ? BigEndian32(header.data() + 4) : LittleEndian32(header.data() + 4);
        // The visitor goes before the open-size test because an AIFF sample chunk can still be
        // answered from the frame count in COMM.
        if (const std::optional<std::int64_t> answer = visit(header.data(), length, at + 8))
            return *answer;
        if (length >= kOpenSize)
            return 0;
        // Chunks start at even positions, so an odd length has a pad byte: length 5 at 12 leads to
        // 12 + 8 + 5 + 1 = 26. The sum is 64-bit so that a large length can't wrap it.
        at += 8 + static_cast<std::uint64_t>(length) + (length & 1);
    }
    return 0;
}

std::int64_t WavePromised(const ReadAt& read, std::uint64_t size)
{
    std::uint64_t blockAlign = 0;
    return WalkChunks(read, size, false, [&](const std::uint8_t* id, std::uint32_t length,
                                             std::uint64_t data) -> std::optional<std::int64_t> {
        if (Is(id, "fmt ")) {
            std::array<std::uint8_t, 16> format{};
            // Returning 0 ends the walk, while `nullopt` moves on to the next chunk.
            if (length < format.size() || !read(data, format))
                return 0;
            blockAlign = static_cast<std::uint64_t>(format[12] | format[13] << 8);
        } else if (Is(id, "data")) {
            return FramesPastEnd(data, length, size, blockAlign);
        }
        return std::nullopt;
    });
}

// Unlike WAVE, this weighs the frame count stated in COMM against the bytes left in the file; the
// sample chunk's own length isn't used for it.
std::int64_t AiffPromised(const ReadAt& read, std::uint64_t size, bool compressedForm)
{
    std::uint64_t frameBytes = 0;
    std::int64_t frames = 0;
    return WalkChunks(read, size, true, [&](const std::uint8_t* id, std::uint32_t length,
                                            std::uint64_t data) -> std::optional<std::int64_t> {
        if (Is(id, "COMM")) {
            std::array<std::uint8_t, 22> common{};
            if (length < 18 || (compressedForm && length < common.size()))
                return 0;
            if (!read(data, std::span(common).first(compressedForm ? 22 : 18)))
                return 0;
            // Samples of other sizes than whole bytes take the next whole byte.
            frameBytes = static_cast<std::uint64_t>(BigEndian16(common.data())) *
                         ((static_cast<std::uint64_t>(BigEndian16(common.data() + 6)) + 7) / 8);
            frames = BigEndian32(common.data() + 2);
            // In the plain form these four bytes were not read, so the test below looks at them
            // only for the compressed form.
            const std::uint8_t* kind = common.data() + 18;
            // Only the uncompressed kinds hold a frame in a fixed number of bytes.
            if (compressedForm && !Is(kind, "NONE") && !Is(kind, "sowt") && !Is(kind, "twos") && !Is(kind, "fl32") &&
                !Is(kind, "FL32") && !Is(kind, "fl64") && !Is(kind, "FL64"))
                return 0;
        } else if (Is(id, "SSND")) {
            std::array<std::uint8_t, 4> offset{};
            if (frameBytes == 0 || length < 8 || !read(data, offset))
                return 0;
            // Two four-byte fields, the offset and the block size, precede the samples, and the
            // offset skips further bytes after them.
            const std::uint64_t start = data + 8 + BigEndian32(offset.data());
            if (start > size || frames <= 0)
                return 0;
            // With 6 bytes a frame, 600 remaining bytes hold 100 frames: a count of 150 is
            // returned whole, one of 100 gives 0.
            const auto present = static_cast<std::int64_t>((size - start) / frameBytes);
            return frames > present ? frames : 0;
        }
        return std::nullopt;
    });
}

// CRC-16 of the LAME extension (polynomial 0x8005, reflected, starting at 0).
std::uint16_t LameCrc(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace

// The reader keeps the span, not a copy, so the memory must outlive it.
ReadAt BytesReader(std::span<const std::uint8_t> bytes)
{
    return [bytes](std::uint64_t offset, std::span<std::uint8_t> out) {
        // Subtracting after the first test avoids the overflow that `offset + out.size()` could
        // have.
        if (offset > bytes.size() || out.size() > bytes.size() - offset)
            return false;
        std::memcpy(out.data(), bytes.data() + offset, out.size());
        return true;
    };
}

// The descriptor must stay open while the reader is in use; `pread` leaves its file position
// alone.
ReadAt DescriptorReader(int descriptor)
{
    return [descriptor](std::uint64_t offset, std::span<std::uint8_t> out) {
        std::size_t done = 0;
        // `pread` may deliver less than asked, so the loop goes on until `out` is full. End of
        // file before that fails the whole read, with `out` perhaps partly written.
        while (done < out.size()) {
            const ssize_t got = ::pread(descriptor, out.data() + done, out.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    };
}

std::int64_t PromisedFramesPastEnd(const ReadAt& read, std::uint64_t size)
{
    std::array<std::uint8_t, 12> form{};
    if (!read(0, form))
        return 0;
    if (Is(form.data(), "RIFF") && Is(form.data() + 8, "WAVE"))
        return WavePromised(read, size);
    if (Is(form.data(), "FORM") && (Is(form.data() + 8, "AIFF") || Is(form.data() + 8, "AIFC")))
        return AiffPromised(read, size, Is(form.data() + 8, "AIFC"));
    return 0;
}

std::optional<CMp3Gapless> ReadMp3Gapless(const ReadAt& read, std::uint64_t size)
{
    std::uint64_t start = 0;
    std::array<std::uint8_t, 10> tag{};
    if (read(0, tag) && tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3') {
        // The tag's size: four bytes of seven bits, then its header and any footer.
        std::uint64_t length = 0;
        // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the frame starts at 267, or at 277 with
        // a footer.
        for (int i = 6; i < 10; ++i) {
            if (tag[static_cast<std::size_t>(i)] & 0x80)
                return std::nullopt;
            length = length << 7 | tag[static_cast<std::size_t>(i)];
        }
        start = 10 + length + ((tag[5] & 0x10) ? 10 : 0);
    }
    // The frame header, its CRC, the side information, the Info frame's fields
    // and the extension: at most 4 + 2 + 32 + 120 + 36 bytes.
    std::array<std::uint8_t, 194> frame{};
    // A file shorter than the buffer is still tried; `has` below checks against what was really
    // read.
    const std::uint64_t available = start < size ? size - start : 0;
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(frame.size(), available));
    if (length < 4 || !read(start, std::span(frame).first(length)))
        return std::nullopt;
    const std::span<const std::uint8_t> bytes = std::span(frame).first(length);
    // Eleven set sync bits, then the layer bits, where 1 means Layer III.
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0 || ((bytes[1] >> 1) & 3) != 1)
        return std::nullopt;
    const int version = (bytes[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    if (version == 1)
        return std::nullopt;
    const bool mono = (bytes[3] >> 6) == 3;
    const bool mpeg1 = version == 3;
    // The CRC is present when the low bit is clear. MPEG-1 stereo without it gives 4 + 32 = 36.
    std::size_t at = 4 + ((bytes[1] & 1) ? 0 : 2) + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const auto has = [&](std::size_t count) { return at + count <= bytes.size(); };
    if (!has(8) || !(Is(bytes.data() + at, "Info") || Is(bytes.data() + at, "Xing")))
        return std::nullopt;
    const std::uint32_t flags = BigEndian32(bytes.data() + at + 4);
    at += 8;
    if (!(flags & 1) || !has(4))
        return std::nullopt;
    CMp3Gapless gapless;
    gapless.frames = BigEndian32(bytes.data() + at);
    gapless.samplesPerFrame = mpeg1 ? 1152 : 576;
    // Each flag adds its optional field: frame count, byte count, seek table, quality.
    at += 4 + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (!has(36))
        return std::nullopt;
    const std::uint8_t* extension = bytes.data() + at;
    gapless.named = extension[0] != 0;
    // Two 12-bit numbers share three bytes: 0x24, 0x04, 0x50 give a delay of 0x240 = 576 and a
    // padding of 0x450 = 1104.
    gapless.delay = extension[21] << 4 | extension[22] >> 4;
    gapless.padding = (extension[22] & 0x0F) << 8 | extension[23];
    // The checksum covers everything from the frame's first byte up to the checksum field itself.
    const bool sound = LameCrc(bytes.first(at + 34)) == BigEndian16(extension + 34);
    // Either an encoder name or a matching checksum is enough to accept the extension.
    if (!gapless.named && !sound)
        return std::nullopt;
    return gapless;
}

} // namespace SoundFileHeaders
