#include "Editor/domain/SmfExport.h"

#include "Editor/domain/Arrange.h"
#include "Editor/domain/ModelText.h"
#include "Editor/domain/Pattern.h"
#include "Editor/domain/ZTCollection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

constexpr std::uint16_t kSmfTicksPerQuarter = 96;
constexpr std::uint8_t kSmfNoteOn = 0x99;  // channel 10
constexpr std::uint8_t kSmfNoteOff = 0x89;
constexpr std::uint8_t kSmfOffVelocity = 64; // "no velocity" by the MIDI rules
constexpr std::uint8_t kSmfTrackName = 0x03;
constexpr std::uint8_t kSmfMarker = 0x06;
constexpr std::uint8_t kSmfTempo = 0x51;
constexpr std::uint8_t kSmfTimeSignature = 0x58;
constexpr std::uint8_t kSmfEndOfTrack = 0x2F;
// A track's length is a 32-bit field; the largest worst case of one note pair
// (two deltas of four bytes, two messages of three) bounds what may be tried.
constexpr std::uint64_t kMaxTrackBytes = 0xFFFFFFF0u;
constexpr std::uint64_t kMaxBytesPerNote = 14;

std::string_view TrimmedItemName(std::string_view name)
{
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\0'))
        --end;
    return name.substr(0, end);
}

// One track's events, encoded as they come, in tick order, with running
// status for the channel messages (a meta event ends it, as the format says).
class CTrackWriter {
public:
    // The file's header and the track's head come first, filled in at the end.
    static constexpr std::size_t kHeadSize = 22;

    CTrackWriter() : m_bytes(kHeadSize) {}

    void Meta(std::uint64_t tick, std::uint8_t type, std::string_view data)
    {
        Delta(tick);
        m_bytes.push_back(0xFF);
        m_bytes.push_back(type);
        Number(data.size());
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        m_status = 0;
    }

    void Channel(std::uint64_t tick, std::uint8_t status, std::uint8_t a, std::uint8_t b)
    {
        Delta(tick);
        if (status != m_status)
            m_bytes.push_back(status);
        m_status = status;
        m_bytes.push_back(a);
        m_bytes.push_back(b);
    }

    void Reserve(std::uint64_t bytes) { m_bytes.reserve(kHeadSize + static_cast<std::size_t>(bytes)); }

    // The header chunk and the track chunk, closed at `endTick`: the whole file.
    std::vector<std::uint8_t> Finish(std::uint64_t endTick)
    {
        Meta(std::max(endTick, m_tick), kSmfEndOfTrack, {});
        const std::uint64_t trackLength = m_bytes.size() - kHeadSize;
        std::size_t at = 0;
        const auto put = [this, &at](std::uint64_t value, int bytes) {
            for (int i = bytes - 1; i >= 0; --i)
                m_bytes[at++] = static_cast<std::uint8_t>(value >> (8 * i));
        };
        const auto tag = [this, &at](const char* text) {
            for (int i = 0; i < 4; ++i)
                m_bytes[at++] = static_cast<std::uint8_t>(text[i]);
        };
        tag("MThd");
        put(6, 4);
        put(0, 2); // format 0
        put(1, 2); // one track
        put(kSmfTicksPerQuarter, 2);
        tag("MTrk");
        put(trackLength, 4);
        return std::move(m_bytes);
    }

private:
    void Delta(std::uint64_t tick)
    {
        Number(tick - m_tick);
        m_tick = tick;
    }

    // A variable-length quantity, seven bits a byte, highest first.
    void Number(std::uint64_t value)
    {
        std::array<std::uint8_t, 10> groups{};
        int count = 0;
        do {
            groups[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value != 0);
        while (count > 1)
            m_bytes.push_back(static_cast<std::uint8_t>(groups[static_cast<std::size_t>(--count)] | 0x80));
        m_bytes.push_back(groups[0]);
    }

    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_tick = 0;
    std::uint8_t m_status = 0;
};

// A note-on or note-off of one pass, at a tick from the pass's start.
struct CPassEvent {
    std::uint64_t tick;
    std::uint8_t status;
    std::uint8_t note;
    std::uint8_t velocity;
};

// The notes of one pass over a pattern's first `passEnd` ticks as they are
// written: a note-off that ends an earlier note before the note-ons of its
// tick, the note-off of a note of length 0 right after its note-on.
std::vector<CPassEvent> PassEvents(const CPattern& pattern, std::uint64_t passEnd)
{
    std::vector<const CPattern::CNote*> notes;
    notes.reserve(pattern.notes.size());
    for (const CPattern::CNote& note : pattern.notes)
        // Silent on the device, and a note-on of velocity 0 would be read as a note-off; a number
        // above 127 has no MIDI note.
        if (note.velocity > 0 && note.note <= 127 && note.tick < passEnd)
            notes.push_back(&note);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const CPattern::CNote* a, const CPattern::CNote* b) { return a->tick < b->tick; });
    // Of two notes of one number at one tick the louder stays, in the place of the first.
    std::vector<const CPattern::CNote*> kept;
    kept.reserve(notes.size());
    std::array<std::ptrdiff_t, 128> lastOfNumber;
    lastOfNumber.fill(-1);
    for (const CPattern::CNote* note : notes) {
        const std::ptrdiff_t last = lastOfNumber[note->note];
        if (last >= 0 && kept[static_cast<std::size_t>(last)]->tick == note->tick) {
            if (note->velocity > kept[static_cast<std::size_t>(last)]->velocity)
                kept[static_cast<std::size_t>(last)] = note;
            continue;
        }
        lastOfNumber[note->note] = static_cast<std::ptrdiff_t>(kept.size());
        kept.push_back(note);
    }
    // Each note ends at its length, at the pass's end, or where its number sounds again.
    std::vector<std::uint64_t> ends(kept.size());
    std::array<std::uint64_t, 128> nextStart;
    nextStart.fill(passEnd);
    for (std::size_t i = kept.size(); i-- > 0;) {
        const CPattern::CNote& note = *kept[i];
        ends[i] = std::min<std::uint64_t>(std::uint64_t{note.tick} + note.length, nextStart[note.note]);
        nextStart[note.note] = note.tick;
    }
    struct CKeyed {
        CPassEvent event;
        int group; // 0 a note-off of an earlier note, 1 a note-on and a note-off of length 0
        std::size_t order;
    };
    std::vector<CKeyed> keyed;
    keyed.reserve(kept.size() * 2);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const CPattern::CNote& note = *kept[i];
        const auto velocity = static_cast<std::uint8_t>(std::min<int>(note.velocity, 127));
        keyed.push_back({{note.tick, kSmfNoteOn, note.note, velocity}, 1, 2 * i});
        keyed.push_back({{ends[i], kSmfNoteOff, note.note, kSmfOffVelocity}, ends[i] == note.tick ? 1 : 0, 2 * i + 1});
    }
    std::sort(keyed.begin(), keyed.end(), [](const CKeyed& a, const CKeyed& b) {
        if (a.event.tick != b.event.tick)
            return a.event.tick < b.event.tick;
        if (a.group != b.group)
            return a.group < b.group;
        return a.order < b.order;
    });
    std::vector<CPassEvent> events;
    events.reserve(keyed.size());
    for (const CKeyed& k : keyed)
        events.push_back(k.event);
    return events;
}

void WritePass(CTrackWriter& track, std::uint64_t start, const std::vector<CPassEvent>& events)
{
    for (const CPassEvent& event : events)
        track.Channel(start + event.tick, event.status, event.note, event.velocity);
}

// Numerator, power of two of the denominator, 24 MIDI clocks a click, 8 thirty-seconds a quarter.
bool TimeSignatureData(int code, std::string& data)
{
    if (code < 0 || code > 31)
        return false;
    int numerator = 0;
    int denominator = 0;
    DecodeTimeSignature(code, &numerator, &denominator);
    const int power = code / 8;
    data = {static_cast<char>(numerator), static_cast<char>(power), 24, 8};
    (void)denominator;
    return true;
}

std::string TempoData(std::int32_t tempo)
{
    const std::uint32_t microseconds = TempoToMicroseconds(tempo);
    return {static_cast<char>(microseconds >> 16), static_cast<char>(microseconds >> 8),
            static_cast<char>(microseconds)};
}

std::string PatternWhy(const CPattern& pattern, std::string_view what)
{
    const std::string_view name = TrimmedItemName(pattern.name);
    return "the pattern" + (name.empty() ? std::string() : " \"" + std::string(name) + "\"") + " " + std::string(what);
}

// A pattern's ticks per pass, and its time signature's meta data; false for a
// pattern no preview or file can play.
bool PatternShape(const CPattern& pattern, std::uint64_t& passLength, std::string& signature, std::string& why)
{
    if (!TimeSignatureData(pattern.timeSignature, signature)) {
        why = PatternWhy(pattern, "has a time signature the device does not know");
        return false;
    }
    passLength = static_cast<std::uint64_t>(pattern.GetMeasureTicks()) *
                 static_cast<std::uint64_t>(std::max(0, pattern.length));
    return true;
}

}  // namespace

std::uint32_t TempoToMicroseconds(std::int32_t tempo)
{
    // 60,000,000 microseconds a minute, the tempo in tenths of a beat; the event holds 24 bits.
    return static_cast<std::uint32_t>(std::min<long long>(std::llround(600000000.0 / std::max(1, tempo)), 0xFFFFFF));
}

bool BuildPatternSmf(const CPattern& pattern, std::int32_t tempo, std::vector<std::uint8_t>& bytes, std::string& why)
{
    if (tempo <= 0) {
        why = "the tempo must be above 0";
        return false;
    }
    std::uint64_t passLength = 0;
    std::string signature;
    if (!PatternShape(pattern, passLength, signature, why))
        return false;
    CTrackWriter track;
    track.Reserve(64 + pattern.notes.size() * 8);
    track.Meta(0, kSmfTrackName, TrimmedItemName(pattern.name));
    track.Meta(0, kSmfTimeSignature, signature);
    track.Meta(0, kSmfTempo, TempoData(tempo));
    WritePass(track, 0, PassEvents(pattern, passLength));
    bytes = track.Finish(passLength);
    return true;
}

bool BuildArrangeSmf(const CArrange& arrange, const CPatterns& presets, const CPatterns* song,
                     std::vector<std::uint8_t>& bytes, std::string& why)
{
    // The closing step marks the end: it is not played.
    const std::size_t played = arrange.steps.empty() ? 0 : arrange.steps.size() - 1;
    struct CPlan {
        const CPattern* pattern = nullptr;
        std::uint64_t passLength = 0;
        std::uint64_t measureTicks = 0;
        std::int64_t fullPasses = 0;
        std::int64_t restMeasures = 0;
        std::string signature;
    };
    std::vector<CPlan> plans(played);
    std::uint64_t worstBytes = 64;
    for (std::size_t i = 0; i < played; ++i) {
        const CArrange::CMap& step = arrange.steps[i];
        if (step.bank == 1 && !song) {
            why = "step " + std::to_string(i + 1) + " plays a song pattern, and no song is read";
            return false;
        }
        const CPatterns& bank = step.bank == 1 ? *song : presets;
        if (step.pattern >= bank.size() || step.measureCount < 1)
            continue;
        CPlan& plan = plans[i];
        const CPattern& pattern = bank[step.pattern];
        if (!PatternShape(pattern, plan.passLength, plan.signature, why))
            return false;
        if (pattern.length <= 0 || plan.passLength == 0)
            continue;
        plan.pattern = &pattern;
        plan.measureTicks = static_cast<std::uint64_t>(pattern.GetMeasureTicks());
        plan.fullPasses = step.measureCount / pattern.length;
        plan.restMeasures = step.measureCount % pattern.length;
        worstBytes += 64 + TrimmedItemName(pattern.name).size() +
                      static_cast<std::uint64_t>(plan.fullPasses + 1) * pattern.notes.size() * kMaxBytesPerNote;
    }
    if (worstBytes > kMaxTrackBytes) {
        why = "the arrangement is too long for a MIDI file";
        return false;
    }
    CTrackWriter track;
    std::uint64_t expected = 64;
    for (const CPlan& plan : plans)
        if (plan.pattern)
            expected += 16 + static_cast<std::uint64_t>(plan.fullPasses + 1) * plan.pattern->notes.size() * 7;
    track.Reserve(std::min(expected, worstBytes));
    track.Meta(0, kSmfTrackName, TrimmedItemName(arrange.name));
    std::uint64_t tick = 0;
    std::string lastSignature;
    for (std::size_t i = 0; i < played; ++i) {
        const CPlan& plan = plans[i];
        if (!plan.pattern)
            continue;
        const CArrange::CMap& step = arrange.steps[i];
        track.Meta(tick, kSmfTempo, TempoData(step.tempo));
        if (plan.signature != lastSignature)
            track.Meta(tick, kSmfTimeSignature, plan.signature);
        lastSignature = plan.signature;
        track.Meta(tick, kSmfMarker, TrimmedItemName(plan.pattern->name));
        if (plan.fullPasses > 0) {
            const std::vector<CPassEvent> pass = PassEvents(*plan.pattern, plan.passLength);
            for (std::int64_t p = 0; p < plan.fullPasses; ++p) {
                WritePass(track, tick, pass);
                tick += plan.passLength;
            }
        }
        if (plan.restMeasures > 0) {
            const std::uint64_t rest = static_cast<std::uint64_t>(plan.restMeasures) * plan.measureTicks;
            WritePass(track, tick, PassEvents(*plan.pattern, rest));
            tick += rest;
        }
    }
    bytes = track.Finish(tick);
    return true;
}

bool CMidiExportVerb::WritePattern(const CExportContext& context, const CPattern& pattern, IExportSink& sink,
                                   std::string& why) const
{
    std::vector<std::uint8_t> bytes;
    return BuildPatternSmf(pattern, context.tempo, bytes, why) && sink.Write(bytes.data(), bytes.size());
}

bool CMidiExportVerb::WriteArrange(const CExportContext& context, const CArrange& arrange, IExportSink& sink,
                                   std::string& why) const
{
    static const CPatterns none;
    const CPatterns& presets = context.preset ? context.preset->patterns : none;
    const CPatterns* song = context.song ? &context.song->patterns : nullptr;
    std::vector<std::uint8_t> bytes;
    return BuildArrangeSmf(arrange, presets, song, bytes, why) && sink.Write(bytes.data(), bytes.size());
}
