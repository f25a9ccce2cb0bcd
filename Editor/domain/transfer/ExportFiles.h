#pragma once

// What every export shares, whatever it writes (a MIDI file, a wave file):
// the verbs that turn a pattern or an arrangement into a file's bytes, the
// names the files get, and the writing of a file whole or not at all. The
// editor's menu items and the export command go through the same pieces.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CArrange;
class CDrumKit;
class CPattern;
class CPreset;
class CZTCollection;

// Where a verb puts the bytes of the file it writes.
class IExportSink {
public:
    virtual ~IExportSink() = default;
    // False once a write failed; the file is then not made.
    virtual bool Write(const void* bytes, std::size_t count) = 0;
    // Writes over bytes written before (a header whose sizes are known last);
    // the next Write still appends.
    virtual bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t count) = 0;
};

// Told now and then how far a long export is (`done` of `total`, in a unit of
// the verb's own; `done` may pass `total`); false stops the export.
using CExportProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// What an export may read besides the item: the built-in collection, the
// song (none when no song is read), the tempo a pattern plays at, and the
// values of a verb's own options by name ("--kit").
class CListening;

struct CExportContext {
    const CZTCollection* preset = nullptr;
    const CZTCollection* song = nullptr;
    std::int32_t tempo = 1200; // tenths of a beat per minute
    std::map<std::string, std::string> options;
    // The kit that sounds the notes, where the caller chooses it (the editor:
    // its working kit, edits included); none lets the verb choose.
    const CDrumKit* kit = nullptr;
    // The level the sound is scaled by, as the volume scales the previews.
    double masterLevel = 1.0;
    // The rows that sound (the editor's mute and solo) for a rendered sound; none: every
    // row. No MIDI file follows it.
    const CListening* listening = nullptr;
    CExportProgress progress;
    // The file written, whose name may choose its format (".aiff").
    std::string target;
};

// One kind of file an item can be exported to.
class IExportVerb {
public:
    // An option of the verb's own; each takes a value ("--kit 3").
    struct COption {
        std::string name;        // "--kit"
        std::string value;       // what the usage calls the value: "NUMBER"
        std::string description; // one line for the usage
        // Not empty for an option of patterns only: why an arrangement refuses it.
        std::string notForArrangements;
        // An option that takes no value ("--stems"); its value is empty.
        bool flag = false;
    };

    virtual ~IExportVerb() = default;
    // The command line's word for it ("midi").
    virtual std::string_view GetName() const = 0;
    // With its dot (".mid").
    virtual std::string_view GetExtension() const = 0;
    virtual std::vector<COption> GetOptions() const { return {}; }
    // Whether the value can be the option's; false with the reason.
    virtual bool CheckOption(const std::string& name, const std::string& value, std::string& why) const
    {
        (void)name, (void)value, (void)why;
        return true;
    }
    // Whether a built-in item needs a song read all the same, with these
    // options; `songNamed` when the command names a song or a device.
    virtual bool NeedsSongForBuiltIn(const std::map<std::string, std::string>& options, bool songNamed) const
    {
        (void)options, (void)songNamed;
        return false;
    }
    // Gets the built-in collection ready for the verb's exports, before a
    // song is read; false with the reason.
    virtual bool Prepare(CPreset& preset, std::string& why) const
    {
        (void)preset, (void)why;
        return true;
    }
    // Whether the verb plays the song's tones, whose samples a song read
    // for it then puts where the synthesizer finds them.
    virtual bool PlaysSongTones() const { return false; }
    // Writes the item's file; false with the reason (one line, no full stop).
    virtual bool WritePattern(const CExportContext& context, const CPattern& pattern, IExportSink& sink,
                              std::string& why) const = 0;
    virtual bool WriteArrange(const CExportContext& context, const CArrange& arrange, IExportSink& sink,
                              std::string& why) const = 0;
    // Whether, with these options, the verb writes several files for one
    // item in place of the target (WriteFiles), beside it.
    virtual bool WritesSeveralFiles(const CExportContext& context) const
    {
        (void)context;
        return false;
    }
    // Writes the item's files (the pattern's, else the arrangement's), all of
    // them or none; `written` receives their paths. False with the reason.
    virtual bool WriteFiles(const CExportContext& context, const CPattern* pattern, const CArrange* arrange,
                            std::vector<std::string>& written, std::string& why) const
    {
        (void)context, (void)pattern, (void)arrange, (void)written;
        why = "the item cannot be exported to several files";
        return false;
    }
};

// A name without the trailing blanks (and the NULs a device file pads with)
// that the device shows as nothing.
std::string_view TrimmedItemName(std::string_view name);
// A number written in 1 to 9 decimal digits and nothing else; none for any
// other text.
std::optional<int> ParseDigits(std::string_view text);

// An item's name as the start of a file name: without trailing blanks (and
// the NULs a device file pads with), each character a file name cannot hold
// on the common file systems ("/", "\", ":", "*", "?", '"', "<", ">", "|",
// control characters) made "_". Empty for a name of blanks.
std::string ExportNameStem(std::string_view name);
// The name a save question offers: the stem and the extension, else
// "untitled" and the extension.
std::string ExportDefaultFileName(std::string_view name, std::string_view extension);
// The name of one of many files: the number the choosers show in three
// digits, a blank and the stem ("003 Verse A.mid"); the number alone for a
// name of blanks.
std::string NumberedExportFileName(int shownNumber, std::string_view name, std::string_view extension);

// Writes a file whole or not at all: the bytes go to a temporary beside the
// target, are flushed and renamed over it. On any failure, the writer's or
// the file's, nothing is left behind, an existing file is untouched, and
// `why` says what went wrong.
bool WriteExportFile(const std::string& path, const std::function<bool(IExportSink&, std::string&)>& write,
                     std::string& why);

// Writes several files together, each whole or not at all: `write` gets one
// sink per path and says which of them to keep; the kept ones are put in
// place once every one is complete. On any failure no file is made.
bool WriteExportFiles(const std::vector<std::string>& paths,
                      const std::function<bool(std::span<IExportSink* const>, std::vector<bool>&, std::string&)>& write,
                      std::string& why);

// The one road of an export into a file, for the editor and the command;
// `written`, where given, receives the paths of the files made (the target,
// or the files a verb writes beside it).
bool ExportPatternToFile(const IExportVerb& verb, const CExportContext& context, const CPattern& pattern,
                         const std::string& path, std::string& why, std::vector<std::string>* written = nullptr);
bool ExportArrangeToFile(const IExportVerb& verb, const CExportContext& context, const CArrange& arrange,
                         const std::string& path, std::string& why, std::vector<std::string>* written = nullptr);
