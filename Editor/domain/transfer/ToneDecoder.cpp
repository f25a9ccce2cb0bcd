#include "Editor/domain/transfer/ToneDecoder.h"

#include "Editor/domain/transfer/SoundFileHeaders.h"

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr double kDeviceRate = 44100.0;
// Samples read from the file at a time, over all its channels: a file of many
// channels reads fewer frames a turn, never a larger buffer.
constexpr std::size_t kReadSamples = 16384;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

struct SoxrDeleter {
    void operator()(soxr* resampler) const { soxr_delete(resampler); }
};
using SoxrPtr = std::unique_ptr<soxr, SoxrDeleter>;

// The file's own length at the device's rate, where its header gives one.
std::int64_t DeclaredFrames(const SF_INFO& info)
{
    // Past this a header's count is no length any file has (and would overflow below).
    constexpr sf_count_t kLargest = sf_count_t{1} << 40;
    if (info.frames <= 0 || info.frames >= kLargest)
        return 0;
    return static_cast<std::int64_t>(std::llround(static_cast<double>(info.frames) * kDeviceRate / info.samplerate));
}

// Feeds mono frames at the file's rate in, gathers them at the device's rate,
// and stops taking them once more than `limit` frames are gathered.
class CGatherer {
public:
    // `expected`: the frames the header promises, 0 when it does not say.
    CGatherer(int rate, std::int64_t limit, std::int64_t expected)
        : m_limit(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)))
    {
        // Room for what the header promises, or the longest tone where it does not say: no
        // copy while the samples grow, and never more than the limit whatever it claims.
        const auto promised = static_cast<std::size_t>(std::max<std::int64_t>(expected, 0)) + 64;
        m_samples.reserve(expected > 0 ? std::min(m_limit + 1, promised) : m_limit + 1);
        if (rate == static_cast<int>(kDeviceRate))
            return;
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        m_resampler.reset(soxr_create(rate, kDeviceRate, 1, &error, &io, &quality, &runtime));
        if (error)
            m_resampler.reset();
        m_failed = !m_resampler;
        m_converted.resize(kReadSamples * 2);
    }

    bool Failed() const { return m_failed; }
    bool Full() const { return m_samples.size() > m_limit; }

    void Add(const double* frames, std::size_t count)
    {
        if (!m_resampler) {
            Append(frames, count);
            return;
        }
        while (!m_failed && !Full()) {
            std::size_t taken = 0;
            std::size_t made = 0;
            m_failed = soxr_process(m_resampler.get(), frames, count, &taken, m_converted.data(), m_converted.size(),
                                    &made) != nullptr;
            Append(m_converted.data(), made);
            frames += taken;
            count -= taken;
            // Without input it only flushes: done once it gives nothing more.
            if ((frames ? count == 0 : made == 0) || (taken == 0 && made == 0))
                break;
        }
    }

    // The frames the resampler still holds at the end of the file.
    void Finish()
    {
        if (m_resampler)
            Add(nullptr, 0);
    }

    std::vector<double> TakeSamples()
    {
        m_samples.resize(std::min(m_samples.size(), m_limit));
        for (double& sample : m_samples) {
            // A float file may go past full scale, and a converted rate overshoots a
            // little near it: the tone holds what the device's 16 bits can.
            sample = std::isfinite(sample) ? std::clamp(sample, -1.0, 1.0) : 0.0;
        }
        return std::move(m_samples);
    }
    std::size_t Gathered() const { return m_samples.size(); }

private:
    void Append(const double* frames, std::size_t count)
    {
        const std::size_t room = m_limit + 1 - std::min(m_samples.size(), m_limit + 1);
        const std::size_t taken = std::min(count, room);
        // Grown by doubling as a vector grows, but never past one frame more
        // than the limit.
        if (m_samples.size() + taken > m_samples.capacity())
            m_samples.reserve(std::min(m_limit + 1, std::max(m_samples.size() + taken, 2 * m_samples.capacity())));
        m_samples.insert(m_samples.end(), frames, frames + taken);
    }

    std::size_t m_limit;
    SoxrPtr m_resampler;
    bool m_failed = false;
    std::vector<double> m_converted;
    std::vector<double> m_samples;
};

// What the file's header states beyond what libsndfile passes on.
struct CHeaderFacts {
    // Frames at the file's rate a WAV or AIFF header promises past the file's end.
    std::int64_t promised = 0;
    std::optional<SoundFileHeaders::CMp3Gapless> gapless;
};

// The frames at the file's rate to pass over at the start, and how many to
// take after them (-1: all).
struct CStatedSpan {
    sf_count_t skip = 0;
    sf_count_t length = -1;
};

// The decoder takes an Info frame's delay and padding only from an extension
// that names its encoder; from one that does not, it cuts its own delay alone
// (its length then says so), and the rest is cut here.
CStatedSpan Mp3Span(const SF_INFO& info, const std::optional<SoundFileHeaders::CMp3Gapless>& gapless)
{
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG || !gapless || gapless->named)
        return {};
    const std::int64_t coded = gapless->frames * gapless->samplesPerFrame;
    if (info.frames != coded - SoundFileHeaders::kMp3DecoderDelay || gapless->delay > info.frames)
        return {};
    const std::int64_t stated = coded - gapless->delay - gapless->padding;
    return {gapless->delay, std::clamp<sf_count_t>(stated, 0, info.frames - gapless->delay)};
}

std::int64_t AtDeviceRate(std::int64_t frames, int rate)
{
    return static_cast<std::int64_t>(std::llround(static_cast<double>(frames) * kDeviceRate / rate));
}

CDecodedTone Decode(SNDFILE* file, const SF_INFO& info, std::int64_t limit, const CHeaderFacts& facts)
{
    CDecodedTone tone;
    if (!file || info.channels < 1 || info.frames < 0)
        return tone;
    if (info.samplerate < ToneDecoder::LowestRate || info.samplerate > ToneDecoder::HighestRate) {
        tone.result = CDecodedTone::kUnsupportedRate;
        tone.fileRate = info.samplerate;
        return tone;
    }
    const CStatedSpan span = Mp3Span(info, facts.gapless);
    SF_INFO stated = info;
    if (span.length >= 0)
        stated.frames = span.length;
    CGatherer gatherer(info.samplerate, limit, DeclaredFrames(stated));
    if (gatherer.Failed())
        return tone;
    const auto channels = static_cast<std::size_t>(info.channels);
    const std::size_t chunkFrames = std::max<std::size_t>(1, kReadSamples / channels);
    std::vector<double> interleaved(chunkFrames * channels);
    std::vector<double> mono(chunkFrames);
    sf_count_t position = 0; // frames of the file read so far
    bool ended = false;
    bool damaged = false;
    while (!gatherer.Full() && !gatherer.Failed()) {
        sf_count_t wanted = static_cast<sf_count_t>(chunkFrames);
        if (span.length >= 0)
            wanted = std::min(wanted, span.skip + span.length - position);
        const sf_count_t read = wanted > 0 ? sf_readf_double(file, interleaved.data(), wanted) : 0;
        // A decoder's error holds only until the next read: each read is asked.
        if (sf_error(file) != SF_ERR_NO_ERROR) {
            damaged = true;
            break;
        }
        if (read <= 0) {
            ended = true;
            break;
        }
        const sf_count_t passed = std::clamp<sf_count_t>(span.skip - position, 0, read);
        position += read;
        const auto frames = static_cast<std::size_t>(read - passed);
        for (std::size_t i = 0; i < frames; ++i) {
            // The mean of the channels, as two channels are mixed.
            double sum = 0.0;
            const double* frame = interleaved.data() + (static_cast<std::size_t>(passed) + i) * channels;
            for (std::size_t c = 0; c < channels; ++c)
                sum += frame[c] / static_cast<double>(channels);
            mono[i] = sum;
        }
        gatherer.Add(mono.data(), frames);
    }
    if (gatherer.Failed())
        return tone;
    tone.fileRate = info.samplerate;
    // A FLAC file states its length exactly: one that ends before it is damaged.
    const bool flac = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    if (damaged || (ended && flac && info.frames > 0 && position < info.frames)) {
        tone.result = CDecodedTone::kDamaged;
        tone.frames = AtDeviceRate(position, info.samplerate);
        tone.promised = AtDeviceRate(info.frames, info.samplerate);
        return tone;
    }
    if (ended)
        gatherer.Finish();
    const bool longer = gatherer.Full();
    tone.frames = static_cast<std::int64_t>(gatherer.Gathered());
    if (longer)
        tone.frames = std::max(tone.frames, DeclaredFrames(stated));
    else if (const std::int64_t promised = AtDeviceRate(facts.promised, info.samplerate); promised > tone.frames)
        tone.promised = promised;
    tone.samples = gatherer.TakeSamples();
    tone.result = CDecodedTone::kDecoded;
    return tone;
}

CHeaderFacts ReadHeaderFacts(const SoundFileHeaders::ReadAt& read, std::uint64_t size)
{
    return {SoundFileHeaders::PromisedFramesPastEnd(read, size), SoundFileHeaders::ReadMp3Gapless(read, size)};
}

// libsndfile's reads of a file held in memory.
struct CMemoryFile {
    std::span<const std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* data)
{
    return static_cast<sf_count_t>(static_cast<CMemoryFile*>(data)->bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* data)
{
    auto& file = *static_cast<CMemoryFile*>(data);
    const auto size = static_cast<sf_count_t>(file.bytes.size());
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file.position;
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    // Bounded first, so that the sum cannot overflow.
    if (offset < -size || offset > size || base + offset < 0)
        return -1;
    file.position = std::min(base + offset, size);
    return file.position;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* data)
{
    auto& file = *static_cast<CMemoryFile*>(data);
    const auto size = static_cast<sf_count_t>(file.bytes.size());
    const sf_count_t taken = std::clamp<sf_count_t>(count, 0, size - file.position);
    if (taken > 0)
        std::memcpy(out, file.bytes.data() + file.position, static_cast<std::size_t>(taken));
    file.position += taken;
    return taken;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t MemoryTell(void* data)
{
    return static_cast<CMemoryFile*>(data)->position;
}

} // namespace

CDecodedTone DecodeToneFile(const std::string& path, std::int64_t limit)
{
    // Opening a pipe does not wait for its writer: it is refused once open.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return {};
    CDecodedTone tone = DecodeToneDescriptor(descriptor, limit);
    ::close(descriptor);
    return tone;
}

CDecodedTone DecodeToneDescriptor(int descriptor, std::int64_t limit)
{
    // Only a regular file: a pipe or a device would block the reads or never end.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    const CHeaderFacts facts =
        ReadHeaderFacts(SoundFileHeaders::DescriptorReader(descriptor), static_cast<std::uint64_t>(status.st_size));
    SF_INFO info{};
    // libsndfile reads from where the descriptor stands, and leaves it open.
    if (::lseek(descriptor, 0, SEEK_SET) != 0)
        return {};
    const SndfilePtr file(sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE));
    return Decode(file.get(), info, limit, facts);
}

CDecodedTone DecodeToneBytes(std::span<const std::uint8_t> bytes, std::int64_t limit)
{
    CMemoryFile memory{bytes};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info{};
    const SndfilePtr file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    return Decode(file.get(), info, limit, ReadHeaderFacts(SoundFileHeaders::BytesReader(bytes), bytes.size()));
}
