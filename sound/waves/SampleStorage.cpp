/*
 * Works out from the headers of WAV and AIFF files how their samples are stored, as a bit depth
 * with a byte order, and which part of the sound data is usable. The two storage functions turn a
 * bit count that CBitDepth rejects by throwing into an empty result, so callers test the optional
 * instead of catching. The two byte helpers limit sizes and offsets to what is there.
 */
#include "sound/waves/SampleStorage.h"

#include "foundation/gt/RangedNumber.h"
#include "sound/formats/Logger.h"

#include <algorithm>
#include <cmath>

namespace SL {

namespace {

// A bit count without a sample format throws; here it is only "no format".
template <class Make>
std::optional<CBitDepth> BitDepthOf(Make make)
{
    try {
        return make();
    } catch (const GT::IRangedNumber<int>::CError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<CSampleStorage> GetRiffWaveStorage(const CRiffWaveFileChunks::CFormatChunk& format)
{
    // The resolved tag is used, so an extensible format with a plain sub-format is handled like
    // the plain format.
    const std::uint16_t tag = format.GetSampleFormatTag();
    const std::optional<CBitDepth> depth = BitDepthOf([&] {
        if (tag == CRiffWaveFileChunks::kIntegerPcm)
            return CBitDepth::FromBitsPerSample(format.bitsPerSample);
        if (tag == CRiffWaveFileChunks::kIeeeFloat)
            return CBitDepth::FromFloatBitsPerSample(format.bitsPerSample);
        return CBitDepth::NONE;
    });
    if (!depth)
        return std::nullopt;
    return CSampleStorage{*depth, GT::kLittleEndian};
}

std::optional<CSampleStorage> GetFormAiffStorage(const CFormAiffFileChunks::CCommonChunk& common,
                                                 bool compressedForm)
{
    // A rate that is no number (an infinite or NaN extended value) cannot be
    // played or repaired.
    if (!std::isfinite(common.sampleRate))
        return std::nullopt;
    // An AIFF-C common chunk too short to name its storage is read as plain.
    const std::string type = compressedForm ? common.compressionType.GetText() : std::string();
    // These types share the integer path and differ only in byte order; the float types below fix
    // their depth without looking at sampleSize.
    if (type.empty() || type == "NONE" || type == "sowt") {
        const std::optional<CBitDepth> depth =
            BitDepthOf([&] { return CBitDepth::FromBitsPerSample(common.sampleSize); });
        if (!depth)
            return std::nullopt;
        return CSampleStorage{*depth, type == "sowt" ? GT::kLittleEndian : GT::kBigEndian};
    }
    if (type == "fl32" || type == "FL32")
        return CSampleStorage{CBitDepth::FLOAT32, GT::kBigEndian};
    if (type == "fl64" || type == "FL64")
        return CSampleStorage{CBitDepth::FLOAT64, GT::kBigEndian};
    CLogger::GetCurrent() << "Unsupported AIFF-C compression type: '" << type << "'\n" << std::flush;
    return std::nullopt;
}

std::int64_t GetWholeFrameBytes(std::int64_t bytes, std::int32_t channels, int bytesPerSample)
{
    const std::int64_t frameBytes = std::int64_t{channels} * bytesPerSample;
    // Also keeps a zero frame size out of the division.
    if (bytes <= 0 || frameBytes <= 0)
        return 0;
    // Integer division drops a partial frame: 10 bytes of 16-bit stereo give 10 / 4 * 4 = 8.
    return bytes / frameBytes * frameBytes;
}

std::int64_t GetSoundDataSkip(const CFormAiffFileChunks::CSoundDataChunk& sound, std::int64_t available)
{
    // An offset of 8 with 5 bytes available skips 5. Raising a negative amount to 0 keeps the
    // upper bound from falling below the lower one, which clamp requires.
    return std::clamp<std::int64_t>(sound.offset, 0, std::max<std::int64_t>(available, 0));
}

} // namespace SL
