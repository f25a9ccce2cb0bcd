#pragma once

// A pattern or an arrangement bounced to a RIFF WAVE file: rendered through
// the previews' own scheduler and synthesizer (CPreviewRender), written as
// 16-bit PCM at the synthesizer's rate and channel count.

#include "Editor/domain/Arrange.h"
#include "Editor/domain/DrumKit.h"
#include "Editor/domain/Pattern.h"
#include "audio/PreviewRender.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Where the file's bytes go: appended, and the header written over its
// place once the length is known.
class IWavOutput {
public:
    virtual ~IWavOutput() = default;
    virtual bool Write(const void* bytes, std::size_t count) = 0;
    virtual bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t count) = 0;
};

// Told now and then how many frames are made, of `expected` (the item's, the
// tail being unknown before it ends); false stops the render.
using CRenderProgress = std::function<bool(std::int64_t made, std::int64_t expected)>;

// The name a save question offers for an item's file ("untitled.wav" for an
// item without a name), and the progress dialog's text, in the user's language.
std::string WavDefaultFileName(const std::string& itemName);
std::string WavExportProgressText();

// The size of the header written before the samples.
inline constexpr std::size_t kWavHeaderSize = 46;

// A render of one pass of the pattern at the tempo, with the kit's notes and
// tones; none when a tone one of its notes plays cannot be read (`why` names it).
std::unique_ptr<CPreviewRender> MakePatternRender(const CPattern& pattern, const CDrumKit& kit, std::int32_t tempo,
                                                  double masterLevel, std::string& why);
// Every step of the arrangement once, at the steps' tempos, with the kit.
// `presets` and `song` are the lists banks 0 and 1 name.
std::unique_ptr<CPreviewRender> MakeArrangeRender(const CArrange& arrange, const CPatterns* presets,
                                                  const CPatterns* song, const CDrumKit& kit, double masterLevel,
                                                  std::string& why);

// Writes the whole render to `output`. False with `why` on a failed write, a
// file too long for the format, or a stop asked by `progress` (`cancelled`).
bool WriteRenderAsWav(CPreviewRender& render, IWavOutput& output, const CRenderProgress& progress, std::string& why,
                      bool* cancelled = nullptr);

// The same into a file, whole or not at all: nothing is left behind on a
// failure or a stop, and an existing file is then untouched.
bool WriteRenderToWavFile(CPreviewRender& render, const std::string& path, const CRenderProgress& progress,
                          std::string& why, bool* cancelled = nullptr);
