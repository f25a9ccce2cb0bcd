/*
 * Turns a pattern or an arrangement into a WAV file of 16-bit samples. The Make functions take
 * snapshots of the item and the kit, refuse a kit in which a needed sound cannot be read, and
 * return a started render. WriteRenderAsWav pulls samples from that render in chunks and writes
 * the header last, when the length is known. WriteRenderToWavFile runs it on an atomic file and
 * commits only after everything was written. A failed write leaves the reason empty, and the
 * file's caller then fills it in from the saved errno.
 */
#include "Editor/domain/WavExport.h"

#include "Editor/domain/PreviewSnapshots.h"
#include "Editor/domain/Tone.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "platform/FileSystem.h"
#include "sound/formats/SampleAttribute.h"
#include "sound/waves/FileSampleBufferFactory.h"

#include <boost/make_shared.hpp>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

namespace {

// The user's language for a reason shown in the editor; the command line
// stays in English, its framework having no language set.
std::string Localized(const char* english, const char* japanese)
{
    return PimGetLocalizedStrings().GetLanguage() == GT::CLanguageStringTable::kJapanese ? japanese : english;
}

// The first tone one of the notes plays that names a sound which cannot be
// read: its file name (or sound name); empty when every one can be read.
std::string FindUnreadableTone(const CDrumKitSnapshot& kit, const std::set<int>& notes)
{
    // The set is sorted, so the lowest such note number is the one reported.
    for (const int number : notes) {
        const auto* record = static_cast<const CPreviewKitNote*>(kit.FindNote(number));
        // A note without a record has nothing to read, and one with a wave was read already.
        if (!record || record->wave)
            continue;
        // A tone with an empty waveName names no sound, so it does not stop the export.
        const CTone* tone = kit.GetKit().GetTone(record->record);
        if (tone && !tone->waveName.empty())
            return tone->FileName.empty() ? tone->waveName : tone->FileName;
    }
    return {};
}

// Adds to the set, so an arrangement can gather the notes of all its steps, each number once.
void AddNotes(const IPreviewPattern& pattern, std::set<int>& notes)
{
    for (const CPreviewNote& note : pattern.GetNotes())
        notes.insert(note.note);
}

std::shared_ptr<const CDrumKitSnapshot> CheckedKit(const CDrumKit& kit, const std::set<int>& notes, std::string& why)
{
    // Only the notes passed in are checked: an unreadable tone that the item never plays does not
    // prevent its export.
    auto snapshot = MakeDrumKitSnapshot(kit);
    const std::string unreadable = FindUnreadableTone(*snapshot, notes);
    if (unreadable.empty())
        return snapshot;
    why = Localized("The tone \"", "トーン \"") + unreadable +
          Localized("\" cannot be read.", "\" を読み込めません。");
    return nullptr;
}

SL::CSampleAttribute RenderAttribute()
{
    // Must agree with the two bytes a sample and the channel count that WriteRenderAsWav uses.
    return SL::CSampleAttribute(SL::CBitDepth::INTEGER16, CPreviewRender::kSampleRate, CPreviewRender::kChannels, 0, 1);
}

// Keeps what is written to the first bytes of a stream and lets writes and
// seeks go anywhere beyond: the header writer steps over the samples, which
// are in the file already.
class CHeaderBuffer final : public std::streambuf {
public:
    // Full size from the start and never grown; Put only overwrites bytes inside it.
    std::string bytes = std::string(kWavHeaderSize, '\0');

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            Put(traits_type::to_char_type(c));
        // Returns something other than eof even for an eof argument, since eof would tell the
        // stream that the write failed.
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i)
            Put(s[i]);
        return n;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        // Seeks work from the start or the current position. Seeking from the end fails, as the
        // buffer does not know where the file ends, and so does a target before byte 0.
        const off_type base = dir == std::ios_base::beg ? 0 : m_position;
        if (dir == std::ios_base::end || base + off < 0)
            return pos_type(off_type(-1));
        m_position = base + off;
        return pos_type(m_position);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    void Put(char c)
    {
        // Bytes beyond the header are dropped, but the position still advances, so later relative
        // seeks stay right.
        if (m_position >= 0 && m_position < static_cast<off_type>(bytes.size()))
            bytes[static_cast<std::size_t>(m_position)] = c;
        ++m_position;
    }
    off_type m_position = 0;
};

// The header for `dataBytes` bytes of samples.
bool MakeHeader(std::uint32_t dataBytes, std::string& header)
{
    // Declared before the stream that points to it, so it is destroyed after it. It has no put
    // area: each character reaches Put directly, and the bytes can be read without a flush.
    CHeaderBuffer buffer;
    auto stream = boost::make_shared<std::ostream>(&buffer);
    // An offset from the start of the file, not a sample size. It fits 32 signed bits because
    // WriteRenderAsWav checks the length before it renders.
    const auto end = static_cast<std::int32_t>(kWavHeaderSize + dataBytes);
    if (!SL::CFileSampleBufferFactory::WriteRiffWaveHeader(RenderAttribute(), stream,
                                                            static_cast<std::int32_t>(kWavHeaderSize), end))
        return false;
    header = buffer.bytes;
    return true;
}

std::string WriteFailure(int error)
{
    std::string why = Localized("The file could not be written", "ファイルを書き込めませんでした");
    // With error 0 there is no system reason to add, and the plain sentence stands alone.
    if (error != 0)
        why += std::string(": ") + std::strerror(error);
    return why + Localized(".", "。");
}

// Passes writes on to the atomic file and remembers errno from a failed one, so the reason
// survives until WriteRenderToWavFile builds its message. The file is borrowed and must outlive
// this object.
class CAtomicWavOutput final : public IWavOutput {
public:
    explicit CAtomicWavOutput(Platform::CAtomicFile& file) : m_file(file) {}
    bool Write(const void* bytes, std::size_t count) override
    {
        // Cleared first so that a failure which sets no errno does not report an older, unrelated
        // one.
        errno = 0;
        if (m_file.Write(bytes, count))
            return true;
        error = errno;
        return false;
    }
    bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t count) override
    {
        errno = 0;
        if (m_file.WriteAt(offset, bytes, count))
            return true;
        error = errno;
        return false;
    }
    int error = 0;

private:
    Platform::CAtomicFile& m_file;
};

}  // namespace

std::string WavDefaultFileName(const std::string& itemName)
{
    // Cuts trailing spaces and NULs: "Funk  " becomes "Funk.wav". If nothing else is in the name,
    // the search gives npos, npos + 1 wraps to 0 and the stem is empty. The explicit length 2 is
    // needed because the NUL would otherwise end the literal.
    std::string stem = itemName.substr(0, itemName.find_last_not_of(std::string_view(" \0", 2)) + 1);
    // "A/B" becomes "A_B". The cast matters where char is signed: bytes from 0x80 up, as in UTF-8
    // names, would be negative there and be replaced too.
    for (char& c : stem)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return (stem.empty() ? std::string("untitled") : stem) + ".wav";
}

std::string WavExportProgressText()
{
    return Localized("Exporting to a WAV file...", "WAV ファイルに書き出しています...");
}

std::unique_ptr<CPreviewRender> MakePatternRender(const CPattern& pattern, const CDrumKit& kit, std::int32_t tempo,
                                                  double masterLevel, std::string& why)
{
    auto snapshot = MakePatternSnapshot(pattern);
    std::set<int> notes;
    // Collected before the snapshot is moved into the render below.
    AddNotes(*snapshot, notes);
    auto kitSnapshot = CheckedKit(kit, notes, why);
    if (!kitSnapshot)
        return nullptr;
    auto render = std::make_unique<CPreviewRender>(std::move(kitSnapshot), masterLevel);
    render->StartPattern(std::move(snapshot), tempo);
    return render;
}

std::unique_ptr<CPreviewRender> MakeArrangeRender(const CArrange& arrange, const CPatterns* presets,
                                                  const CPatterns* song, const CDrumKit& kit, double masterLevel,
                                                  std::string& why)
{
    auto snapshot = MakeArrangeSnapshot(arrange, presets, song);
    std::set<int> notes;
    // A step may have no pattern; it then adds no notes.
    for (std::size_t i = 0; i < snapshot->GetStepCount(); ++i)
        if (const IPreviewPattern* pattern = snapshot->GetStepPattern(i))
            AddNotes(*pattern, notes);
    auto kitSnapshot = CheckedKit(kit, notes, why);
    if (!kitSnapshot)
        return nullptr;
    auto render = std::make_unique<CPreviewRender>(std::move(kitSnapshot), masterLevel);
    render->StartArrange(std::move(snapshot));
    return render;
}

bool WriteRenderAsWav(CPreviewRender& render, IWavOutput& output, const CRenderProgress& progress, std::string& why,
                      bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    constexpr std::int64_t kFrameBytes = 2 * CPreviewRender::kChannels;
    // The header's sizes are 32-bit, and our reader keeps every offset in a
    // signed one: the longest render must fit there.
    const std::int64_t largest = (std::numeric_limits<std::int32_t>::max() - std::int64_t{kWavHeaderSize}) / kFrameBytes;
    // Checks the worst case, the item plus the longest tail, before a byte is written, since the
    // true length is known only when the render ends.
    if (render.GetItemFrames() + CPreviewRender::kLongestTail > largest) {
        why = Localized("The item is too long for a WAV file.", "WAV ファイルにするには長すぎます。");
        return false;
    }
    // Holds the header's place so that the samples land at their final offset; WriteAt replaces it
    // at the end.
    const std::array<char, kWavHeaderSize> placeholder{};
    if (!output.Write(placeholder.data(), placeholder.size()))
        return false;
    // A tenth of a second at a time: the progress moves often enough, and a
    // stop is heard at once.
    constexpr std::size_t kChunkFrames = CPreviewRender::kSampleRate / 10;
    std::vector<std::int16_t> samples(kChunkFrames * CPreviewRender::kChannels);
    std::vector<unsigned char> bytes(samples.size() * 2);
    // Counts the frames actually rendered; the header is sized from this and not from the expected
    // number.
    std::int64_t frames = 0;
    const std::int64_t expected = render.GetItemFrames();
    while (true) {
        // Asked before each chunk, the first included, so a cancel can come before any sample is
        // rendered. An empty progress function is skipped.
        if (progress && !progress(render.GetFramesMade(), expected)) {
            if (cancelled)
                *cancelled = true;
            why = Localized("The export was cancelled.", "書き出しを中止しました。");
            return false;
        }
        // May be less than a full chunk; only 0 ends the loop.
        const std::size_t count = render.Render(samples.data(), kChunkFrames);
        if (count == 0)
            break;
        // Little-endian whatever the processor.
        for (std::size_t i = 0; i < count * CPreviewRender::kChannels; ++i) {
            // The unsigned value makes the shift well defined for negative samples: -2 becomes
            // 0xFFFE and is written as FE FF.
            const auto value = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<unsigned char>(value & 0xFF);
            bytes[2 * i + 1] = static_cast<unsigned char>(value >> 8);
        }
        // Writes only the frames just rendered; after a short chunk the rest of the buffer still
        // holds older samples.
        if (!output.Write(bytes.data(), count * kFrameBytes))
            return false;
        frames += static_cast<std::int64_t>(count);
    }
    std::string header;
    if (!MakeHeader(static_cast<std::uint32_t>(frames * kFrameBytes), header) ||
        !output.WriteAt(0, header.data(), header.size()))
        return false;
    // The final count is reported, but the answer is ignored: the output is complete and can no
    // longer be cancelled.
    if (progress)
        progress(render.GetFramesMade(), expected);
    return true;
}

bool WriteRenderToWavFile(CPreviewRender& render, const std::string& path, const CRenderProgress& progress,
                          std::string& why, bool* cancelled)
{
    Platform::CAtomicFile file(path);
    errno = 0;
    if (!file.Open(0666)) {
        why = WriteFailure(errno);
        return false;
    }
    CAtomicWavOutput output(file);
    // Emptied so that, after a failure, an empty reason can only mean that the output or the
    // header failed. A cancel or an item that is too long brings its own text, which must not be
    // overwritten.
    why.clear();
    if (!WriteRenderAsWav(render, output, progress, why, cancelled)) {
        if (why.empty())
            why = WriteFailure(output.error);
        return false;
    }
    errno = 0;
    // Reached only when samples and header are all written; a failure here still fails the export.
    if (!file.Commit()) {
        why = WriteFailure(errno);
        return false;
    }
    return true;
}
