#include "Editor/domain/transfer/PatternImporter.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace {

constexpr std::uint8_t kDrumChannel = 9;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
constexpr std::uint64_t kPatternDivision = 96;
constexpr std::uint64_t kMaxMeasures = CPattern::MaxMeasures;

constexpr std::array<std::uint8_t, 128> MakeNoteMap()
{
    std::array<std::uint8_t, 128> map{};
    constexpr std::uint8_t pairs[][2] = {{31, 31}, {35, 36}, {36, 36}, {37, 31}, {38, 38}, {40, 38}, {41, 41}, {42, 42},
                                         {45, 45}, {46, 46}, {48, 48}, {49, 49}, {50, 50}, {51, 51}, {56, 56}};
    for (const auto& pair : pairs)
        map[pair[0]] = pair[1];
    return map;
}

constexpr std::array<std::uint8_t, 128> kNoteMap = MakeNoteMap();

// Each drum sound a bit of its own, for the notes of one tick.
constexpr std::array<std::int8_t, 128> MakeSoundBits()
{
    std::array<std::int8_t, 128> bits{};
    bits.fill(-1);
    std::int8_t next = 0;
    for (const std::uint8_t sound : kNoteMap)
        if (sound != 0 && bits[sound] < 0)
            bits[sound] = next++;
    return bits;
}

constexpr std::array<std::int8_t, 128> kSoundBits = MakeSoundBits();
constexpr std::int32_t kNoOpenNote = -1;
constexpr std::int32_t kFoldedNote = -2;
// The shortest measure a time signature can give (1/8): every pattern
// reaches 999 of them.
constexpr std::uint64_t kShortestMeasure = CPattern::TicksPerWhole / 8;

// A pattern shows at most 8 beats to the measure: larger numerators are
// divided down by their small factors (12 -> 6, 16 -> 8), or fall to 1.
int ReduceNumerator(int numerator)
{
    if (numerator <= 0)
        return 1;
    for (const int factor : {2, 3, 5, 7})
        while (numerator > 8 && numerator % factor == 0)
            numerator /= factor;
    return numerator > 8 ? 1 : numerator;
}

} // namespace

CPatternImporter::CPatternImporter()
{
    m_openNotes.fill(-1);
}

std::uint8_t CPatternImporter::MapNote(std::uint8_t note)
{
    return note < kNoteMap.size() ? kNoteMap[note] : 0;
}

bool CPatternImporter::Load(std::istream& stream)
{
    if (!stream.seekg(0, std::ios::end))
        return false;
    const std::streamoff end = stream.tellg();
    if (end < 0 || static_cast<std::uint64_t>(end) > MaxFileSize)
        return false;
    m_stream = &stream;
    m_fileSize = static_cast<std::uint64_t>(end);
    m_window.clear();
    m_windowStart = 0;
    return true;
}

bool CPatternImporter::Import(std::istream& stream, CPattern& pattern)
{
    if (!Load(stream))
        return false;
    m_division = static_cast<std::int32_t>(kPatternDivision);
    m_trackTime = 0;
    m_trackOpen = false;
    m_endTick = 0;
    m_timeSignatureSeen = false;
    m_numerator = 0;
    m_denominatorPower = 0;
    m_usable = true;
    m_tempo = 0;
    m_tempoTime = 0;
    m_tempoDiffers = false;
    // Indices of an earlier import would point into notes that are gone.
    m_openNotes.fill(kNoOpenNote);
    m_group = {};
    m_earlySounds.clear();
    m_keptEarly = 0;
    m_lastTrackTime = ~std::uint64_t{0};
    m_pattern = &pattern;
    pattern.notes.clear();
    const bool read = Read();
    EndTrackAtItsLastEvent();
    m_stream = nullptr;
    m_pattern = nullptr;
    if (!read || !m_usable)
        return false;
    m_pattern = &pattern;
    SetTimeSignatureAndLength();
    const bool finished = FinishNotes();
    m_pattern = nullptr;
    return finished;
}

std::uint64_t CPatternImporter::ToPatternTicks(std::uint64_t fileTicks) const
{
    // Below 2^49 file ticks in a file of 2 MiB: the product stays in 64 bits.
    return fileTicks * kPatternDivision / static_cast<std::uint64_t>(m_division);
}

void CPatternImporter::EndTrackAtItsLastEvent()
{
    // A track may end at its chunk's length without an end-of-track event; it
    // then lasts as long as its events do.
    if (m_trackOpen)
        m_endTick = std::max(m_endTick, ToPatternTicks(m_trackTime));
    m_trackOpen = false;
}

bool CPatternImporter::CountKeptNotes()
{
    // The group lies before a later note of its track, so before the track's
    // end (its end-of-track event, or its last event) and the pattern's,
    // unless past the pattern's most measures.
    const std::uint64_t early = kMaxMeasures * kShortestMeasure;
    if (m_group.tick < early) {
        if (m_earlySounds.empty())
            m_earlySounds.resize(early);
        std::uint16_t& seen = m_earlySounds[static_cast<std::size_t>(m_group.tick)];
        m_keptEarly += static_cast<std::size_t>(std::popcount(static_cast<std::uint16_t>(m_group.sounds & ~seen)));
        seen |= m_group.sounds;
    } else if (m_group.tick < GetSurelyKeptLimit()) {
        m_group.keptLate += static_cast<std::size_t>(std::popcount(m_group.sounds));
    }
    return m_keptEarly + m_group.keptLate <= CPattern::MaxNotes;
}

std::uint64_t CPatternImporter::GetSurelyKeptLimit() const
{
    // The first time signature with a numerator is the pattern's; before one
    // is seen any may come.
    std::uint64_t measure = kShortestMeasure;
    if (m_numerator != 0)
        measure = static_cast<std::uint64_t>(ReduceNumerator(m_numerator)) * CPattern::TicksPerWhole >>
                  std::clamp(m_denominatorPower, 0, 3);
    return kMaxMeasures * measure;
}

void CPatternImporter::OnHeader(const CHeaderChunk& header)
{
    if (!header.HasHeaderTag() || header.GetFormat() == 2 || header.IsTimecodeDivision() || header.GetDivision() <= 0) {
        m_usable = false;
        return;
    }
    m_division = header.GetDivision();
}

void CPatternImporter::OnTrack(const CTrackChunk& track)
{
    EndTrackAtItsLastEvent();
    m_trackOpen = true;
    m_trackTime = 0;
    m_group = {};
    if (!track.HasTrackTag())
        m_usable = false;
}

void CPatternImporter::OnSysEx(std::int32_t delta, const ML::CLongMessage&)
{
    m_trackTime += static_cast<std::uint32_t>(delta);
}

void CPatternImporter::OnSkippedEvent(std::int32_t delta)
{
    m_trackTime += static_cast<std::uint32_t>(delta);
}

void CPatternImporter::OnMetaEvent(std::int32_t delta, const CMetaEvent& event)
{
    m_trackTime += static_cast<std::uint32_t>(delta);
    if (!m_usable)
        return;
    if (event.GetType() == kMetaEndOfTrack) {
        m_endTick = std::max(m_endTick, ToPatternTicks(m_trackTime));
        m_trackOpen = false;
    } else if (event.GetType() == kMetaTempo && event.GetDataSize() >= 3 && event.GetUInt24() > 0) {
        // Tracks come one after another: the earliest event, of whichever track, is the first tempo.
        const std::uint32_t tempo = event.GetUInt24();
        m_tempoDiffers = m_tempoDiffers || (m_tempo != 0 && tempo != m_tempo);
        if (m_tempo == 0 || m_trackTime < m_tempoTime) {
            m_tempo = tempo;
            m_tempoTime = m_trackTime;
        }
    } else if (event.GetType() == kMetaTimeSignature && m_numerator == 0 && event.GetDataSize() >= 2) {
        // Signatures count until one has a numerator: "0/8, then 3/4" is 3/4.
        const auto bytes = event.GetFirstTwoBytes();
        m_timeSignatureSeen = true;
        m_numerator = bytes[0];
        m_denominatorPower = bytes[1];
    }
}

void CPatternImporter::OnShortMessage(std::int32_t delta, const ML::CShortMessage& message)
{
    m_trackTime += static_cast<std::uint32_t>(delta);
    const std::uint8_t status = message.GetStatus();
    const std::uint8_t kind = status & 0xF0;
    if (!m_usable || (status & 0x0F) != kDrumChannel || (kind != 0x90 && kind != 0x80))
        return;
    const std::uint8_t mapped = MapNote(message.GetData1());
    if (mapped == 0)
        return;
    if (m_trackTime != m_lastTrackTime) {
        m_lastTrackTime = m_trackTime;
        m_lastTick = ToPatternTicks(m_trackTime);
    }
    const std::uint64_t tick = m_lastTick;
    std::int32_t& open = m_openNotes[mapped];
    if (open >= 0) {
        CPattern::CNote& note = m_pattern->notes[static_cast<std::size_t>(open)];
        // A note-off of another track can lie before its note-on.
        const std::uint64_t length = tick > note.tick ? tick - note.tick : 0;
        note.length = static_cast<std::uint16_t>(std::min<std::uint64_t>(length, LongestNote));
    }
    open = kNoOpenNote;
    const std::uint8_t velocity = message.GetData2();
    // Past the longest pattern a note can only be dropped; its tick would not
    // even fit the note record.
    if (kind == 0x90 && velocity != 0 && tick < TickLimit)
        AddNote(tick, mapped, velocity, open);
}

void CPatternImporter::AddNote(std::uint64_t tick, std::uint8_t sound, std::uint8_t velocity, std::int32_t& open)
{
    std::vector<CPattern::CNote>& notes = m_pattern->notes;
    if (tick != m_group.tick) {
        if (!CountKeptNotes()) {
            m_usable = false;
            return;
        }
        m_group.tick = tick;
        m_group.sounds = 0;
    }
    const int bit = kSoundBits[sound];
    if ((m_group.sounds >> bit & 1) != 0) {
        // Of two notes of one sound at one tick the louder stays, the earlier
        // on a tie. A louder later note takes the earlier one's place and its
        // length from what closes it; a softer one is folded away, having
        // closed the earlier one at once as any note-on of its sound does.
        CPattern::CNote& kept = notes[static_cast<std::size_t>(m_group.index[static_cast<std::size_t>(bit)])];
        if (velocity > kept.velocity) {
            kept.velocity = velocity;
            kept.length = LongestNote;
            open = m_group.index[static_cast<std::size_t>(bit)];
        } else {
            open = kFoldedNote;
        }
        return;
    }
    m_group.sounds = static_cast<std::uint16_t>(m_group.sounds | 1u << bit);
    open = static_cast<std::int32_t>(notes.size());
    m_group.index[static_cast<std::size_t>(bit)] = open;
    notes.push_back({static_cast<std::uint32_t>(tick), LongestNote, sound, velocity});
}

void CPatternImporter::ReadBytes(ML::ByteVector& out, std::uint32_t position, std::uint32_t count)
{
    constexpr std::size_t kWindow = 64 * 1024;
    out.clear();
    if (!m_stream || position >= m_fileSize)
        return;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_fileSize - position));
    const auto read = [this](std::uint64_t from, std::uint8_t* to, std::size_t bytes) -> std::size_t {
        m_stream->clear();
        if (!m_stream->seekg(static_cast<std::streamoff>(from)))
            return 0;
        m_stream->read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(bytes));
        return static_cast<std::size_t>(m_stream->gcount());
    };
    if (take > kWindow) {
        // A long event is read past the window, in one piece of the size the file has.
        out.resize(take);
        out.resize(read(position, out.data(), take));
        return;
    }
    if (position < m_windowStart || position + take > m_windowStart + m_window.size()) {
        m_window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, m_fileSize - position)));
        m_windowStart = position;
        m_window.resize(read(position, m_window.data(), m_window.size()));
    }
    ML::CopySourceBytes(m_window, out, static_cast<std::uint32_t>(position - m_windowStart), count);
}

void CPatternImporter::SetTimeSignatureAndLength()
{
    int numerator = 4;
    int power = 2;
    if (m_timeSignatureSeen) {
        numerator = ReduceNumerator(m_numerator);
        power = std::clamp(m_denominatorPower, 0, 3);
    }
    m_pattern->timeSignature = numerator + 8 * power - 1;
    const std::uint64_t measure = static_cast<std::uint64_t>(numerator) * CPattern::TicksPerWhole >> power;
    std::uint64_t end = (m_endTick + measure - 1) / measure * measure;
    end = std::clamp(end, measure, kMaxMeasures * measure);
    m_endTick = end;
    m_pattern->length = static_cast<int>(end / measure);
}

bool CPatternImporter::FinishNotes()
{
    std::vector<CPattern::CNote>& notes = m_pattern->notes;
    const std::uint64_t end = m_endTick;
    std::erase_if(notes, [end](const CPattern::CNote& note) { return note.tick >= end; });
    // Among notes of one tick: by note number, then the louder first, so that
    // the one kept of two same notes is the louder and the result is the same
    // on every run.
    std::stable_sort(notes.begin(), notes.end(), [](const CPattern::CNote& a, const CPattern::CNote& b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        if (a.note != b.note)
            return a.note < b.note;
        return a.velocity > b.velocity;
    });
    const auto last = std::unique(notes.begin(), notes.end(), [](const CPattern::CNote& a, const CPattern::CNote& b) {
        return a.tick == b.tick && a.note == b.note;
    });
    notes.erase(last, notes.end());
    return notes.size() <= CPattern::MaxNotes;
}

std::optional<CSmfTempo> CPatternImporter::GetTempo() const
{
    if (m_tempo == 0)
        return std::nullopt;
    // 60,000,000 microseconds a minute, in tenths of a beat, rounded to the nearest.
    const std::uint64_t tenths = (600000000ull + m_tempo / 2) / m_tempo;
    return CSmfTempo{static_cast<std::int32_t>(std::clamp<std::uint64_t>(tenths, 250, 2500)), m_tempoDiffers};
}

bool ImportSmfPattern(std::istream& stream, CPattern& pattern, std::optional<CSmfTempo>* tempo)
{
    CPatternImporter importer;
    const bool imported = importer.Import(stream, pattern);
    if (tempo)
        *tempo = imported ? importer.GetTempo() : std::nullopt;
    return imported;
}

// The normaliser -----------------------------------------------------------------

namespace {

constexpr std::size_t kMaxMergedTracks = 32;
constexpr std::uint32_t kMaxVariableLength = 0x0FFFFFFF;

// One event of a source track, pointing into the source.
struct CTrackEvent {
    enum class Kind { Channel, SysEx, Meta };
    Kind kind = Kind::Channel;
    std::uint8_t status = 0;
    std::uint8_t metaType = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Walks one track chunk; every read stays inside the chunk's bytes in the source.
class CTrackCursor {
public:
    CTrackCursor(const std::uint8_t* begin, const std::uint8_t* end) : m_position(begin), m_end(end) {}

    // Moves to the next event that is not passed over. False for a malformed
    // track; at its end (end-of-track event or chunk end) IsDone turns true.
    bool Advance();
    bool IsDone() const { return m_done; }
    std::uint64_t GetTime() const { return m_time; }
    const CTrackEvent& GetEvent() const { return m_event; }

private:
    bool ReadVariableLength(std::uint32_t& value);
    bool Take(std::size_t count, const std::uint8_t*& bytes);

    const std::uint8_t* m_position;
    const std::uint8_t* m_end;
    std::uint64_t m_time = 0;
    std::uint8_t m_runningStatus = 0;
    bool m_done = false;
    CTrackEvent m_event;
};

bool CTrackCursor::ReadVariableLength(std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_position == m_end)
            return false;
        const std::uint8_t byte = *m_position++;
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

bool CTrackCursor::Take(std::size_t count, const std::uint8_t*& bytes)
{
    if (count > static_cast<std::size_t>(m_end - m_position))
        return false;
    bytes = m_position;
    m_position += count;
    return true;
}

bool CTrackCursor::Advance()
{
    for (;;) {
        if (m_position == m_end) {
            // A track may end at its chunk's end without an end-of-track event.
            m_done = true;
            return true;
        }
        std::uint32_t delta = 0;
        if (!ReadVariableLength(delta) || m_position == m_end)
            return false;
        m_time += delta;
        std::uint8_t status = *m_position++;
        std::uint32_t length = 0;
        if (status == 0xFF) {
            if (m_position == m_end)
                return false;
            m_event.kind = CTrackEvent::Kind::Meta;
            m_event.status = status;
            m_event.metaType = *m_position++;
            if (!ReadVariableLength(length) || !Take(length, m_event.data))
                return false;
            m_event.size = length;
            if (m_event.metaType == kMetaEndOfTrack)
                m_done = true;
            return true;
        }
        if (status == 0xF0 || status == 0xF7) {
            m_event.kind = CTrackEvent::Kind::SysEx;
            m_event.status = status;
            if (!ReadVariableLength(length) || !Take(length, m_event.data))
                return false;
            m_event.size = length;
            return true;
        }
        if (status < 0x80) {
            // As the reader of imports does: under a running status the byte is
            // the first data byte; without one it starts the next delta.
            --m_position;
            if (m_runningStatus == 0)
                continue;
            status = m_runningStatus;
        }
        // System common and real-time bytes are passed over, as the reader does.
        if (status >= 0xF0)
            continue;
        const auto count = static_cast<std::size_t>(ML::CShortMessage::GetWireSize(status) - 1);
        if (!Take(count, m_event.data))
            return false;
        for (std::size_t i = 0; i < count; ++i)
            if (m_event.data[i] >= 0x80)
                return false;
        m_runningStatus = status;
        m_event.kind = CTrackEvent::Kind::Channel;
        m_event.status = status;
        m_event.size = count;
        return true;
    }
}

// Bytes into the caller's buffer; nothing is written past its capacity.
class CBoundedWriter {
public:
    explicit CBoundedWriter(std::span<std::uint8_t> target)
        : m_target(target),
          m_capacity(std::min<std::size_t>(target.size(), std::numeric_limits<std::int32_t>::max()))
    {
    }

    bool Put(std::uint8_t byte)
    {
        if (m_size == m_capacity)
            return false;
        m_target[m_size++] = byte;
        return true;
    }
    bool Put(const std::uint8_t* bytes, std::size_t count)
    {
        if (count > m_capacity - m_size)
            return false;
        std::copy_n(bytes, count, m_target.data() + m_size);
        m_size += count;
        return true;
    }
    bool PutBigEndian(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            if (!Put(static_cast<std::uint8_t>(value >> (8 * i))))
                return false;
        return true;
    }
    bool PutVariableLength(std::uint32_t value)
    {
        std::uint8_t groups[4];
        int count = 0;
        do {
            groups[count++] = value & 0x7F;
            value >>= 7;
        } while (value != 0 && count < 4);
        while (count > 1)
            if (!Put(static_cast<std::uint8_t>(0x80 | groups[--count])))
                return false;
        return Put(groups[0]);
    }
    void PatchBigEndian(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_target[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
    }
    std::size_t GetSize() const { return m_size; }

private:
    std::span<std::uint8_t> m_target;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

std::uint32_t ReadBigEndian(const std::uint8_t* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

constexpr std::int32_t kNotTaken = -1;
constexpr std::int32_t kTooSmall = -2;

} // namespace

std::int32_t NormalizeSmf(std::span<const std::uint8_t> source, std::span<std::uint8_t> target, int newDivision,
                          int channel, bool keepSysEx, bool keepTempo)
{
    static constexpr std::uint8_t headerTag[] = {'M', 'T', 'h', 'd'};
    static constexpr std::uint8_t trackTag[] = {'M', 'T', 'r', 'k'};
    if (newDivision <= 0 || newDivision > 0x7FFF || source.size() < 14 ||
        !std::equal(headerTag, headerTag + 4, source.data()) || ReadBigEndian(source.data() + 4, 4) != 6)
        return kNotTaken;
    const std::uint32_t format = ReadBigEndian(source.data() + 8, 2);
    const std::uint32_t trackCount = ReadBigEndian(source.data() + 10, 2);
    const std::uint32_t division = ReadBigEndian(source.data() + 12, 2);
    // Time code divisions have no ticks per quarter note to scale from.
    if (format > 1 || trackCount == 0 || division == 0 || (division & 0x8000) != 0)
        return kNotTaken;

    std::vector<CTrackCursor> tracks;
    std::uint64_t position = 14;
    for (std::uint32_t t = 0; t < std::min<std::uint32_t>(trackCount, kMaxMergedTracks); ++t) {
        if (position > source.size() || source.size() - position < 8 ||
            !std::equal(trackTag, trackTag + 4, source.data() + position))
            return kNotTaken;
        const std::uint64_t length = ReadBigEndian(source.data() + position + 4, 4);
        const std::uint64_t begin = position + 8;
        const std::uint64_t end = std::min<std::uint64_t>(begin + length, source.size());
        tracks.emplace_back(source.data() + begin, source.data() + end);
        if (!tracks.back().Advance())
            return kNotTaken;
        position = begin + length;
    }

    CBoundedWriter out(target);
    const std::uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    if (!out.Put(header, sizeof header) || !out.PutBigEndian(static_cast<std::uint32_t>(newDivision), 2) ||
        !out.Put(trackTag, 4) || !out.PutBigEndian(0, 4))
        return kTooSmall;
    const std::size_t trackStart = out.GetSize();

    unsigned __int128 lastTime = 0;
    std::uint8_t lastStatus = 0;
    for (;;) {
        // The earliest next event; on a tie the earlier track's.
        CTrackCursor* next = nullptr;
        for (CTrackCursor& track : tracks)
            if (!track.IsDone() && (!next || track.GetTime() < next->GetTime()))
                next = &track;
        if (!next)
            break;
        const CTrackEvent& event = next->GetEvent();
        bool keep = false;
        switch (event.kind) {
        case CTrackEvent::Kind::Channel:
            keep = channel < 0 || (event.status & 0x0F) == channel;
            break;
        case CTrackEvent::Kind::SysEx:
            keep = keepSysEx;
            break;
        case CTrackEvent::Kind::Meta:
            keep = keepTempo && event.metaType == kMetaTempo;
            break;
        }
        if (keep) {
            const unsigned __int128 time =
                static_cast<unsigned __int128>(next->GetTime()) * static_cast<unsigned>(newDivision) / division;
            // A gap the new division stretches past the largest delta cannot be written.
            if (time - lastTime > kMaxVariableLength)
                return kNotTaken;
            bool written = out.PutVariableLength(static_cast<std::uint32_t>(time - lastTime));
            lastTime = time;
            if (event.kind == CTrackEvent::Kind::Channel) {
                if (event.status != lastStatus)
                    written = written && out.Put(event.status);
            } else {
                written = written && out.Put(event.status);
                if (event.kind == CTrackEvent::Kind::Meta)
                    written = written && out.Put(event.metaType);
                written = written && out.PutVariableLength(static_cast<std::uint32_t>(event.size));
            }
            written = written && out.Put(event.data, event.size);
            if (!written)
                return kTooSmall;
            lastStatus = event.status;
        }
        // A source track's end is not copied: one end closes the merged track.
        if (!next->Advance())
            return kNotTaken;
    }
    const std::uint8_t endOfTrack[] = {0x00, 0xFF, kMetaEndOfTrack, 0x00};
    if (!out.Put(endOfTrack, sizeof endOfTrack))
        return kTooSmall;
    out.PatchBigEndian(trackStart - 4, static_cast<std::uint32_t>(out.GetSize() - trackStart));
    return static_cast<std::int32_t>(out.GetSize());
}
