/*
 * Encodes rendered audio as WAV or AIFF and streams it to an export sink, and keeps the tables
 * from which the option texts, the parsers and the saved choice are drawn. Begin reserves room for
 * the header, Put or PutPreviewFrames append samples and count frames, and Finish drains the rate
 * converter and writes the real header over the reserved room. The calls must come in that order,
 * and GetHeaderSize must agree to the byte with what the two header builders produce.
 */
#include "Editor/domain/transfer/RenderFile.h"

#include "foundation/gt/Profile.h"
#include "sound/formats/Rounding.h"

#include <soxr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <bit>
#include <cstring>

namespace {

// The rate the render's values arrive at; a format with any other rate goes through the converter.
constexpr std::int32_t kSynthRate = 44100;
constexpr char kFloatName[] = "32-bit floating point";

std::string JoinChoices(const std::vector<std::string>& choices)
{
    std::string joined;
    for (const std::string& choice : choices)
        joined += (joined.empty() ? "" : "|") + choice;
    return joined;
}

std::string Lower(std::string_view text)
{
    // Changes ASCII letters alone, whatever the locale, so the bytes of other characters in a path
    // stay as they are.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// Puts the bytes of numbers into a header, little- or big-endian.
class CHeaderBytes {
public:
    // The byte order is fixed for the whole header; the methods return the object so that fields
    // can be chained in file order.
    explicit CHeaderBytes(bool bigEndian) : m_big(bigEndian) {}
    CHeaderBytes& Text(std::string_view text)
    {
        bytes.append(text);
        return *this;
    }
    CHeaderBytes& Number(std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i) {
            // The shift picks which byte goes out next: 0x0102 in two bytes gives 01 02 big-endian
            // and 02 01 little-endian.
            const int shift = 8 * (m_big ? size - 1 - i : i);
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
        return *this;
    }
    // An 80-bit extended float of a whole number, as AIFF's COMM chunk holds its rate.
    CHeaderBytes& Extended(std::uint32_t value)
    {
        // Finds the highest set bit, which the format wants at the top of the 64-bit mantissa. For
        // 44,100 it is bit 15: the exponent field is 16383 + 15 = 16398 and the mantissa is 44,100
        // shifted left by 48. Zero is written as all zeros.
        int exponent = 31;
        while (exponent > 0 && (value & (1u << exponent)) == 0)
            --exponent;
        Number(value == 0 ? 0 : static_cast<std::uint64_t>(16383 + exponent), 2);
        return Number(static_cast<std::uint64_t>(value) << (63 - exponent), 8);
    }
    std::string bytes;

private:
    bool m_big;
};

std::string WaveHeader(const CRenderFormat& format, std::int32_t channels, std::uint32_t frames)
{
    const bool isFloat = format.GetSampleKind().isFloat;
    const auto frameBytes = static_cast<std::uint32_t>(format.GetSampleBytes() * channels);
    const std::uint32_t dataBytes = frames * frameBytes;
    CHeaderBytes h(false);
    // The RIFF size leaves out its own first 8 bytes: 100 stereo frames of 16 bits are 400 data
    // bytes, and 46 - 8 + 400 gives 438.
    h.Text("RIFF").Number(format.GetHeaderSize() - 8 + dataBytes, 4).Text("WAVE");
    // The format as WAVEFORMATEX, with no extra bytes.
    h.Text("fmt ").Number(18, 4).Number(isFloat ? 3 : 1, 2).Number(static_cast<std::uint32_t>(channels), 2);
    h.Number(static_cast<std::uint32_t>(format.rate), 4).Number(static_cast<std::uint64_t>(format.rate) * frameBytes, 4);
    // The last zero is the count of extra bytes, the field that makes this chunk 18 bytes long
    // instead of 16.
    h.Number(frameBytes, 2).Number(static_cast<std::uint32_t>(8 * format.GetSampleBytes()), 2).Number(0, 2);
    // A format other than PCM counts its frames.
    if (isFloat)
        h.Text("fact").Number(4, 4).Number(frames, 4);
    h.Text("data").Number(dataBytes, 4);
    return h.bytes;
}

std::string AiffHeader(const CRenderFormat& format, std::int32_t channels, std::uint32_t frames)
{
    const bool isFloat = format.GetSampleKind().isFloat;
    const auto dataBytes = static_cast<std::uint32_t>(frames * static_cast<std::uint32_t>(format.GetSampleBytes() * channels));
    CHeaderBytes h(true);
    h.Text("FORM").Number(format.GetHeaderSize() - 8 + dataBytes, 4).Text(isFloat ? "AIFC" : "AIFF");
    if (isFloat)
        h.Text("FVER").Number(4, 4).Number(0xA2805140u, 4);
    const std::size_t nameBytes = sizeof kFloatName; // its length byte and its text: an even count
    // sizeof counts the text's closing null, which stands in for the length byte: 21 characters
    // give 22, and a float file's chunk is 18 + 4 + 22 = 44 bytes.
    h.Text("COMM").Number(isFloat ? 18 + 4 + nameBytes : 18, 4).Number(static_cast<std::uint32_t>(channels), 2);
    h.Number(frames, 4).Number(static_cast<std::uint32_t>(8 * format.GetSampleBytes()), 2);
    h.Extended(static_cast<std::uint32_t>(format.rate));
    if (isFloat)
        h.Text("fl32").Number(sizeof kFloatName - 1, 1).Text(kFloatName);
    // The two zeros are the offset and block size; they lie inside the chunk, hence the 8 added to
    // its size.
    h.Text("SSND").Number(8 + dataBytes, 4).Number(0, 4).Number(0, 4);
    return h.bytes;
}

}  // namespace

const std::vector<CRenderSampleKind>& RenderSampleKinds()
{
    // The first row doubles as GetSampleKind's fallback, so its place matters. The table lives as
    // long as the program, which lets callers keep references to its rows.
    static const std::vector<CRenderSampleKind> kinds = {
        {ERenderSamples::k16, "16", {"16-bit", "16 ビット"}, 2, false},
        {ERenderSamples::k24, "24", {"24-bit", "24 ビット"}, 3, false},
        {ERenderSamples::kFloat, "float", {"32-bit float", "32 ビット浮動小数点"}, 4, true},
    };
    return kinds;
}

const std::vector<std::int32_t>& RenderRates()
{
    static const std::vector<std::int32_t> rates = {kSynthRate, 48000};
    return rates;
}

const std::vector<CRenderFileType>& RenderFileTypes()
{
    // IsAiffFileName splits these patterns at the semicolons and compares them with a lowercased
    // path, so they must be lowercase and start with a star.
    static const std::vector<CRenderFileType> types = {
        {"WAV", "*.wav", false},
        {"AIFF", "*.aif;*.aiff", true},
    };
    return types;
}

std::string RenderFilePatterns()
{
    std::string patterns;
    for (const CRenderFileType& type : RenderFileTypes())
        patterns += (patterns.empty() ? "" : ";") + std::string(type.patterns);
    return patterns;
}

std::string RenderRateChoices()
{
    std::vector<std::string> choices;
    for (const std::int32_t rate : RenderRates())
        choices.push_back(std::to_string(rate));
    return JoinChoices(choices);
}

std::string RenderSampleChoices()
{
    std::vector<std::string> choices;
    for (const CRenderSampleKind& kind : RenderSampleKinds())
        choices.emplace_back(kind.option);
    return JoinChoices(choices);
}

const CRenderSampleKind& CRenderFormat::GetSampleKind() const
{
    for (const CRenderSampleKind& kind : RenderSampleKinds())
        if (kind.samples == samples)
            return kind;
    // A value without a row is treated as 16-bit, so callers get a valid reference in any case.
    return RenderSampleKinds().front();
}

std::size_t CRenderFormat::GetHeaderSize() const
{
    // The sums follow the chunks: WAV is 12 + 26 + 8 = 46, plus 12 for a float file's fact chunk;
    // AIFF is 12 + 26 + 16 = 54, and its float form comes to 92. A chunk added to a builder must
    // be added here, or the samples will not start where the header ends.
    const bool isFloat = GetSampleKind().isFloat;
    if (aiff)
        return isFloat ? 12 + 12 + 8 + 18 + 4 + sizeof kFloatName + 16 : 54;
    return isFloat ? 58 : 46;
}

std::map<std::string, std::string> RenderChoiceOptions(const CRenderChoice& choice)
{
    // Rate and format are given even at their defaults; the two switches appear just when they are
    // on.
    std::map<std::string, std::string> options{{"--rate", std::to_string(choice.rate)},
                                               {"--format", RenderSamplesText(choice.samples)}};
    if (choice.stems)
        options["--stems"] = "";
    if (choice.click)
        options["--click"] = "";
    return options;
}

CRenderChoice LoadRenderChoice()
{
    // Starts from the defaults, which the parsers leave alone when the profile's text is not one
    // they know.
    CRenderChoice choice;
    ParseRenderRate(GT::GetProfileString("Render", "Rate", "44100"), choice.rate);
    ParseRenderSamples(GT::GetProfileString("Render", "Format", "16"), choice.samples);
    choice.stems = GT::GetProfileInt("Render", "Stems", 0) == 1;
    choice.click = GT::GetProfileInt("Render", "Click", 0) == 1;
    return choice;
}

void SaveRenderChoice(const CRenderChoice& choice)
{
    GT::WriteProfileString("Render", "Rate", std::to_string(choice.rate));
    GT::WriteProfileString("Render", "Format", RenderSamplesText(choice.samples));
    GT::WriteProfileInt("Render", "Stems", choice.stems ? 1 : 0);
    GT::WriteProfileInt("Render", "Click", choice.click ? 1 : 0);
}

bool IsAiffFileName(std::string_view path)
{
    const std::string lower = Lower(path);
    for (const CRenderFileType& type : RenderFileTypes()) {
        std::string_view patterns = type.patterns;
        while (!patterns.empty()) {
            // Without a further semicolon, find gives npos, and the minimum turns that into the
            // end of the text.
            const std::size_t end = std::min(patterns.find(';'), patterns.size());
            const std::string_view pattern = patterns.substr(0, end);
            // Dropping the star leaves the ending to match: "Beat.AIFF" fails on ".wav" and ".aif"
            // and matches ".aiff".
            if (pattern.starts_with("*") && lower.ends_with(pattern.substr(1)))
                return type.aiff;
            // Bounded because the last pattern has no semicolon to skip, and removing more than
            // the view holds is undefined.
            patterns.remove_prefix(std::min(end + 1, patterns.size()));
        }
    }
    return false;
}

bool ParseRenderRate(std::string_view text, std::int32_t& rate)
{
    // Compared as text, so "048000" or "48000 " is refused, and rate keeps its value;
    // LoadRenderChoice relies on that.
    for (const std::int32_t known : RenderRates())
        if (text == std::to_string(known)) {
            rate = known;
            return true;
        }
    return false;
}

bool ParseRenderSamples(std::string_view text, ERenderSamples& samples)
{
    for (const CRenderSampleKind& kind : RenderSampleKinds())
        if (text == kind.option) {
            samples = kind.samples;
            return true;
        }
    return false;
}

std::string RenderSamplesText(ERenderSamples samples)
{
    // Borrows the format's lookup, fallback included. The row belongs to the static table and so
    // outlives the temporary format.
    return CRenderFormat{kSynthRate, samples, false}.GetSampleKind().option;
}

std::string MakeRenderFileHeader(const CRenderFormat& format, std::int32_t channels, std::int64_t frames)
{
    const auto count = static_cast<std::uint32_t>(frames);
    return format.aiff ? AiffHeader(format, channels, count) : WaveHeader(format, channels, count);
}

std::int64_t RenderOutputFrames(const CRenderFormat& format, std::int64_t inputFrames)
{
    // Otherwise half the divisor is added before dividing: 100 frames at 48,000 Hz are 108.84, and
    // (4,800,000 + 22,050) / 44,100 gives 109.
    if (format.rate == kSynthRate)
        return inputFrames;
    // Rounded to the nearest frame.
    return (inputFrames * format.rate + kSynthRate / 2) / kSynthRate;
}

// Owns the libsoxr handle, so that the writer's unique_ptr frees it on every path; defined here,
// it keeps the library out of the header.
struct CRenderFileWriter::CConverter {
    soxr_t soxr = nullptr;
    ~CConverter() { soxr_delete(soxr); }
};

CRenderFileWriter::CRenderFileWriter(const CRenderFormat& format, std::int32_t channels, IExportSink& sink)
    : m_format(format), m_channels(channels), m_sink(sink)
{
}

// Defaulted here, where CConverter is complete; unique_ptr could not delete it from the header's
// forward declaration.
CRenderFileWriter::~CRenderFileWriter() = default;

bool CRenderFileWriter::Begin()
{
    // No converter is made at the synthesizer's own rate, and the other methods take its absence
    // to mean that frames pass through one for one.
    if (m_format.rate != kSynthRate) {
        m_converter = std::make_unique<CConverter>();
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        m_converter->soxr = soxr_create(kSynthRate, m_format.rate, static_cast<unsigned>(m_channels), &error, &io,
                                        &quality, nullptr);
        if (error || !m_converter->soxr)
            return false;
    }
    // As long as the final header, so the samples start in their final place and Finish can
    // overwrite these bytes alone.
    const std::string placeholder(m_format.GetHeaderSize(), '\0');
    return m_sink.Write(placeholder.data(), placeholder.size());
}

bool CRenderFileWriter::Put(const double* values, std::size_t frames)
{
    // Counted before anything is encoded, because Encode limits the output by the input received
    // so far.
    m_inputFrames += static_cast<std::int64_t>(frames);
    // A sound is what a 16-bit file at the synthesizer's rate would hold: dither is none.
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(m_channels) && !m_sound; ++i)
        m_sound = RoundToInt16(values[i]) != 0;
    if (!m_converter)
        return Encode(values, frames);
    // Room for the block at the new rate and a little more: 4,410 frames give 4,800 + 64. Should
    // more be ready, the loop below fetches it in another pass.
    const std::size_t room = frames * static_cast<std::size_t>(m_format.rate) / kSynthRate + 64;
    m_converted.resize(room * static_cast<std::size_t>(m_channels));
    std::size_t used = 0;
    while (used < frames) {
        std::size_t taken = 0;
        std::size_t made = 0;
        // libsoxr returns null on success and an error text otherwise. It may take just part of
        // the input, so the next pass resumes after the frames used.
        if (soxr_process(m_converter->soxr, values + used * static_cast<std::size_t>(m_channels), frames - used, &taken,
                         m_converted.data(), room, &made))
            return false;
        used += taken;
        if (!Encode(m_converted.data(), made))
            return false;
        // With nothing taken and nothing made, a further pass would do the same, so the loop ends.
        if (taken == 0 && made == 0)
            break;
    }
    return true;
}

bool CRenderFileWriter::PutPreviewFrames(const std::int16_t* values, std::size_t frames)
{
    // This path bypasses Put and Encode, so it keeps both frame counts and the sound flag itself.
    m_inputFrames += static_cast<std::int64_t>(frames);
    const std::size_t count = frames * static_cast<std::size_t>(m_channels);
    if (!m_sound)
        m_sound = std::any_of(values, values + count, [](std::int16_t value) { return value != 0; });
    m_bytes.resize(count * 2);
    // The file's byte order: a straight copy where it is the machine's, each
    // value's two bytes swapped where it is not.
    if (m_format.aiff != (std::endian::native == std::endian::little)) {
        // On a little-endian machine a WAV file comes here and an AIFF file goes to the loop
        // below.
        std::memcpy(m_bytes.data(), values, count * 2);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            // Unsigned, so the shift brings in no sign bits: -2 becomes 0xFFFE and goes out as FF
            // FE.
            const auto value = static_cast<std::uint16_t>(values[i]);
            m_bytes[2 * i] = static_cast<unsigned char>(value >> 8);
            m_bytes[2 * i + 1] = static_cast<unsigned char>(value & 0xFF);
        }
    }
    m_outputFrames += static_cast<std::int64_t>(frames);
    return m_sink.Write(m_bytes.data(), m_bytes.size());
}

bool CRenderFileWriter::Encode(const double* values, std::size_t frames)
{
    // Only what the file's length takes: a converter's last frames may pass it.
    const std::int64_t wanted = RenderOutputFrames(m_format, m_inputFrames);
    // With 109 frames wanted and 100 written, a block of 20 is cut to 9; once the count is reached
    // nothing more is taken.
    if (m_converter && m_outputFrames + static_cast<std::int64_t>(frames) > wanted)
        frames = static_cast<std::size_t>(std::max<std::int64_t>(wanted - m_outputFrames, 0));
    const std::size_t count = frames * static_cast<std::size_t>(m_channels);
    const auto bytes = static_cast<std::size_t>(m_format.GetSampleBytes());
    m_bytes.resize(count * bytes);
    const CRenderSampleKind& kind = m_format.GetSampleKind();
    // Dither applies where conversion leaves fractions to be rounded to 16 bits; at the
    // synthesizer's rate the values are rounded as they are.
    const bool dither = bytes == 2 && !kind.isFloat && m_format.rate != kSynthRate;
    // Integers of more than 16 bits: one 16-bit step is this many of theirs, and the largest
    // is the scale's top less one step, as 16 bits clip at 32,767.
    const double step = std::ldexp(1.0, 8 * static_cast<int>(bytes) - 16);
    const auto top = static_cast<std::int32_t>(std::ldexp(1.0, 8 * static_cast<int>(bytes) - 1) - 1.0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t word = 0;
        double value = values[i];
        if (kind.isFloat) {
            // Left unclipped, so values beyond full scale survive: 16,384 becomes 0.5 and 65,536
            // becomes 2.0. The copy takes the float's bits for the byte loop below.
            const float sample = static_cast<float>(value / 32768.0);
            std::memcpy(&word, &sample, sizeof word);
        } else if (bytes > 2) {
            // At 24 bits a step is 256, so 100.5 becomes 25,728 and keeps the fraction that 16
            // bits would lose.
            word = static_cast<std::uint32_t>(SL::RoundToInteger<std::int32_t>(value * step, -top, top));
        } else {
            if (dither) {
                // Triangular: the difference of two even draws in [0, 1).
                const auto draw = [this] {
                    // A xorshift generator: a state of zero would stay zero, so the seed must not
                    // be zero. The state carries over between blocks, and its fixed start makes
                    // equal input give equal files.
                    m_dither ^= m_dither << 13;
                    m_dither ^= m_dither >> 17;
                    m_dither ^= m_dither << 5;
                    return static_cast<double>(m_dither) / 4294967296.0;
                };
                // Drawn in a statement of its own, as the order of two calls in one expression is
                // unspecified. Draws of 0.75 and 0.25 add 0.5 to the value.
                const double first = draw();
                value += first - draw();
            }
            word = static_cast<std::uint16_t>(RoundToInt16(value));
        }
        unsigned char* out = m_bytes.data() + i * bytes;
        // Takes the word from its lowest byte up and fills the sample from the back for AIFF:
        // 0x010203 at 24 bits is 03 02 01 in a WAV file and 01 02 03 in an AIFF one. A negative
        // number loses just its repeated sign byte.
        for (std::size_t b = 0; b < bytes; ++b)
            out[m_format.aiff ? bytes - 1 - b : b] = static_cast<unsigned char>((word >> (8 * b)) & 0xFF);
    }
    m_outputFrames += static_cast<std::int64_t>(frames);
    // A block cut to nothing counts as written, without calling the sink.
    return count == 0 || m_sink.Write(m_bytes.data(), m_bytes.size());
}

bool CRenderFileWriter::Finish()
{
    const std::int64_t wanted = RenderOutputFrames(m_format, m_inputFrames);
    // Without a converter all the frames are already written, and just the header remains.
    if (m_converter) {
        // What the converter holds back comes out once it is told the input ended.
        const std::size_t room = 4096;
        m_converted.resize(room * static_cast<std::size_t>(m_channels));
        while (m_outputFrames < wanted) {
            std::size_t made = 0;
            // The null input tells libsoxr that no more is coming; repeated calls then hand out
            // the rest until one makes nothing.
            if (soxr_process(m_converter->soxr, nullptr, 0, nullptr, m_converted.data(), room, &made))
                return false;
            if (made == 0)
                break;
            if (!Encode(m_converted.data(), made))
                return false;
        }
        // A converter that gave fewer frames is made up with silence.
        std::fill(m_converted.begin(), m_converted.end(), 0.0);
        // The silence goes through Encode in blocks of up to 4,096 frames, so in a 16-bit file it
        // is dithered like the rest.
        while (m_outputFrames < wanted)
            if (!Encode(m_converted.data(), static_cast<std::size_t>(std::min<std::int64_t>(wanted - m_outputFrames, room))))
                return false;
    }
    // Built from the frames really written, which are known only now.
    const std::string header = MakeRenderFileHeader(m_format, m_channels, m_outputFrames);
    return m_sink.WriteAt(0, header.data(), header.size());
}
