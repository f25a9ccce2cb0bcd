#include "Editor/domain/transfer/SmfExport.h"

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/ModelText.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/song/ZTCollection.h"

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

// Where encoded bytes go: a counter, a vector or an export's sink.
class CByteOut {
public:
    virtual ~CByteOut() = default;
    virtual bool Put(const std::uint8_t* bytes, std::size_t count) = 0;
};

class CCountingOut final : public CByteOut {
public:
    bool Put(const std::uint8_t*, std::size_t count) override
    {
        bytes += count;
        return true;
    }
    std::uint64_t bytes = 0;
};

class CVectorOut final : public CByteOut {
public:
    explicit CVectorOut(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    bool Put(const std::uint8_t* bytes, std::size_t count) override
    {
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        return true;
    }

private:
    std::vector<std::uint8_t>& m_bytes;
};

class CSinkOut final : public CByteOut {
public:
    explicit CSinkOut(IExportSink& sink) : m_sink(sink) {}
    bool Put(const std::uint8_t* bytes, std::size_t count) override { return m_sink.Write(bytes, count); }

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
        if (!pass.rest.empty())
            m_good = m_good && m_out->Put(pass.rest.data(), pass.rest.size());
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
    bool m_good = true;
};

// The whole file: the header, then the track that `emit` writes (and closes),
// once into a counter for the track's length and once into `out`.
template <class Emit>
bool WriteSmf(CByteOut& out, const Emit& emit)
{
    CCountingOut counter;
    {
        CTrackWriter track(&counter);
        emit(track);
    }
    std::array<std::uint8_t, 22> head{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 'M', 'T', 'r', 'k'};
    head[12] = static_cast<std::uint8_t>(kSmfTicksPerQuarter >> 8); // format 0, one track, the division
    head[13] = static_cast<std::uint8_t>(kSmfTicksPerQuarter & 0xFF);
    for (int i = 0; i < 4; ++i)
        head[18 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(counter.bytes >> (8 * (3 - i)));
    if (!out.Put(head.data(), head.size()))
        return false;
    CTrackWriter track(&out);
    return emit(track);
}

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

// The encoded notes of one pass over a pattern's first `passEnd` ticks.
CEncodedPass EncodedPass(const CPattern& pattern, std::uint64_t passEnd)
{
    return CTrackWriter::Encode(PassEvents(pattern, passEnd));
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

namespace {

bool WritePatternSmf(const CPattern& pattern, std::int32_t tempo, CByteOut& out, std::string& why)
{
    if (tempo <= 0) {
        why = "the tempo must be above 0";
        return false;
    }
    std::uint64_t passLength = 0;
    std::string signature;
    if (!PatternShape(pattern, passLength, signature, why))
        return false;
    const CEncodedPass pass = EncodedPass(pattern, passLength);
    return WriteSmf(out, [&](CTrackWriter& track) {
        track.Meta(0, kSmfTrackName, TrimmedItemName(pattern.name));
        track.Meta(0, kSmfTimeSignature, signature);
        track.Meta(0, kSmfTempo, TempoData(tempo));
        track.AppendPass(0, pass);
        return track.Finish(passLength);
    });
}

bool WriteArrangeSmf(const CArrange& arrange, const CPatterns& presets, const CPatterns* song, CByteOut& out,
                     std::string& why)
{
    // The closing step marks the end: it is not played.
    const std::size_t played = arrange.steps.empty() ? 0 : arrange.steps.size() - 1;
    // Each step's passes are encoded once, however often they repeat.
    struct CPlan {
        const CPattern* pattern = nullptr;
        std::int64_t fullPasses = 0;
        std::uint64_t passLength = 0;
        std::uint64_t restLength = 0;
        std::string signature;
        CEncodedPass full;
        CEncodedPass rest;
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
        plan.fullPasses = step.measureCount / pattern.length;
        plan.restLength = static_cast<std::uint64_t>(step.measureCount % pattern.length) *
                          static_cast<std::uint64_t>(pattern.GetMeasureTicks());
        worstBytes += 64 + TrimmedItemName(pattern.name).size() +
                      static_cast<std::uint64_t>(plan.fullPasses + 1) * pattern.notes.size() * kMaxBytesPerNote;
    }
    if (worstBytes > kMaxTrackBytes) {
        why = "the arrangement is too long for a MIDI file";
        return false;
    }
    for (CPlan& plan : plans) {
        if (plan.pattern && plan.fullPasses > 0)
            plan.full = EncodedPass(*plan.pattern, plan.passLength);
        if (plan.pattern && plan.restLength > 0)
            plan.rest = EncodedPass(*plan.pattern, plan.restLength);
    }
    return WriteSmf(out, [&](CTrackWriter& track) {
        track.Meta(0, kSmfTrackName, TrimmedItemName(arrange.name));
        std::uint64_t tick = 0;
        std::string lastSignature;
        for (std::size_t i = 0; i < played; ++i) {
            const CPlan& plan = plans[i];
            if (!plan.pattern)
                continue;
            track.Meta(tick, kSmfTempo, TempoData(arrange.steps[i].tempo));
            if (plan.signature != lastSignature)
                track.Meta(tick, kSmfTimeSignature, plan.signature);
            lastSignature = plan.signature;
            track.Meta(tick, kSmfMarker, TrimmedItemName(plan.pattern->name));
            for (std::int64_t p = 0; p < plan.fullPasses; ++p) {
                track.AppendPass(tick, plan.full);
                tick += plan.passLength;
            }
            if (plan.restLength > 0) {
                track.AppendPass(tick, plan.rest);
                tick += plan.restLength;
            }
        }
        return track.Finish(tick);
    });
}

}  // namespace

bool BuildPatternSmf(const CPattern& pattern, std::int32_t tempo, std::vector<std::uint8_t>& bytes, std::string& why)
{
    std::vector<std::uint8_t> built;
    CVectorOut out(built);
    if (!WritePatternSmf(pattern, tempo, out, why))
        return false;
    bytes = std::move(built);
    return true;
}

bool BuildArrangeSmf(const CArrange& arrange, const CPatterns& presets, const CPatterns* song,
                     std::vector<std::uint8_t>& bytes, std::string& why)
{
    std::vector<std::uint8_t> built;
    CVectorOut out(built);
    if (!WriteArrangeSmf(arrange, presets, song, out, why))
        return false;
    bytes = std::move(built);
    return true;
}

bool CMidiExportVerb::WritePattern(const CExportContext& context, const CPattern& pattern, IExportSink& sink,
                                   std::string& why) const
{
    CSinkOut out(sink);
    return WritePatternSmf(pattern, context.tempo, out, why);
}

bool CMidiExportVerb::WriteArrange(const CExportContext& context, const CArrange& arrange, IExportSink& sink,
                                   std::string& why) const
{
    static const CPatterns none;
    CSinkOut out(sink);
    return WriteArrangeSmf(arrange, context.preset ? context.preset->patterns : none,
                           context.song ? &context.song->patterns : nullptr, out, why);
}
