#include "Editor/domain/transfer/SmfExport.h"

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/ModelText.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/song/ZTCollection.h"
#include "Editor/domain/transfer/ExportSchedule.h"
#include "audio/StepSchedule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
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

// A note-on or note-off of one pass, at a tick from the pass's start.
struct CPassEvent {
    std::uint64_t tick;
    std::uint8_t status;
    std::uint8_t note;
    std::uint8_t velocity;
};

// A pass's events encoded once, to be put into the track for every repeat of
// the pass: the first event apart (its delta depends on what came before), the
// others with their deltas and running status as they stand in the file.
struct CEncodedPass {
    bool empty = true;
    CPassEvent first{};
    std::uint64_t lastTick = 0;
    std::uint8_t lastStatus = 0;
    std::vector<std::uint8_t> rest;
};

// Where encoded bytes go: a vector or an export's sink. PutAt writes over
// bytes put before.
class CByteOut {
public:
    virtual ~CByteOut() = default;
    virtual bool Put(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual bool PutAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) = 0;
};

class CVectorOut final : public CByteOut {
public:
    explicit CVectorOut(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    bool Put(const std::uint8_t* bytes, std::size_t count) override
    {
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        return true;
    }
    bool PutAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override
    {
        if (offset > m_bytes.size() || count > m_bytes.size() - offset)
            return false;
        std::copy(bytes, bytes + count, m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return true;
    }

private:
    std::vector<std::uint8_t>& m_bytes;
};

class CSinkOut final : public CByteOut {
public:
    explicit CSinkOut(IExportSink& sink) : m_sink(sink) {}
    bool Put(const std::uint8_t* bytes, std::size_t count) override { return m_sink.Write(bytes, count); }
    bool PutAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override
    {
        return m_sink.WriteAt(offset, bytes, count);
    }

private:
    IExportSink& m_sink;
};

// One track's events, encoded as they come, in tick order, with running
// status for the channel messages (a meta event ends it, as the format says).
// Small events gather in a block; a pass's encoded notes go out as they are.
class CTrackWriter {
public:
    explicit CTrackWriter(CByteOut* out) : m_out(out) { m_bytes.reserve(kBlock); }

    void Meta(std::uint64_t tick, std::uint8_t type, std::string_view data)
    {
        Delta(tick);
        m_bytes.push_back(0xFF);
        m_bytes.push_back(type);
        Number(data.size());
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        m_status = 0;
        FlushIfFull();
    }

    void Channel(std::uint64_t tick, std::uint8_t status, std::uint8_t a, std::uint8_t b)
    {
        Delta(tick);
        if (status != m_status)
            m_bytes.push_back(status);
        m_status = status;
        m_bytes.push_back(a);
        m_bytes.push_back(b);
        FlushIfFull();
    }

    // A pass starting at `start`; its first event carries its status byte.
    void AppendPass(std::uint64_t start, const CEncodedPass& pass)
    {
        if (pass.empty)
            return;
        Delta(start + pass.first.tick);
        m_bytes.push_back(pass.first.status);
        m_bytes.push_back(pass.first.note);
        m_bytes.push_back(pass.first.velocity);
        Flush();
        if (!pass.rest.empty()) {
            m_good = m_good && m_out->Put(pass.rest.data(), pass.rest.size());
            m_written += pass.rest.size();
        }
        m_tick = start + pass.lastTick;
        m_status = pass.lastStatus;
    }

    // Encodes the events after the first of a pass the way Channel would.
    static CEncodedPass Encode(const std::vector<CPassEvent>& events)
    {
        CEncodedPass pass;
        if (events.empty())
            return pass;
        pass.empty = false;
        pass.first = events.front();
        CTrackWriter body(nullptr);
        body.m_bytes.reserve(events.size() * 4);
        body.m_tick = events.front().tick;
        body.m_status = events.front().status;
        for (std::size_t i = 1; i < events.size(); ++i)
            body.Channel(events[i].tick, events[i].status, events[i].note, events[i].velocity);
        pass.lastTick = body.m_tick;
        pass.lastStatus = body.m_status;
        pass.rest = std::move(body.m_bytes);
        return pass;
    }

    // The bytes handed to the output so far.
    std::uint64_t GetWritten() const { return m_written; }

    // Closes the track at `endTick`; false when the output refused a write.
    bool Finish(std::uint64_t endTick)
    {
        Meta(std::max(endTick, m_tick), kSmfEndOfTrack, {});
        Flush();
        return m_good;
    }

private:
    static constexpr std::size_t kBlock = 4096;

    void FlushIfFull()
    {
        if (m_out && m_bytes.size() >= kBlock)
            Flush();
    }

    void Flush()
    {
        if (!m_out || m_bytes.empty())
            return;
        m_good = m_good && m_out->Put(m_bytes.data(), m_bytes.size());
        m_written += m_bytes.size();
        m_bytes.clear();
    }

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

    CByteOut* m_out; // none while a pass is encoded
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_tick = 0;
    std::uint8_t m_status = 0;
    std::uint64_t m_written = 0;
    bool m_good = true;
};

// The whole file: the header, then the track that `emit` writes (and
// closes); the track's length is filled in once the track is written.
template <class Emit>
bool WriteSmf(CByteOut& out, const Emit& emit)
{
    std::array<std::uint8_t, 22> head{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 'M', 'T', 'r', 'k'};
    head[12] = static_cast<std::uint8_t>(kSmfTicksPerQuarter >> 8); // format 0, one track, the division
    head[13] = static_cast<std::uint8_t>(kSmfTicksPerQuarter & 0xFF);
    if (!out.Put(head.data(), head.size()))
        return false;
    CTrackWriter track(&out);
    if (!emit(track))
        return false;
    const std::uint64_t length = track.GetWritten();
    const std::array<std::uint8_t, 4> field{static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                                            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    return out.PutAt(head.size() - field.size(), field.data(), field.size());
}

// The notes of one pass over a pattern's first `passEnd` ticks as they are
// written: a note-off that ends an earlier note before the note-ons of its
// tick, the note-off of a note of length 0 right after its note-on. A note
// of length 0 (a hit) sounds `hitLength` ticks.
std::vector<CPassEvent> PassEvents(std::span<const CPreviewNote> all, std::uint64_t passEnd, std::uint16_t hitLength)
{
    std::vector<const CPreviewNote*> notes;
    notes.reserve(all.size());
    for (const CPreviewNote& note : all)
        // Silent on the device, and a note-on of velocity 0 would be read as a note-off; a number
        // above 127 has no MIDI note.
        if (note.velocity > 0 && note.note <= 127 && note.tick < passEnd)
            notes.push_back(&note);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const CPreviewNote* a, const CPreviewNote* b) { return a->tick < b->tick; });
    // Of two notes of one number at one tick the louder stays, in the place of the first.
    std::vector<const CPreviewNote*> kept;
    kept.reserve(notes.size());
    std::array<std::ptrdiff_t, 128> lastOfNumber;
    lastOfNumber.fill(-1);
    for (const CPreviewNote* note : notes) {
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
        const CPreviewNote& note = *kept[i];
        const std::uint16_t length = note.length == 0 ? hitLength : note.length;
        ends[i] = std::min<std::uint64_t>(std::uint64_t{note.tick} + length, nextStart[note.note]);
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
        const CPreviewNote& note = *kept[i];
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

// The encoded notes of one pass over a pattern's first `passEnd` ticks.
CEncodedPass EncodedPass(const IPreviewPattern& pattern, std::uint64_t passEnd, std::uint16_t hitLength)
{
    return CTrackWriter::Encode(PassEvents(pattern.GetNotes(), passEnd, hitLength));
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

// A pattern's time signature as meta data; false for one no file can say.
bool SignatureOf(const CPatternSnapshot& pattern, std::string& signature, std::string& why)
{
    if (TimeSignatureData(pattern.GetTimeSignature(), signature))
        return true;
    const std::string_view name = TrimmedItemName(pattern.GetName());
    why = "the pattern" + (name.empty() ? std::string() : " \"" + std::string(name) + "\"") +
          " has a time signature the device does not know";
    return false;
}

}  // namespace

std::uint32_t TempoToMicroseconds(std::int32_t tempo)
{
    // 60,000,000 microseconds a minute, the tempo in tenths of a beat; the event holds 24 bits.
    return static_cast<std::uint32_t>(std::min<long long>(std::llround(600000000.0 / std::max(1, tempo)), 0xFFFFFF));
}

namespace {

bool WritePatternSmf(const CPattern& source, std::int32_t tempo, std::uint16_t hitLength, CByteOut& out,
                     std::string& why)
{
    if (tempo <= 0) {
        why = "the tempo must be above 0";
        return false;
    }
    const CPatternSnapshot pattern(source);
    std::string signature;
    if (!SignatureOf(pattern, signature, why) || !PatternPlays(source, why))
        return false;
    const auto passLength = static_cast<std::uint64_t>(pattern.GetMeasureTicks()) *
                            static_cast<std::uint64_t>(pattern.GetMeasureCount());
    const CEncodedPass pass = EncodedPass(pattern, passLength, hitLength);
    return WriteSmf(out, [&](CTrackWriter& track) {
        track.Meta(0, kSmfTrackName, TrimmedItemName(pattern.GetName()));
        track.Meta(0, kSmfTimeSignature, signature);
        track.Meta(0, kSmfTempo, TempoData(tempo));
        track.AppendPass(0, pass);
        return track.Finish(passLength);
    });
}

bool WriteArrangeSmf(const CArrange& arrange, const CPatterns& presets, const CPatterns* song, std::uint16_t hitLength,
                     CByteOut& out, std::string& why)
{
    // The steps as the preview schedules them.
    const auto played = PlayedArrange(arrange, &presets, song, why);
    if (!played)
        return false;
    // Each step's passes are encoded once, however often they repeat.
    struct CStepPasses {
        CStepSchedule schedule;
        const CPatternSnapshot* pattern = nullptr;
        std::string signature;
        CEncodedPass full;
        CEncodedPass rest;
    };
    std::vector<CStepPasses> steps(played->GetStepCount());
    std::uint64_t worstBytes = 64;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        CStepPasses& step = steps[i];
        step.schedule = ScheduleStep(*played, i);
        if (!step.schedule.Plays())
            continue;
        step.pattern = played->GetStepSnapshot(i);
        if (!SignatureOf(*step.pattern, step.signature, why))
            return false;
        worstBytes += 64 + TrimmedItemName(step.pattern->GetName()).size() +
                      static_cast<std::uint64_t>(step.schedule.fullPasses + 1) * step.pattern->GetNotes().size() *
                          kMaxBytesPerNote;
    }
    if (worstBytes > kMaxTrackBytes) {
        why = "the arrangement is too long for a MIDI file";
        return false;
    }
    for (CStepPasses& step : steps) {
        if (step.pattern && step.schedule.fullPasses > 0)
            step.full = EncodedPass(*step.pattern, static_cast<std::uint64_t>(step.schedule.PassTicks()), hitLength);
        if (step.pattern && step.schedule.restMeasures > 0)
            step.rest = EncodedPass(*step.pattern, static_cast<std::uint64_t>(step.schedule.RestTicks()), hitLength);
    }
    return WriteSmf(out, [&](CTrackWriter& track) {
        track.Meta(0, kSmfTrackName, TrimmedItemName(arrange.name));
        std::uint64_t tick = 0;
        std::string lastSignature;
        for (const CStepPasses& step : steps) {
            if (!step.pattern)
                continue;
            track.Meta(tick, kSmfTempo, TempoData(step.schedule.tempo));
            if (step.signature != lastSignature)
                track.Meta(tick, kSmfTimeSignature, step.signature);
            lastSignature = step.signature;
            track.Meta(tick, kSmfMarker, TrimmedItemName(step.pattern->GetName()));
            for (std::int64_t p = 0; p < step.schedule.fullPasses; ++p) {
                track.AppendPass(tick, step.full);
                tick += static_cast<std::uint64_t>(step.schedule.PassTicks());
            }
            if (step.schedule.restMeasures > 0) {
                track.AppendPass(tick, step.rest);
                tick += static_cast<std::uint64_t>(step.schedule.RestTicks());
            }
        }
        return track.Finish(tick);
    });
}

}  // namespace

bool BuildPatternSmf(const CPattern& pattern, std::int32_t tempo, std::vector<std::uint8_t>& bytes, std::string& why,
                     std::uint16_t hitLength)
{
    std::vector<std::uint8_t> built;
    CVectorOut out(built);
    if (!WritePatternSmf(pattern, tempo, hitLength, out, why))
        return false;
    bytes = std::move(built);
    return true;
}

bool BuildArrangeSmf(const CArrange& arrange, const CPatterns& presets, const CPatterns* song,
                     std::vector<std::uint8_t>& bytes, std::string& why, std::uint16_t hitLength)
{
    std::vector<std::uint8_t> built;
    CVectorOut out(built);
    if (!WriteArrangeSmf(arrange, presets, song, hitLength, out, why))
        return false;
    bytes = std::move(built);
    return true;
}

std::vector<IExportVerb::COption> CMidiExportVerb::GetOptions() const
{
    return {{kHitLengthOption, "TICKS",
             "how long a note of length 0 (a hit) sounds in the file, at 96 ticks a\n"
             "quarter note, still cut by the next note of its number and the end\n"
             "(default " + std::to_string(kDefaultHitLength) + ", a 32nd note; 0 ends it where it starts)",
             {}}};
}

bool CMidiExportVerb::CheckOption(const std::string& name, const std::string& value, std::string& why) const
{
    const std::optional<int> ticks = ParseDigits(value);
    if (name != kHitLengthOption || (ticks && *ticks <= kLongestHitLength))
        return true;
    why = "a hit length is a number of ticks from 0 to " + std::to_string(kLongestHitLength) + ": " + value;
    return false;
}

std::uint16_t CMidiExportVerb::HitLength(const CExportContext& context)
{
    const auto option = context.options.find(kHitLengthOption);
    const std::optional<int> ticks = option == context.options.end() ? std::nullopt : ParseDigits(option->second);
    return static_cast<std::uint16_t>(ticks && *ticks <= kLongestHitLength ? *ticks : kDefaultHitLength);
}

bool CMidiExportVerb::WritePattern(const CExportContext& context, const CPattern& pattern, IExportSink& sink,
                                   std::string& why) const
{
    CSinkOut out(sink);
    return WritePatternSmf(pattern, context.tempo, HitLength(context), out, why);
}

bool CMidiExportVerb::WriteArrange(const CExportContext& context, const CArrange& arrange, IExportSink& sink,
                                   std::string& why) const
{
    static const CPatterns none;
    CSinkOut out(sink);
    return WriteArrangeSmf(arrange, context.preset ? context.preset->patterns : none,
                           context.song ? &context.song->patterns : nullptr, HitLength(context), out, why);
}
