#pragma once

// A pattern or an arrangement bounced to a sound file: rendered through the
// previews' own scheduler and synthesizer (CPreviewRender), written by
// default as 16-bit PCM at the synthesizer's rate and channel count, the
// frames the preview plays; on request at 48,000 Hz, in 24 bits or 32-bit
// float, as AIFF (RenderFile.h), or as one file per drum row (stems). The
// editor's menu items and the export command both go through the "wav" verb.
//
// Reasons are clauses, as every export gives them ("the tone "SOUND003.ZT0"
// cannot be read: it ends before its last sample").

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/transfer/ExportFiles.h"
#include "Editor/domain/transfer/RenderFile.h"
#include "Editor/domain/song/Pattern.h"
#include "audio/PreviewRender.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CListening;
class CZTCollection;

// The size of the header written before the samples.
inline constexpr std::size_t kWavHeaderSize = 46;

// The progress dialog's text, in the user's language.
std::string WavExportProgressText();

// The name of the pattern editor's drum row of a note ("KICK"); "NOTE 37"
// for a note no row shows.
std::string DrumRowName(int note);

// A render of one pass of the pattern at the tempo, with the kit's notes and
// tones; none when a tone one of its notes plays cannot be read (`why` names
// the tone and says what is wrong). `playedNotes`, where given, receives the
// numbers of the notes the item plays, in order. With `click` the metronome's
// clicks are mixed in.
std::unique_ptr<CPreviewRender> MakePatternRender(const CPattern& pattern, const CDrumKit& kit, std::int32_t tempo,
                                                  double masterLevel, std::string& why,
                                                  const CListening* listening = nullptr,
                                                  std::vector<int>* playedNotes = nullptr, bool click = false);
// Every step of the arrangement once up to its closing step, which marks the
// end, at the steps' tempos, with the kit. `presets` and `song` are the lists
// banks 0 and 1 name. None, with the reason, for an arrangement no export can
// play (ExportSchedule.h).
std::unique_ptr<CPreviewRender> MakeArrangeRender(const CArrange& arrange, const CPatterns* presets,
                                                  const CPatterns* song, const CDrumKit& kit, double masterLevel,
                                                  std::string& why, const CListening* listening = nullptr,
                                                  std::vector<int>* playedNotes = nullptr, bool click = false);

// Writes the whole render to `sink`: a header whose sizes are written last,
// then the samples. False on a write the sink refuses (`why` left empty), on
// an item of no measure (an arrangement with no step before its closing one)
// or one too long for the format, or on a stop asked by `progress` (told the
// frames made of the item's frames).
bool WriteRenderAsWav(CPreviewRender& render, IExportSink& sink, const CExportProgress& progress, std::string& why);
// The same in the format, to one sink, or to one per stem where the render
// is split into stems; `sounding`, where given, says of each file whether
// it holds any sound (CRenderFileWriter::HasSound).
bool WriteRenderFiles(CPreviewRender& render, std::span<IExportSink* const> sinks, const CRenderFormat& format,
                      const CExportProgress& progress, std::string& why, std::vector<bool>* sounding);

// The kit an arrangement plays with, as selecting it makes that kit the
// editor's working kit: its kit group and number, a number past the list
// held at its last kit; a song kit without a song, or a group that names no
// list, gives built-in kit 1.
const CDrumKit* FindArrangeKit(const CArrange& arrange, const CZTCollection& preset, const CZTCollection* song);
// The kit the editor works with once it has read the song: the kit of the
// song's first arrangement; built-in kit 1 without a song.
const CDrumKit* FindSongWorkingKit(const CZTCollection& preset, const CZTCollection* song);

// The "wav" verb of the export command and of the editor's menu. Without a
// kit in the context, a pattern plays with the kit "--kit" names (N a song
// kit, preset:N a built-in one), else with the song's working kit; an
// arrangement always with its own kit.
class CWavExportVerb final : public IExportVerb {
public:
    // The wave data file Prepare reads the built-in sounds from; empty where
    // they are in the sound cache already (the editor). Prepare also has the
    // notes sound as the editor's model has them sound.
    explicit CWavExportVerb(std::string waveDataPath = {});

    std::string_view GetName() const override { return "wav"; }
    std::string_view GetExtension() const override { return ".wav"; }
    std::vector<COption> GetOptions() const override;
    bool CheckOption(const std::string& name, const std::string& value, std::string& why) const override;
    bool NeedsSongForBuiltIn(const std::map<std::string, std::string>& options, bool songNamed) const override;
    bool Prepare(CPreset& preset, std::string& why) const override;
    bool PlaysSongTones() const override { return true; }
    bool WritePattern(const CExportContext& context, const CPattern& pattern, IExportSink& sink,
                      std::string& why) const override;
    bool WriteArrange(const CExportContext& context, const CArrange& arrange, IExportSink& sink,
                      std::string& why) const override;
    // With --stems: one file per drum row, beside the target.
    bool WritesSeveralFiles(const CExportContext& context) const override;
    bool WriteFiles(const CExportContext& context, const CPattern* pattern, const CArrange* arrange,
                    std::vector<std::string>& written, std::string& why) const override;

private:
    std::unique_ptr<CPreviewRender> MakeRender(const CExportContext& context, const CPattern* pattern,
                                               const CArrange* arrange, std::vector<int>* notes,
                                               std::string& why) const;
    bool WriteItem(const CExportContext& context, const CPattern* pattern, const CArrange* arrange,
                   IExportSink& sink, std::string& why) const;

    std::string m_waveDataPath;
};
