#pragma once

// A sound file made the sound of one note of a drum kit: the file's samples,
// mixed to mono at the device's rate, become a song tone, written at once as
// the slot's tone file into the song folder on the device.

#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/song/Tone.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CSong;

namespace ToneImport {
// Larger files are refused before they are read.
constexpr std::uint64_t MaxFileSize = 4718592;
constexpr int SampleRate = 44100;
// 100 ms: the device refuses shorter tones.
constexpr std::int64_t MinFrames = 4410;
// The device keeps tones in blocks of this many frames.
constexpr std::size_t FrameGranularity = 16;
} // namespace ToneImport

// Why a tone was not taken, with the figures the user is told.
struct CToneImportResult {
    enum EReason {
        kImported,
        kNoNote,          // the kit has no such note, or plays no song tones
        kUnreadable,      // a type the program cannot read
        kNotAFile,        // a folder, a device or a pipe
        kDamaged,         // the decoder found damage: `frames` decoded of the `promised` stated (0: not said)
        kCutShort,        // `frames` of the `promised` are present: asked before the part is taken
        kUnsupportedRate, // `rate`
        kTooShort,        // `frames`
        kTooLong,         // `frames`, and the `room` the kit has left
        kNoSlot,          // all the song's tone slots are in use
        kNoRoomOnDevice,
        kNotWritten,      // no song folder, or the tone file could not be written
    };
    EReason reason = kImported;
    std::int64_t frames = 0;
    std::int64_t room = 0;
    std::int64_t rate = 0;
    std::int64_t promised = 0;

    explicit operator bool() const { return reason == kImported; }
};

// A tone file's sound, ready for a kit: mono at 44,100 frames per second.
struct CToneSource {
    CToneImportResult::EReason reason = CToneImportResult::kUnreadable; // kImported once read
    std::vector<double> samples;
    // The file's length: more than the samples hold when it is longer than
    // any kit can hold (decoding stopped there).
    std::int64_t frames = 0;
    std::int64_t rate = 0;
    // A file cut short: the frames its header promises, more than `frames`
    // (0 for a whole file, or once the part present is accepted). For
    // kDamaged the frames its header states.
    std::int64_t promised = 0;
};

// The file's samples as one channel, each frame the mean of its channels;
// none for a file that is too large, unreadable, or not 8- or 16-bit PCM of
// one or two channels at 44,100 frames per second.
std::optional<std::vector<double>> LoadWaveAsMono(const std::string& path);

// Any sound file as a tone. Anything but a regular file is refused before it
// is read. One that LoadWaveAsMono takes is read by it, so its tone is the same
// as ever; any other goes through libsndfile and, at another rate, libsoxr
// (ToneDecoder.h). A WAV or AIFF file whose data run past its end gives the
// part present and the frames its header promised.
CToneSource LoadToneSource(const std::string& path);

// Whether the source fits the kit's note: read, long enough, whole (kCutShort
// for a file cut short, until its part is accepted), and with the kit's other
// tones within what the device holds for a kit (the uncut count).
CToneImportResult CheckToneFits(const CToneSource& source, const CDrumKit& kit, int note);

// Keeps the first `room` frames (cut to whole blocks), ending in a short fade
// so that the cut does not click.
void TakePartThatFits(CToneSource& source, std::int64_t room);
// The fade's length in frames: 10 ms.
constexpr std::int64_t kCutFadeFrames = 441;

// Whether the tone fits the note: long enough, and the kit's other tones with
// it within what the device holds for a kit. When it fits, the samples are cut
// to a whole number of blocks.
bool CheckToneLength(std::vector<double>& samples, const CDrumKit& kit, const CDrumKit::CNote& record);

// The song tone slot a tone for the record goes to, -1 when none is free. The
// record's own slot is reused only when nothing else can be sounding it: no
// other record of the kit, and no record of the song's kits except the same
// note of `selectedKit`, the song kit the working kit was taken from (-1 for
// none). Slots whose file could not be read are never taken, nor `heldSlots`:
// those a state of the edit history still plays, so that Undo gives a pad
// back its earlier sound.
int ChooseToneSlot(const CDrumKit::CNote& record, const CSong& song, const CDrumKit& kit, int selectedKit = -1,
                   const std::vector<int>& heldSlots = {});

// The tone record of slot `slot` holding `frames` frames, played once.
CTone MakeToneRecord(int slot, int frames);

// Makes the file the sound of the kit's note `note`. False, with the kit and
// the song unchanged, when any step fails; the slot's previous tone file then
// stays on the device as it was. A held slot is taken only when no other one is free.
CToneImportResult ImportToneFile(const std::string& path, int note, CDrumKit& kit, CSong& song, int selectedKit = -1,
                                 const std::vector<int>& heldSlots = {});
// The same for a source already read.
CToneImportResult ImportToneSource(CToneSource source, int note, CDrumKit& kit, CSong& song, int selectedKit = -1,
                                   const std::vector<int>& heldSlots = {});
