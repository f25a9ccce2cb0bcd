/*
 * Runs a command line that writes patterns and arrangements to files through the verbs it is
 * given. The arguments become one CRequest, which decides whether a song must be read from a
 * device; the chosen items become a list of CJob, and each job goes to the export functions in
 * turn. Helpers report trouble by throwing, CUsageError while parsing and CFailure afterwards, and
 * RunExportCommand turns both into a message and an exit status. Jobs and the export context point
 * into CSources, so the sources must outlive them.
 */
#include "Editor/domain/transfer/ExportCommand.h"

#include "Editor/domain/medium/DeviceLocation.h"
#include "Editor/domain/medium/InfoFiles.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/SongFolder.h"
#include "Editor/domain/transfer/ExportSchedule.h"
#include "foundation/gt/FileSystem.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

namespace {

enum class EKind { kPattern, kArrange };

// What the arguments ask for.
struct CRequest {
    // One of the caller's verbs, not owned. It is set whenever Parse returns true, and may still
    // be null when Parse returns false.
    const IExportVerb* verb = nullptr;
    EKind kind = EKind::kPattern;
    bool all = false;
    bool preset = false;
    // Stays 0 with all; otherwise Parse guarantees at least 1, so number - 1 is the index into the
    // list.
    int number = 0; // as the choosers show it, from 1
    // The path of the file for a single item, the folder when all is set.
    std::string target;
    std::string device;
    std::string song;
    // In tenths of a beat per minute: 1200 is 120.0.
    std::int32_t tempo = 1200;
    // Holds only options that the chosen verb has and has accepted; a flag is stored with an empty
    // value.
    std::map<std::string, std::string> options;
    bool versionOnly = false;  // --version: nothing but the version is printed
};

// A usage error: its reason, then the usage.
struct CUsageError {
    std::string reason;
};

// A tempo in beats per minute, with at most one decimal, as tenths; the range the editor's TEMPO takes.
std::int32_t ParseTempo(const std::string& text)
{
    // With the fixed format from_chars leaves an exponent unread: "1e2" stops at the "e" and fails
    // the check that the whole text was used.
    double bpm = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bpm, std::chars_format::fixed);
    const std::size_t point = text.find('.');
    // Counts the characters after the point: "120.5" has one and passes, "120.55" has two and is
    // refused.
    const bool oneDecimal = point == std::string::npos || text.size() - point - 1 <= 1;
    // The range is written as a negated test so that NaN, which from_chars can read from "nan", is
    // refused too: every comparison with it is false.
    if (error != std::errc() || end != text.data() + text.size() || !oneDecimal || !(bpm >= 25.0 && bpm <= 250.0))
        throw CUsageError{"the tempo must be a number from 25.0 to 250.0 with at most one decimal: " + text};
    // Rounds because a decimal such as 120.3 has no exact binary form; a product just under 1203
    // must not be cut to 1202.
    return static_cast<std::int32_t>(std::lround(bpm * 10.0));
}

// The name must match exactly, case included; null when no verb has it.
const IExportVerb* FindVerb(const std::vector<const IExportVerb*>& verbs, std::string_view name)
{
    for (const IExportVerb* verb : verbs)
        if (verb->GetName() == name)
            return verb;
    return nullptr;
}

// The result owns its option, so callers may keep it after the list from GetOptions is gone.
std::optional<IExportVerb::COption> FindVerbOption(const IExportVerb& verb, const std::string& name)
{
    for (IExportVerb::COption& option : verb.GetOptions())
        if (option.name == name)
            return std::move(option);
    return std::nullopt;
}

// Lets Parse recognise an option before it knows the verb, since options may stand ahead of the
// verb's name.
bool IsAnyVerbOption(const std::vector<const IExportVerb*>& verbs, const std::string& name)
{
    return std::any_of(verbs.begin(), verbs.end(),
                       [&name](const IExportVerb* v) { return FindVerbOption(*v, name).has_value(); });
}

// Whether a verb has the option as one without a value.
bool IsVerbFlag(const std::vector<const IExportVerb*>& verbs, const std::string& name)
{
    // One verb that declares the name as a flag is enough, because the chosen verb may not have
    // been read yet. Verbs that share an option name must therefore agree on whether it takes a
    // value.
    return std::any_of(verbs.begin(), verbs.end(), [&name](const IExportVerb* v) {
        const std::optional<IExportVerb::COption> option = FindVerbOption(*v, name);
        return option && option->flag;
    });
}

// Parses the arguments; false when only the usage or the version is asked for.
bool Parse(const std::vector<std::string>& arguments, const std::vector<const IExportVerb*>& verbs, CRequest& request)
{
    // Words and verb options are only collected in the loop; they are checked after it, when the
    // verb is known.
    std::vector<std::string> words;
    std::map<std::string, std::string> verbOptions;
    bool tempoGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes effect where it stands: later arguments are not looked at, but an error in an
        // earlier one has already been thrown.
        if (argument == "--help" || argument == "-h")
            return false;
        if (argument == "--version") {
            request.versionOnly = true;
            return false;
        }
        // Everything after a bare "--" is a word, so a target whose name begins with two dashes
        // can be given.
        if (argument == "--") {
            words.insert(words.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        }
        // Only two leading dashes mark an option; a single-dash argument other than "-h" counts as
        // a word.
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            words.push_back(argument);
            continue;
        }
        std::string name = argument;
        std::optional<std::string> value;
        // Splits at the first equals sign, so "--song=A=B" gives the song "A=B".
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const bool known = name == "--device" || name == "--song" || name == "--tempo" || IsAnyVerbOption(verbs, name);
        if (!known)
            throw CUsageError{"unknown option " + name};
        if (IsVerbFlag(verbs, name)) {
            if (value)
                throw CUsageError{name + " takes no value"};
            // A flag gets an empty value rather than none, because the assignments below
            // dereference it.
            value.emplace();
        } else if (!value) {
            if (i + 1 >= arguments.size())
                throw CUsageError{name + " needs a value"};
            // The next argument is the value whatever it looks like, even with leading dashes;
            // advancing the index keeps the loop from reading it again.
            value = arguments[++i];
        }
        // A repeated option overwrites the earlier value, so the last one counts.
        if (name == "--device")
            request.device = *value;
        else if (name == "--song")
            request.song = *value;
        else if (name == "--tempo") {
            request.tempo = ParseTempo(*value);
            // The number alone cannot tell: "--tempo 120" equals the default, yet must still be
            // refused for an arrangement.
            tempoGiven = true;
        } else
            verbOptions[name] = *value;
    }
    if (words.empty())
        throw CUsageError{"what to export is missing"};
    // Looked up before the words are counted, so a mistyped verb is named even when other words
    // are missing too.
    request.verb = FindVerb(verbs, words[0]);
    if (!request.verb)
        throw CUsageError{"unknown kind of file " + words[0]};
    // The four words are the verb, the kind, the item and the target.
    if (words.size() != 4)
        throw CUsageError{words.size() < 4 ? "too few arguments" : "too many arguments"};
    if (words[1] == "pattern")
        request.kind = EKind::kPattern;
    else if (words[1] == "arrangement")
        request.kind = EKind::kArrange;
    else
        throw CUsageError{"export a pattern or an arrangement, not " + words[1]};
    for (const auto& [name, value] : verbOptions) {
        const std::optional<IExportVerb::COption> option = FindVerbOption(*request.verb, name);
        if (!option)
            throw CUsageError{name + " is not an option of " + std::string(request.verb->GetName())};
        // The text is both the mark and the reason: an option with an empty one is allowed for
        // arrangements as well.
        if (request.kind == EKind::kArrange && !option->notForArrangements.empty())
            throw CUsageError{name + " is for patterns: " + option->notForArrangements};
        std::string why;
        if (!request.verb->CheckOption(name, value, why))
            throw CUsageError{why};
        request.options[name] = value;
    }
    if (tempoGiven && request.kind != EKind::kPattern)
        throw CUsageError{"--tempo is for patterns: an arrangement plays at its steps' tempos"};
    std::string_view which = words[2];
    // Here preset stays false, so all takes its items from a song and not from the built-in
    // collection.
    if (which == "all") {
        request.all = true;
    } else {
        if (which.starts_with("preset:")) {
            request.preset = true;
            // Drops the seven characters of "preset:", so "preset:12" leaves "12".
            which.remove_prefix(7);
        }
        // Only the lower bound can be checked here; ListJobs checks the upper one once the list is
        // loaded.
        const std::optional<int> number = ParseDigits(which);
        if (!number || *number < 1)
            throw CUsageError{"an item is a number from 1, preset: and a number, or all: " + words[2]};
        request.number = *number;
    }
    request.target = words[3];
    // A quoted empty argument counts as a word, so it passes the count above and has to be caught
    // here.
    if (request.target.empty())
        throw CUsageError{"the file to write is missing"};
    return true;
}

// A failure of the command: one line.
struct CFailure {
    std::string reason;
};

// The built-in collection and the song the items come from.
struct CSources {
    // The song is built with a pointer to this member. Being declared first, it is destroyed after
    // the song.
    CPreset preset;
    // Null when NeedsSong finds the request can do without one. Jobs dereferences it only for a
    // request without preset, and for those NeedsSong returns true.
    std::unique_ptr<CSong> song;
};

// Returns the root without DeviceFolderName, which ReadSong appends. A folder given by the user is
// final: if it holds no device the command fails instead of searching for another.
std::string DeviceRoot(const std::string& given)
{
    if (!given.empty()) {
        std::string root = given;
        // "/mnt/x//" becomes "/mnt/x", while a lone "/" is kept. The error message still quotes
        // the folder as it was typed.
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        if (!GT::DirectoryExists(root + DeviceFolderName))
            throw CFailure{"no device in \"" + given + "\": it holds no folder QUORIX/ZT0"};
        return root;
    }
    std::vector<CDeviceCandidate> candidates;
    const std::string root = LocateDevice(candidates);
    if (!root.empty())
        return root;
    // LocateDevice gave no root, and the candidates tell why: none was found, or there are several
    // to choose from.
    if (candidates.empty())
        throw CFailure{"no device found: connect it, or name the folder that holds QUORIX with --device"};
    throw CFailure{"several devices are connected: choose one with --device"};
}

// Chooses the song in one of three ways: the current one when none is named, by position when the
// text is a number, otherwise by name. The number is tried first, so a song whose name is a number
// has to be picked by its position.
std::unique_ptr<CSong> ReadSong(const CRequest& request, CPreset& preset)
{
    const std::string deviceFolder = DeviceRoot(request.device) + DeviceFolderName;
    CSongInfos songs;
    std::string currentFolder;
    if (!BuildSongList(deviceFolder, songs, currentFolder))
        throw CFailure{"the device holds no song that can be read"};
    // Points into songs, so the list must not change while this is in use.
    const CSong::CInfo* chosen = nullptr;
    if (request.song.empty()) {
        for (const CSong::CInfo& info : songs)
            if (info.folder == currentFolder)
                chosen = &info;
        // The current folder may match no listed song, and the first one then stands in. This
        // needs a list that is not empty, which a true result of BuildSongList has to guarantee.
        if (!chosen)
            chosen = &songs.front();
    } else if (const std::optional<int> songNumber = ParseDigits(request.song)) {
        const int number = *songNumber;
        // Checked before the subtraction and the cast: with three songs, 1 to 3 pass and become
        // indexes 0 to 2.
        if (number < 1 || static_cast<std::size_t>(number) > songs.size())
            throw CFailure{"no song " + request.song + " on the device: it holds songs 1 to " +
                           std::to_string(songs.size())};
        chosen = &songs[static_cast<std::size_t>(number - 1)];
    } else {
        std::string matches;
        for (std::size_t i = 0; i < songs.size(); ++i)
            if (TrimmedItemName(songs[i].name) == TrimmedItemName(request.song)) {
                // Before the first match chosen is null and no separator is added. Songs 2 and 5
                // give "2, 5", and the comma later tells that more than one matched.
                matches += (chosen ? ", " : "") + std::to_string(i + 1);
                chosen = &songs[i];
            }
        if (!chosen)
            throw CFailure{"no song named \"" + request.song + "\" on the device"};
        // Taking one of them would be a guess: the song's number says which.
        if (matches.find(',') != std::string::npos)
            throw CFailure{"songs " + matches + " are all named \"" + request.song + "\": give the song's number"};
    }
    auto song = std::make_unique<CSong>(&preset);
    CToneSampleLists toneSamples;
    // Tone samples are read, and put into the shared cache, only for a verb that plays them.
    const bool withTones = request.verb->PlaysSongTones();
    if (!song->ReadUnchanged(*chosen, withTones ? &toneSamples : nullptr))
        throw CFailure{"the song \"" + std::string(TrimmedItemName(chosen->name)) + "\" cannot be read"};
    // Nothing plays in this process but the export: the song's sounds go where its voices find them.
    if (withTones)
        CToneSampleCache::GetInstance().SetAll(toneSamples);
    return song;
}

// Decides whether a device is looked for at all, so that a built-in item that needs no song can be
// exported with none connected.
bool NeedsSong(const CRequest& request, const CPreset& preset)
{
    if (!request.preset)
        return true;
    // The verb is also told whether the user named a song or a device, so it can take that into
    // account.
    if (request.verb->NeedsSongForBuiltIn(request.options, !request.song.empty() || !request.device.empty()))
        return true;
    if (request.kind == EKind::kPattern)
        return false;
    // A null arrangement asks for no song; ListJobs is what reports a number out of range.
    const CArrange* arrange = preset.GetArrange(request.number - 1);
    return arrange && ArrangeNeedsSong(*arrange);
}

// One file to write: the item and where.
struct CJob {
    // Exactly one of the two pointers is set, and RunExportCommand picks the export function by
    // whether pattern is. Neither is owned: both point into the lists of CSources.
    const CPattern* pattern = nullptr;
    const CArrange* arrange = nullptr;
    std::string path;
};

// "out" and "out/" both give "out/name"; an empty folder gives the bare name.
std::string Joined(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The items of one list to export: one by its number, or with all each that `exports` keeps.
template <typename Item, typename Keep, typename Place>
std::vector<CJob> ListJobs(const CRequest& request, const std::vector<Item>& items, const std::string& what,
                           const std::string& owner, Keep exports, Place place)
{
    std::vector<CJob> jobs;
    if (!request.all) {
        // Only the upper end is tested, because Parse has refused numbers below 1. A 0 would pass
        // here and wrap around in the index below.
        if (static_cast<std::size_t>(request.number) > items.size())
            throw CFailure{"no " + what + " " + std::to_string(request.number) + " among " + owner + " " + what +
                           "s (1 to " + std::to_string(items.size()) + ")"};
        // An item asked for by number skips the filter, so one that plays nothing reaches the
        // export instead of being left out silently.
        place(jobs.emplace_back(), items[static_cast<std::size_t>(request.number - 1)]);
        jobs.back().path = request.target;
        return jobs;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!exports(items[i]))
            continue;
        // The job keeps the item's address, so items must be the list held by the sources and not
        // a copy.
        place(jobs.emplace_back(), items[i]);
        // Numbers follow the position in the whole list, not among the kept items: if the second
        // is skipped, the files are numbered 1 and 3, as in the choosers.
        jobs.back().path = Joined(request.target, NumberedExportFileName(static_cast<int>(i) + 1, items[i].name,
                                                                         request.verb->GetExtension()));
    }
    if (jobs.empty())
        throw CFailure{"no " + what + " of the song has " + (request.kind == EKind::kPattern ? "notes" : "steps")};
    return jobs;
}

std::vector<CJob> Jobs(const CRequest& request, const CSources& sources)
{
    // Both sides are cast to the common base as references, so the result refers to the collection
    // itself. A copy would leave the jobs pointing at items that are gone when this returns.
    const CZTCollection& collection = request.preset ? static_cast<const CZTCollection&>(sources.preset)
                                                     : static_cast<const CZTCollection&>(*sources.song);
    const std::string owner = request.preset ? "the built-in" : "the song's";
    // All leaves out what plays nothing; any other reason an item cannot be exported still stops the command.
    const auto plays = [](bool played, const std::string& why) { return played || why != kPlaysNoMeasure; };
    if (request.kind == EKind::kPattern)
        return ListJobs(
            request, collection.patterns, "pattern", owner,
            [&plays](const CPattern& p) {
                std::string why;
                return !p.notes.empty() && plays(PatternPlays(p, why), why);
            },
            [](CJob& job, const CPattern& p) { job.pattern = &p; });
    // An arrangement may use patterns of the song as well as built-in ones, so both lists are
    // passed on; this one is null when no song was read.
    const CPatterns* song = sources.song ? &sources.song->patterns : nullptr;
    return ListJobs(
        request, collection.arranges, "arrangement", owner,
        [&](const CArrange& a) {
            std::string why;
            return a.HasSteps() && plays(PlayedArrange(a, &sources.preset.patterns, song, why) != nullptr, why);
        },
        [](CJob& job, const CArrange& a) { job.arrange = &a; });
}

// How far a file is, on the error stream, once it has taken longer than a
// moment: one line, rewritten as the percentage moves and erased at the end.
class CProgressLine {
public:
    CProgressLine(std::ostream& err, std::string label, std::chrono::milliseconds after)
        : m_err(err), m_label(std::move(label)), m_after(after)
    {
    }
    // A copy would erase the line a second time when destroyed.
    CProgressLine(const CProgressLine&) = delete;
    CProgressLine& operator=(const CProgressLine&) = delete;
    ~CProgressLine()
    {
        // A width of 0 means nothing was printed. Otherwise the line is covered with blanks and
        // the cursor goes back to the start.
        if (m_width > 0)
            m_err << '\r' << std::string(m_width, ' ') << '\r' << std::flush;
    }

    // Called by the export as it advances. The result means "carry on" and is true here in every
    // case; stopping is decided by the lambda in RunExportCommand.
    bool operator()(std::int64_t done, std::int64_t total)
    {
        // A total of 0 would divide by zero below. The delay runs from construction, which is why
        // each file gets an object of its own.
        if (total <= 0 || std::chrono::steady_clock::now() - m_start < m_after)
            return true;
        // Clamped so that a count past the total shows 100. Multiplying first keeps the integer
        // division useful: 1 of 3 gives 33, not 0.
        const std::int64_t percent = std::clamp<std::int64_t>(done, 0, total) * 100 / total;
        if (percent != m_percent) {
            m_percent = percent;
            const std::string line = m_label + ": " + std::to_string(percent) + "%";
            // Remembers the widest line written, so that the destructor blanks all of it.
            m_width = std::max(m_width, line.size());
            m_err << '\r' << line << std::flush;
        }
        return true;
    }

private:
    std::ostream& m_err;
    std::string m_label;
    std::chrono::milliseconds m_after;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    // No real percentage is -1, so the first one due is printed even when it is 0.
    std::int64_t m_percent = -1;
    std::size_t m_width = 0;
};

}  // namespace

// Names, example file names and options come from the verbs themselves, so a verb added to the
// list appears in the text without a change here.
std::string ExportUsage(const std::string& program, const std::vector<const IExportVerb*>& verbs)
{
    std::ostringstream usage;
    std::string names;
    std::string examples;
    for (const IExportVerb* verb : verbs) {
        names += (names.empty() ? "" : "|") + std::string(verb->GetName());
        examples += (examples.empty() ? "\"" : ", \"") + NumberedExportFileName(3, "Verse A", verb->GetExtension()) + "\"";
    }
    usage << "Usage: " << program << " " << names << " pattern N|preset:N|all TARGET [options]\n"
          << "       " << program << " " << names << " arrangement N|preset:N|all TARGET [options]\n"
          << "Exports patterns and arrangements of the device's songs, or built-in ones (preset:N), to files.\n"
          << "N is the number the editor's choosers show. TARGET is the file to write; with all, the folder\n"
          << "that gets one file for every pattern with notes (every arrangement with steps), named by its\n"
          << "number in three digits and its name (" << examples << ").\n"
          << "Options:\n"
          << "  --device FOLDER   the folder that holds QUORIX (default: the connected device, or\n"
          << "                    the folder named by " << DeviceFolderVariable << ")\n"
          << "  --song NAME|N     the song by its name or its number in READ SONG's list\n"
          << "                    (default: the device's current song)\n"
          << "  --tempo BPM       the tempo of a pattern, 25.0 to 250.0 (default 120.0)\n";
    for (const IExportVerb* verb : verbs)
        for (const IExportVerb::COption& option : verb->GetOptions()) {
            std::string description = "(" + std::string(verb->GetName()) + ") " + option.description;
            // Indents continuation lines to the description column. The step of 21 passes the line
            // break and the 20 blanks just inserted: a break at 10 resumes the search at 31, the
            // first character of the text.
            for (std::size_t at = 0; (at = description.find('\n', at)) != std::string::npos; at += 21)
                description.insert(at + 1, std::string(20, ' '));
            // Descriptions start at column 20: a head of 12 characters gets 8 blanks. From 18
            // characters on it gets two, and the description shifts right.
            const std::string head = "  " + option.name + (option.flag ? "" : " " + option.value);
            // At least two spaces: one space parts an option from its value (the completion reads it so).
            usage << head << std::string(head.size() < 18 ? 20 - head.size() : 2, ' ') << description << "\n";
        }
    usage << "  --help            this text\n"
          << "  --version         the program's version\n"
          << "On a terminal, a file that takes more than a moment to write shows its progress on standard error.\n"
          << "Exit status: 0 when every file was written, 1 when something could not be exported\n"
          << "(the reason is on standard error; no file is left half written), 2 for a usage error.\n";
    return usage.str();
}

int RunExportCommand(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<const IExportVerb*>& verbs, std::ostream& out, std::ostream& err,
                     const CExportCommandSettings& settings)
{
    CRequest request;
    try {
        if (!Parse(arguments, verbs, request)) {
            out << (request.versionOnly ? settings.version : ExportUsage(program, verbs));
            return kExportDone;
        }
    } catch (const CUsageError& error) {
        // Only usage errors repeat the whole usage; failures after parsing print one line.
        err << program << ": " << error.reason << "\n" << ExportUsage(program, verbs);
        return kExportUsage;
    }
    try {
        CSources sources;
        // Prepare comes first because NeedsSong, ReadSong and Jobs all use the preset collection.
        if (std::string why; !request.verb->Prepare(sources.preset, why))
            throw CFailure{why};
        if (NeedsSong(request, sources.preset))
            sources.song = ReadSong(request, sources.preset);
        // Built before the folder is made, so a request with nothing to export leaves no empty
        // folder behind.
        const std::vector<CJob> jobs = Jobs(request, sources);
        if (request.all && !Platform::CreateFolders(request.target, 0777))
            throw CFailure{"cannot make the folder \"" + request.target + "\""};
        CExportContext context;
        context.preset = &sources.preset;
        context.song = sources.song.get();
        context.tempo = request.tempo;
        context.options = request.options;
        // Reads the flag anew at each call, so a change during a long write is noticed. Without a
        // flag nothing interrupts.
        const auto interrupted = [&settings] { return settings.interrupted && *settings.interrupted != 0; };
        for (const CJob& job : jobs) {
            if (interrupted())
                throw CFailure{"interrupted before \"" + job.path + "\" was written"};
            std::string why;
            // Built in place for each job, since it cannot be copied, and this restarts its clock
            // for every file.
            std::optional<CProgressLine> line;
            if (settings.progressAfter)
                line.emplace(err, job.path, *settings.progressAfter);
            // Replaced in each round because it refers to this round's line. Interruption is
            // tested first, and false tells the export to stop.
            context.progress = [&line, &interrupted](std::int64_t done, std::int64_t total) {
                return !interrupted() && (!line || (*line)(done, total));
            };
            std::vector<std::string> paths;
            const bool written =
                job.pattern ? ExportPatternToFile(*request.verb, context, *job.pattern, job.path, why, &paths)
                            : ExportArrangeToFile(*request.verb, context, *job.arrange, job.path, why, &paths);
            // Erases the progress line before any path or error is printed.
            line.reset();
            // Tested before the plain failure, so a stopped export is reported as interrupted. A
            // file completed despite the interruption is still listed, and the check at the top of
            // the loop then stops the next one.
            if (!written && interrupted())
                throw CFailure{"interrupted: \"" + job.path + "\" was not written"};
            if (!written)
                throw CFailure{why};
            // One job may yield several files. They are listed only after it succeeds, and those
            // of earlier jobs stay listed if a later one fails.
            for (const std::string& path : paths)
                out << path << "\n";
        }
        return kExportDone;
    } catch (const CFailure& failure) {
        err << program << ": " << failure.reason << "\n";
        return kExportFailed;
    } catch (const std::bad_alloc&) {
        // Running out of memory ends like any other failure, with a message and a status; other
        // exception types pass on to the caller.
        err << program << ": not enough memory\n";
        return kExportFailed;
    }
}
