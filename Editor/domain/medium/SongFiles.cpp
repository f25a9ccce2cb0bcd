/*
 * Converts the pattern, arrangement and drum kit lists to and from the fixed binary layouts of a
 * song folder's three files. Each Read checks the header, the record sizes and the counts against
 * the bytes present before it sizes the collection, then picks fields out of whole blocks by
 * offset. Each Write puts out a fixed number of records field by field, so the order and widths
 * there must agree with the offsets in the matching Read. Bytes that have no field here are
 * stepped over on both sides.
 */
#include "Editor/domain/medium/SongFiles.h"

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/song/Pattern.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Reads a block whose size the caller has checked against the bytes present.
bool ReadBlock(std::istream& stream, std::uint64_t size, Bytes& block)
{
    // The callers reuse one block for several reads, so it takes the new size each time. A stream
    // that ends early sets its fail state, and the short block is reported as false.
    block.resize(static_cast<std::size_t>(size));
    return static_cast<bool>(stream.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(size)));
}

// count records of `size` bytes fit into the bytes left; subtracts them.
bool Take(std::uint64_t& remaining, std::uint64_t count, std::uint64_t size)
{
    // Dividing instead of multiplying keeps a huge count from overflowing. With 100 bytes left and
    // records of 28, 100 / 28 allows 3 records, which leaves 16 bytes; a count of 4 is refused and
    // nothing is subtracted.
    if (size != 0 && count > remaining / size)
        return false;
    remaining -= count * size;
    return true;
}

// Record sizes must match exactly, since the field offsets depend on them. Counts are read with
// atLeast, so a file may hold more than expected, while a negative or smaller count fails.
bool ReadCount(std::istream& stream, std::int32_t& value, std::int32_t expected, bool atLeast)
{
    return ReadLE(stream, 4, value) && (atLeast ? value >= expected : value == expected);
}

std::string NameOf(const unsigned char* bytes, std::size_t width, std::size_t used)
{
    // Takes the whole field by length, so NUL characters inside it stay in the name, then cuts it
    // to the used part: 12 bytes become 8 characters.
    std::string text(reinterpret_cast<const char*>(bytes), width);
    text.resize(used, ' ');
    return text;
}

// Writers store a fixed number of entities: missing ones are written as defaults.
template <typename List>
const typename List::value_type& ItemOr(const List& list, int i, const typename List::value_type& fallback)
{
    // The result may refer to the fallback itself, so callers pass a named local that outlives the
    // reference, not a temporary.
    return static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : fallback;
}

constexpr std::size_t NameField = 12;
constexpr std::size_t NameLength = 8;

} // namespace

// PATTERN.ZT0 --------------------------------------------------------------

bool CPatternFile::Read(std::istream& stream, CPatterns& patterns) const
{
    // A record is the name at 0, the time signature at 12, the length at 14 and the note offset at
    // 20. Bytes 13, 16 to 19 and 24 to 27 are not interpreted.
    constexpr std::uint64_t RecordSize = 28;
    constexpr std::uint64_t NoteSize = 8;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::int32_t size = 0;
    std::uint64_t remaining = 0;
    if (!ReadZtHeader(stream) || !ReadCount(stream, size, RecordSize, false) ||
        !ReadCount(stream, count, PatternCount, true) || !ReadCount(stream, size, NoteSize, false) ||
        !ReadCount(stream, capacity, NoteCapacity, true) || !GetRemainingBytes(stream, remaining))
        return false;
    const auto n = static_cast<std::uint64_t>(count);
    const auto m = static_cast<std::uint64_t>(capacity);
    // Both areas must fit before anything is allocated, so a damaged count cannot ask for more
    // memory than the file's own size justifies.
    if (!Take(remaining, n, RecordSize) || !Take(remaining, m, NoteSize))
        return false;

    patterns.clear();
    patterns.resize(static_cast<std::size_t>(n));
    Bytes block;
    if (!ReadBlock(stream, n * RecordSize, block))
        return false;
    std::vector<std::int32_t> offsets(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* record = block.data() + i * RecordSize;
        CPattern& pattern = patterns[i];
        pattern.name = NameOf(record, NameField, NameLength);
        pattern.timeSignature = static_cast<int>(LoadLE(record + 12, 1));
        pattern.length = static_cast<int>(LoadLE(record + 14, 2));
        offsets[i] = static_cast<std::int32_t>(LoadLE(record + 20, 4));
    }

    if (!ReadBlock(stream, m * NoteSize, block))
        return false;
    // Offsets count from wherever the device based them: the smallest one is
    // the first record.
    std::int64_t base = 0;
    // Needed because base starts at 0, and a first offset such as 0x8000000 is not below that.
    // Offset 0 marks a pattern without notes and must not become the base.
    bool haveBase = false;
    for (const std::int32_t offset : offsets) {
        if (offset != 0 && (!haveBase || offset < base)) {
            base = offset;
            haveBase = true;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (offsets[i] == 0)
            continue;
        CPattern& pattern = patterns[i];
        // Offsets are in bytes and a note takes 8: with a base of 0x8000000, an offset of
        // 0x8000020 gives index 4. The base is the smallest offset, so the index is never
        // negative, and the 64-bit subtraction cannot overflow. An offset past the area gives a
        // pattern without notes, and a list without an end record stops at the area's end.
        for (auto index = static_cast<std::uint64_t>((offsets[i] - base) / 8); index < m; ++index) {
            const unsigned char* record = block.data() + index * NoteSize;
            const CPattern::CNote note{LoadLE(record, 4), static_cast<std::uint16_t>(LoadLE(record + 4, 2)),
                                       record[6], record[7]};
            if (note.IsEndRecord())
                break;
            pattern.notes.push_back(note);
        }
    }
    return true;
}

bool CPatternFile::Write(std::ostream& stream, const CPatterns& patterns) const
{
    if (!WriteZtHeaderMagic(stream) || !WriteLE(stream, 4, 28) || !WriteLE(stream, 4, PatternCount) ||
        !WriteLE(stream, 4, 8) || !WriteLE(stream, 4, NoteCapacity))
        return false;

    const CPattern empty;

    // The offsets are worked out before any note is written, counting one end record for each
    // pattern that has notes. If the first pattern holds 3 notes it gets 0x8000000 and the next
    // one with notes gets 0x8000000 + 8 * 4 = 0x8000020. A pattern without notes gets 0 and takes
    // no space.
    std::uint64_t running = FirstNoteOffset;
    for (int i = 0; i < PatternCount; ++i) {
        const CPattern& pattern = ItemOr(patterns, i, empty);
        std::uint64_t offset = 0;
        if (!pattern.notes.empty()) {
            offset = running;
            running += 8 * (static_cast<std::uint64_t>(pattern.notes.size()) + 1);
        }
        if (!WriteFixedText(stream, NameField, pattern.name) ||
            !WriteLE(stream, 1, static_cast<std::uint32_t>(pattern.timeSignature)) || !SeekOverBytes(stream, 1) ||
            !WriteLE(stream, 2, static_cast<std::uint32_t>(pattern.length)) || !SeekOverBytes(stream, 4) ||
            !WriteLE(stream, 4, static_cast<std::uint32_t>(offset)) || !SeekOverBytes(stream, 4))
            return false;
    }

    // Counts end records and filler as well as notes, since all of them take a place in the area
    // of NoteCapacity records.
    int written = 0;
    const auto writeNote = [&](const CPattern::CNote& note) {
        ++written;
        return WriteLE(stream, 4, note.tick) && WriteLE(stream, 2, note.length) && WriteLE(stream, 1, note.note) &&
               WriteLE(stream, 1, note.velocity);
    };
    // Must go through the patterns in the same order as the offset loop above and skip the same
    // empty ones, or the stored offsets would point at other patterns' notes.
    for (int i = 0; i < PatternCount && written < NoteCapacity; ++i) {
        const CPattern& pattern = ItemOr(patterns, i, empty);
        if (pattern.notes.empty())
            continue;
        // Taken by value: the changed length goes into the file and leaves the caller's pattern
        // alone.
        for (CPattern::CNote note : pattern.notes) {
            if (written >= NoteCapacity)
                break;
            // A length of all ones would read back as the end of the pattern.
            if (note.length == 0xFFFF)
                note.length = 0xFFFE;
            if (!writeNote(note))
                return false;
        }
        // When the notes fill the area to its last record there is no place for an end record, and
        // Read stops at the end of the area instead.
        if (written < NoteCapacity && !writeNote(CPattern::CNote::EndRecord()))
            return false;
    }
    // Fills the rest so that the area has the size the header declares: 3 notes and their end
    // record leave 4996 records to fill.
    while (written < NoteCapacity) {
        if (!writeNote({0xFFFFFFFFu, 0, 0xFF, 0}))
            return false;
    }
    return true;
}

// ARRANGE2.ZT0 -------------------------------------------------------------

bool CArrangeFile::Read(std::istream& stream, CArranges& arranges) const
{
    constexpr std::uint64_t RecordSize = 16;
    constexpr std::uint64_t StepSize = 12;
    std::int32_t count = 0;
    std::int32_t steps = 0;
    std::int32_t size = 0;
    std::uint64_t remaining = 0;
    if (!ReadZtHeader(stream) || !ReadCount(stream, size, RecordSize, false) ||
        !ReadCount(stream, count, ArrangeCount, true) || !ReadCount(stream, size, StepSize, false) ||
        !ReadCount(stream, steps, StepCount, true) || !GetRemainingBytes(stream, remaining))
        return false;
    const auto n = static_cast<std::uint64_t>(count);
    const auto s = static_cast<std::uint64_t>(steps);
    // The steps of one arrangement are checked first, so the size handed to Take is already known
    // to be within the bytes left.
    if (!Take(remaining, n, RecordSize) || s > remaining / StepSize || !Take(remaining, n, s * StepSize))
        return false;

    arranges.clear();
    arranges.resize(static_cast<std::size_t>(n));
    Bytes block;
    if (!ReadBlock(stream, n * RecordSize, block))
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* record = block.data() + i * RecordSize;
        arranges[i].name = NameOf(record, NameField, NameLength);
        arranges[i].kitGroup = record[12];
        arranges[i].kitNumber = record[13];
    }

    // Only the steps an arrangement can hold are kept: more would spill into the
    // next arrangement's area when the file is written.
    const std::uint64_t kept = std::min<std::uint64_t>(s, StepCount);
    for (CArrange& arrange : arranges) {
        // Reads all the declared steps even when fewer are kept, so that the next arrangement
        // starts at its own first step.
        if (!ReadBlock(stream, s * StepSize, block))
            return false;
        for (std::uint64_t i = 0; i < kept; ++i) {
            const unsigned char* record = block.data() + i * StepSize;
            CArrange::CMap step;
            step.start = static_cast<std::uint16_t>(LoadLE(record, 2));
            step.tempo = static_cast<std::uint16_t>(LoadLE(record + 2, 2));
            step.bank = record[5];
            step.pattern = static_cast<std::uint16_t>(LoadLE(record + 6, 2));
            if (step.IsEndRecord())
                break;
            // A step lasts until the next one starts: starts of 0 and 4 give the first step 4
            // measures. The test uses s and not kept, because the record after the last kept step
            // is still in the block when the file declares more. Only the very last record has no
            // successor, and it gets 1.
            step.measureCount =
                i + 1 < s ? static_cast<int>(LoadLE(record + StepSize, 2)) - static_cast<int>(step.start) : 1;
            arrange.steps.push_back(step);
        }
    }
    return true;
}

bool CArrangeFile::Write(std::ostream& stream, const CArranges& arranges) const
{
    if (!WriteZtHeaderMagic(stream) || !WriteLE(stream, 4, 16) || !WriteLE(stream, 4, ArrangeCount) ||
        !WriteLE(stream, 4, 12) || !WriteLE(stream, 4, StepCount))
        return false;
    const CArrange empty;
    for (int i = 0; i < ArrangeCount; ++i) {
        const CArrange& arrange = ItemOr(arranges, i, empty);
        if (!WriteFixedText(stream, NameField, arrange.name) || !WriteLE(stream, 1, arrange.kitGroup) ||
            !WriteLE(stream, 1, arrange.kitNumber) || !SeekOverBytes(stream, 2))
            return false;
    }
    const auto writeStep = [&](std::uint32_t start, std::uint32_t tempo, std::uint32_t bank, std::uint32_t pattern) {
        return WriteLE(stream, 2, start) && WriteLE(stream, 2, tempo) && SeekOverBytes(stream, 1) &&
               WriteLE(stream, 1, bank) && WriteLE(stream, 2, pattern) && SeekOverBytes(stream, 4);
    };
    for (int i = 0; i < ArrangeCount; ++i) {
        const CArrange& arrange = ItemOr(arranges, i, empty);
        // Steps beyond StepCount are not written, as the header declares exactly that many for
        // each arrangement.
        const std::size_t used = std::min<std::size_t>(arrange.steps.size(), StepCount);
        for (std::size_t j = 0; j < used; ++j) {
            const CArrange::CMap& step = arrange.steps[j];
            if (!writeStep(step.start, step.tempo, step.bank, step.pattern))
                return false;
        }
        // Unused places are filled with all ones, so each arrangement takes 50 * 12 = 600 bytes
        // and the next one begins where Read looks for it.
        for (std::size_t j = used; j < StepCount; ++j) {
            if (!writeStep(0xFFFF, 0xFFFF, 0xFF, 0xFFFF))
                return false;
        }
    }
    return true;
}

// DRUMKIT.ZT0 --------------------------------------------------------------

bool CDrumKitFile::Read(std::istream& stream, CDrumKits& kits) const
{
    constexpr std::uint64_t RecordSize = 16;
    constexpr std::uint64_t NoteSize = 8;
    std::int32_t count = 0;
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::uint64_t remaining = 0;
    // The range test also guarantees that high is not below low, so the record count derived from
    // it is positive.
    if (!ReadZtHeader(stream) || !ReadLE(stream, 1, count) || count < DrumKitCount || !SkipBytes(stream, 1) ||
        !ReadLE(stream, 1, low) || !ReadLE(stream, 1, high) || high - low + 1 < CDrumKit::NoteCount ||
        !GetRemainingBytes(stream, remaining))
        return false;
    const auto k = static_cast<std::uint64_t>(count);
    // The file holds every declared note; only 24..88 are kept, but each kit
    // takes H - L + 1 records, or later kits would come from wrong offsets.
    const auto declared = static_cast<std::uint64_t>(high - low + 1);
    if (!Take(remaining, k, RecordSize) || !Take(remaining, k, declared * NoteSize))
        return false;

    kits.clear();
    kits.resize(static_cast<std::size_t>(k));
    Bytes block;
    if (!ReadBlock(stream, k * RecordSize, block))
        return false;
    for (std::size_t i = 0; i < k; ++i)
        kits[i].name = NameOf(block.data() + i * RecordSize, NameField, NameLength);

    for (CDrumKit& kit : kits) {
        if (!ReadBlock(stream, declared * NoteSize, block))
            return false;
        // Each kit starts with a full set of default notes, so a note the file's range does not
        // cover still has its number, name and kit.
        kit.notes.assign(CDrumKit::NoteCount, CDrumKit::CNote());
        for (int i = 0; i < CDrumKit::NoteCount; ++i) {
            CDrumKit::CNote& note = kit.notes[static_cast<std::size_t>(i)];
            // The kits got their final number above, so this address stays valid while the
            // remaining kits are read.
            note.kit = &kit;
            note.note = LowestNote + i;
            note.name = FormatNumbered("songVoice.", note.note);
        }
        for (int n = low; n <= high; ++n) {
            if (n < LowestNote || n > HighestNote)
                continue;
            // Records count from low, kept notes from LowestNote. With a range of 0 to 127, note
            // 24 comes from byte 24 * 8 = 192 of the kit's block and goes into entry 0.
            const unsigned char* record = block.data() + static_cast<std::size_t>(n - low) * NoteSize;
            CDrumKit::CNote& note = kit.notes[static_cast<std::size_t>(n - LowestNote)];
            note.toneGroup = record[0];
            note.tone = record[1];
            // The file stores an attenuation and the note holds a level; Write converts back with
            // KitLevelAttenuation.
            note.level = KitLevelOfAttenuation(record[2]);
            note.pan = record[3];
            // The stored flag is inverted: 0 means choke, and every other value means none. Write
            // uses 0x00 and 0xFF.
            note.choke = record[4] == 0;
        }
    }
    return true;
}

bool CDrumKitFile::Write(std::ostream& stream, const CDrumKits& kits) const
{
    // The header declares the range 24 to 88, whatever range the kits were read from, and the
    // loops below must write exactly that many records for each kit.
    if (!WriteZtHeaderMagic(stream) || !WriteLE(stream, 1, DrumKitCount) || !SeekOverBytes(stream, 1) ||
        !WriteLE(stream, 1, LowestNote) || !WriteLE(stream, 1, HighestNote))
        return false;
    const CDrumKit empty;
    for (int i = 0; i < DrumKitCount; ++i) {
        if (!WriteFixedText(stream, NameField, ItemOr(kits, i, empty).name) || !SeekOverBytes(stream, 4))
            return false;
    }
    const CDrumKit::CNote blank;
    for (int i = 0; i < DrumKitCount; ++i) {
        const CDrumKit& kit = ItemOr(kits, i, empty);
        for (std::size_t j = 0; j < static_cast<std::size_t>(CDrumKit::NoteCount); ++j) {
            // A kit that holds fewer records (a new song's kits hold none) is
            // written with silent records, never from past its list.
            const CDrumKit::CNote& note = j < kit.notes.size() ? kit.notes[j] : blank;
            const int attenuation = KitLevelAttenuation(note.level);
            if (!WriteLE(stream, 1, note.toneGroup) || !WriteLE(stream, 1, note.tone) ||
                !WriteLE(stream, 1, static_cast<std::uint32_t>(attenuation)) || !WriteLE(stream, 1, note.pan) ||
                !WriteLE(stream, 1, note.choke ? 0x00 : 0xFF) || !SeekOverBytes(stream, 3))
                return false;
        }
    }
    return true;
}

// These functions spare callers the file classes. Each call makes its own object, so nothing
// carries over from one file to the next.
bool ReadPatternFile(std::istream& stream, CPatterns& patterns) { return CPatternFile().Read(stream, patterns); }
bool WritePatternFile(std::ostream& stream, const CPatterns& patterns) { return CPatternFile().Write(stream, patterns); }
bool ReadArrangeFile(std::istream& stream, CArranges& arranges) { return CArrangeFile().Read(stream, arranges); }
bool WriteArrangeFile(std::ostream& stream, const CArranges& arranges)
{
    return CArrangeFile().Write(stream, arranges);
}
bool ReadDrumKitFile(std::istream& stream, CDrumKits& kits) { return CDrumKitFile().Read(stream, kits); }
bool WriteDrumKitFile(std::ostream& stream, const CDrumKits& kits) { return CDrumKitFile().Write(stream, kits); }
