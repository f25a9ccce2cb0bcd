#pragma once

// The sound files a render is written to: a RIFF WAVE file, or a FORM AIFF
// one (AIFF-C for float samples) where the name ends in ".aif" or ".aiff";
// at the synthesizer's 44,100 Hz or converted to 48,000 Hz; as 16-bit or
// 24-bit integers or 32-bit floats. The samples come as the render makes
// them (on the 16-bit scale, unrounded); a file is written streaming, its
// header last, through an export sink.

#include "Editor/domain/transfer/ExportFiles.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class ERenderSamples { k16, k24, kFloat };

// What a render can be written as, a row each: the render dialog's lists, the export command's
// options, their usage and error texts, the save question's file types, the writer and the
// header take them from here, and the manual page's lists are checked against the usage. An
// integer kind of more than 16 bits, a rate libsoxr converts to or a file type of a known
// header is one row more.
struct CRenderSampleKind {
    ERenderSamples samples;
    const char* option;   // the command's --format value and the profile's: "24"
    const char* label[2]; // the dialog's, English and Japanese: "24-bit"
    std::int32_t bytes;   // of a sample in the file
    bool isFloat;         // IEEE floats, else integers
};
const std::vector<CRenderSampleKind>& RenderSampleKinds();
// The synthesizer's own rate first.
const std::vector<std::int32_t>& RenderRates();
struct CRenderFileType {
    const char* name;     // "AIFF"
    const char* patterns; // the names that ask for it: "*.aif;*.aiff"
    bool aiff;            // a FORM AIFF file, else a RIFF WAVE one
};
// The WAV file first: a name of no type's gets it.
const std::vector<CRenderFileType>& RenderFileTypes();
// Every type's patterns, for a save question: "*.wav;*.aif;*.aiff".
std::string RenderFilePatterns();
// The choices as the usage names them: "44100|48000", "16|24|float".
std::string RenderRateChoices();
std::string RenderSampleChoices();

struct CRenderFormat {
    std::int32_t rate = 44100;
    ERenderSamples samples = ERenderSamples::k16;
    bool aiff = false;

    // 44,100 Hz, 16 bits: the frames the preview plays, untouched.
    bool IsPreviewFormat() const { return rate == 44100 && samples == ERenderSamples::k16; }
    const CRenderSampleKind& GetSampleKind() const;
    std::int32_t GetSampleBytes() const { return GetSampleKind().bytes; }
    std::size_t GetHeaderSize() const;
};

// What the render's save step asks besides the name: the rate, the samples
// and whether each drum row gets a file of its own.
struct CRenderChoice {
    std::int32_t rate = 44100;
    ERenderSamples samples = ERenderSamples::k16;
    bool stems = false;
    // The metronome's clicks mixed in ("--click"): a file to play along with.
    bool click = false;
    bool operator==(const CRenderChoice&) const = default;
};
// The export options of a choice ("--rate", "--format", "--stems", "--click").
std::map<std::string, std::string> RenderChoiceOptions(const CRenderChoice& choice);
// The choice made last, kept in the profile ("Render"); the default where none is kept.
CRenderChoice LoadRenderChoice();
void SaveRenderChoice(const CRenderChoice& choice);

// Whether a file name asks for an AIFF file (".aif", ".aiff", in any case).
bool IsAiffFileName(std::string_view path);

// The rates and formats the options name ("48000"; "16", "24", "float");
// false for any other text.
bool ParseRenderRate(std::string_view text, std::int32_t& rate);
bool ParseRenderSamples(std::string_view text, ERenderSamples& samples);
// The options' text for a format ("24").
std::string RenderSamplesText(ERenderSamples samples);

// The file's header for `frames` frames of `channels` channels.
std::string MakeRenderFileHeader(const CRenderFormat& format, std::int32_t channels, std::int64_t frames);

// The output frames `inputFrames` frames at 44,100 Hz make at the format's rate.
std::int64_t RenderOutputFrames(const CRenderFormat& format, std::int64_t inputFrames);

// Writes one file: a placeholder header, the samples as they come, then the
// header. The values are on the 16-bit scale (±32,767 full scale): 16-bit and
// 24-bit samples are clipped there, float ones kept as they are (divided by
// 32,768, as readers scale 16-bit samples). At 48,000 Hz the values go
// through libsoxr's very-high-quality converter, and 16-bit samples get
// triangular dither of one step either way.
class CRenderFileWriter {
public:
    CRenderFileWriter(const CRenderFormat& format, std::int32_t channels, IExportSink& sink);
    ~CRenderFileWriter();
    CRenderFileWriter(const CRenderFileWriter&) = delete;
    CRenderFileWriter& operator=(const CRenderFileWriter&) = delete;

    // False on a write the sink refuses, or where the converter cannot be made.
    bool Begin();
    // `frames` frames of the render's values.
    bool Put(const double* values, std::size_t frames);
    // The 16-bit frames of the render, written as they are (the preview's format only).
    bool PutPreviewFrames(const std::int16_t* values, std::size_t frames);
    // Converts what the converter still holds, makes the file as long as the
    // input at the output's rate, and writes the header.
    bool Finish();
    // Whether any value put in was loud enough for a 16-bit sample at the
    // synthesizer's rate (dither and converter ripple are no sound).
    bool HasSound() const { return m_sound; }

private:
    bool Encode(const double* values, std::size_t frames);
    bool Emit(std::size_t frames);

    CRenderFormat m_format;
    std::int32_t m_channels;
    IExportSink& m_sink;
    struct CConverter;
    std::unique_ptr<CConverter> m_converter;
    std::int64_t m_inputFrames = 0;
    std::int64_t m_outputFrames = 0;
    std::uint32_t m_dither = 0x2545F491u;
    bool m_sound = false;
    std::vector<unsigned char> m_bytes;
    std::vector<double> m_converted;
};
