// Sound while editing: a preview plays through the real player, PortAudio
// and ALSA (routed to a file, so what was played can be read back), while
// another thread hits pads or moves the volume the way the editor does. Each
// row is a stretch of sound (a minute unless ZTE_EDITING_SECONDS says
// otherwise) and reports
//   silent_blocks  synthesizer blocks rendered silent because a modifier
//                  scope held the voices (the synthesizer's own count);
//   zero_runs      runs of 16 or more frames of exact zeros inside sounding
//                  material (loud just before and just after), read from the
//                  file ALSA wrote;
//   rendered_zero_runs  the same runs in what the player rendered into the
//                  stream's buffers (a run ALSA wrote but the player did not
//                  render comes from the audio library's own recovery);
//   longest_block_us  the longest time the audio thread spent making one
//                  block, preview hook and render (a block of the player's is
//                  its budget);
// the first two must be 0; beside them what was done and heard. The rows
// without editing are the baseline: they show that the material itself has
// no such runs. The burst row makes 1,000 changes in one scope every second,
// pad hits among them, as a tool rewriting a kit would.
//
// ALSA's null device takes samples as fast as they come, so the stream is
// held to the pace of a real device: a device listener, called for every
// buffer after it was filled, waits until that buffer's time has come.
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "audio/PaAudioDeviceFacade.h"
#include "audio/Player.h"
#include "audio/Preview.h"
#include "audio/Previewers.h"
#include "audio/tests/AlsaFileSink.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
// A zero run counts from a block's length on, between frames this loud.
constexpr std::int32_t kRunFrames = 16;
constexpr std::int32_t kNeighbourFrames = 32;
constexpr int kLoud = 64;

double RowSeconds()
{
    const char* text = std::getenv("ZTE_EDITING_SECONDS");
    const double seconds = text ? std::atof(text) : 60.0;
    return seconds > 0.0 ? seconds : 60.0;
}

// Holds the stream to real time: each buffer waits until its frames are due.
// While armed it also keeps what the player put into the buffers, so that
// what ALSA wrote can be told apart from what the stream rendered.
class CRealTimePace final : public SL::IAudioDeviceEventListener {
public:
    void OnDeviceEvent(const SL::CAudioDeviceEvent& event) override
    {
        if (!event.isOutput || !event.buffer)
            return;
        const unsigned char* begin = event.buffer->GetDataBegin();
        const auto bytes = event.buffer->GetDataEnd() - begin;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::size_t values = std::min<std::size_t>(static_cast<std::size_t>(bytes) / 2,
                                                             m_rendered.capacity() - m_rendered.size());
            const std::size_t at = m_rendered.size();
            m_rendered.resize(at + values);
            std::memcpy(m_rendered.data() + at, begin, values * 2);
        }
        if (m_frames == 0)
            m_start = Clock::now();
        m_frames += bytes / 4;
        std::this_thread::sleep_until(m_start + std::chrono::microseconds(m_frames * 1000000 / kRate));
    }

    // Keeps up to `seconds` of what is rendered from now on.
    void Arm(double seconds)
    {
        std::vector<std::int16_t> fresh;
        fresh.reserve(static_cast<std::size_t>(seconds * kRate * 2));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rendered.swap(fresh);
    }
    std::vector<std::int16_t> Disarm()
    {
        std::vector<std::int16_t> kept;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rendered.swap(kept);
        return kept;
    }

private:
    Clock::time_point m_start;
    std::int64_t m_frames = 0;
    std::mutex m_mutex;
    std::vector<std::int16_t> m_rendered;
};

struct CHeard {
    std::int64_t zeroRuns = 0;
    std::int64_t longestZeroRun = 0;
    double soundingShare = 0.0;
    double seconds = 0.0;
};

// Frames of 16-bit stereo: runs of exact zeros with loud frames on both sides.
CHeard Analyse(const std::vector<std::int16_t>& samples)
{
    CHeard heard;
    const std::int64_t frames = static_cast<std::int64_t>(samples.size() / 2);
    heard.seconds = static_cast<double>(frames) / kRate;
    const auto peak = [&](std::int64_t from, std::int64_t to) {
        int most = 0;
        for (std::int64_t f = std::max<std::int64_t>(from, 0); f < std::min(to, frames); ++f)
            most = std::max({most, std::abs(int{samples[2 * f]}), std::abs(int{samples[2 * f + 1]})});
        return most;
    };
    std::int64_t sounding = 0;
    for (std::int64_t f = 0; f < frames;) {
        if (samples[2 * f] != 0 || samples[2 * f + 1] != 0) {
            ++sounding;
            ++f;
            continue;
        }
        std::int64_t end = f;
        while (end < frames && samples[2 * end] == 0 && samples[2 * end + 1] == 0)
            ++end;
        if (end - f >= kRunFrames && end < frames && peak(f - kNeighbourFrames, f) >= kLoud &&
            peak(end, end + kNeighbourFrames) >= kLoud) {
            ++heard.zeroRuns;
            heard.longestZeroRun = std::max(heard.longestZeroRun, end - f);
            if (std::getenv("ZTE_EDITING_SHOW_RUNS")) {
                std::fprintf(stderr, "zero run of %lld frames at frame %lld; left channel around it:",
                             static_cast<long long>(end - f), static_cast<long long>(f));
                for (std::int64_t k = std::max<std::int64_t>(f - kNeighbourFrames, 0);
                     k < std::min(end + kNeighbourFrames, frames); ++k)
                    std::fprintf(stderr, "%s%d", k == f || k == end ? " | " : " ", samples[2 * k]);
                std::fprintf(stderr, "\n");
            }
        }
        f = end;
    }
    heard.soundingShare = frames ? static_cast<double>(sounding) / static_cast<double>(frames) : 0.0;
    return heard;
}

std::vector<std::int16_t> ReadFrom(const AudioTest::CAlsaFileSink& sink, std::uintmax_t from)
{
    std::ifstream in(sink.sink, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from - from % 4));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 4 * 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// 16th notes on eight drums, one measure of 4/4.
CPattern Sixteenths(const std::vector<int>& drums)
{
    CPattern pattern;
    pattern.length = 1;
    for (std::uint32_t tick = 0; tick < CPattern::TicksPerWhole; tick += 24)
        for (std::size_t d = 0; d < 8; ++d)
            pattern.notes.push_back({tick, 12, static_cast<std::uint8_t>(drums[d % drums.size()]),
                                     static_cast<std::uint8_t>(70 + (tick / 24 + d) % 4 * 19)});
    return pattern;
}

// The most notes a pattern holds, on a 16th grid over 32 measures.
CPattern FullPattern(const std::vector<int>& drums)
{
    CPattern pattern;
    pattern.length = 32;
    for (std::uint32_t tick = 0; pattern.notes.size() < CPattern::MaxNotes; tick += 24)
        for (std::size_t d = 0; d < 10 && pattern.notes.size() < CPattern::MaxNotes; ++d)
            pattern.notes.push_back({tick, 12, static_cast<std::uint8_t>(drums[(tick / 24 + d) % drums.size()]),
                                     static_cast<std::uint8_t>(60 + d * 6)});
    return pattern;
}

// The program's audio side with the built-in kit, playing into the file.
class CEditingSession {
public:
    CEditingSession()
    {
        const std::string waves = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/zt315wavE.dat";
        if (!model.LoadSynthesisWaves(waves)) {
            std::fprintf(stderr, "cannot read %s\n", waves.c_str());
            std::exit(1);
        }
        CAudioAccess::GetInstance().Install(&player, &player.GetGenerator(), &preview, &patterns, &arranges);
        kit = model.GetPreset().drumKits.at(0);
        preview.SetDrumKit(MakeDrumKitSnapshot(kit));
        for (const CDrumKit::CNote& note : kit.notes) {
            const CTone* tone = kit.GetTone(note);
            if (tone && !tone->waveName.empty())
                pads.push_back(note);
        }
        for (const CDrumKit::CNote& note : pads)
            drums.push_back(note.note);
        int code = -1;
        if (!player.PlayGenerator(&code)) {
            std::fprintf(stderr, "the player cannot play (code %d)\n", code);
            std::exit(1);
        }
        player.GetOutputDevice()->AddListener(pace);
    }
    ~CEditingSession()
    {
        patterns.Stop();
        arranges.Stop();
        player.Stop();
        CAudioAccess::GetInstance().Reset();
    }

    // Before PortAudio starts, HOME is the sink's, for as long as the session lives; the
    // scope puts it back as it found it.
    Platform::CEnvironmentVariablesScope environment;
    AudioTest::CAlsaFileSink sink{"editing-sound-bench", environment};
    std::shared_ptr<SL::CPaAudioDeviceFacade> facade = std::make_shared<SL::CPaAudioDeviceFacade>();
    CPlayerWin player{facade};
    CPreview preview{&player};
    CPatternPreviewer patterns{preview};
    CArrangePreviewer arranges{preview};
    CModel model;
    CDrumKit kit;
    std::vector<CDrumKit::CNote> pads;
    std::vector<int> drums;
    boost::shared_ptr<CRealTimePace> pace = boost::make_shared<CRealTimePace>();
};

CEditingSession& Session()
{
    static CEditingSession session;
    return session;
}

enum class EMaterial { kSixteenths, kFullPattern, kArrangement };
enum class EEditing { kNone, kPads, kVolume, kBursts };

void StartMaterial(CEditingSession& s, EMaterial material)
{
    switch (material) {
    case EMaterial::kSixteenths:
        s.patterns.SetPattern(MakePatternSnapshot(Sixteenths(s.drums)));
        s.patterns.Start(1200);
        break;
    case EMaterial::kFullPattern:
        s.patterns.SetPattern(MakePatternSnapshot(FullPattern(s.drums)));
        s.patterns.Start(1200);
        break;
    case EMaterial::kArrangement: {
        // The built-in arrangement with the most steps.
        const CArranges& all = s.model.GetPreset().arranges;
        const auto most = std::max_element(all.begin(), all.end(), [](const CArrange& a, const CArrange& b) {
            return a.steps.size() < b.steps.size();
        });
        s.arranges.SetArrange(MakeArrangeSnapshot(*most, &s.model.GetPreset().patterns, nullptr));
        s.arranges.Start(1200);
        break;
    }
    }
}

void BM_EditingWhilePreviewing(benchmark::State& state)
{
    const auto material = static_cast<EMaterial>(state.range(0));
    const auto editing = static_cast<EEditing>(state.range(1));
    CEditingSession& s = Session();
    std::int64_t padHits = 0;
    std::int64_t volumeMoves = 0;
    std::int64_t bursts = 0;
    std::int64_t silentBlocks = 0;
    std::int64_t longestBlock = 0;
    CHeard heard;
    CHeard rendered;
    for (auto _ : state) {
        CSynthesizeGenerator& generator = s.player.GetGenerator();
        // The row starts in the silence the last one left, so the cut at its
        // end and this start are not taken for a gap.
        const std::uintmax_t from = s.sink.SinkSize();
        s.pace->Arm(RowSeconds() + 10.0);
        StartMaterial(s, material);
        const std::int64_t deferredBefore = generator.GetDeferredBlockCount();
        generator.SetTimingBlocks(true);
        generator.ResetLongestBlockTime();
        std::atomic<bool> done{false};
        std::thread editor([&] {
            std::mt19937 random(43);
            std::size_t pad = 0;
            double volume = 1.0;
            while (!done.load()) {
                if (editing == EEditing::kPads) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 51));
                    LoadKitNoteVoice(&generator, s.pads[pad++ % s.pads.size()], 1);
                    ++padHits;
                } else if (editing == EEditing::kVolume) {
                    // A knob dragged back and forth.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 31));
                    volume = volume > 0.35 ? volume - 0.05 : 1.0;
                    CSynthesizeGenerator::CModifier scope(generator);
                    scope.SetMasterLevel(volume);
                    ++volumeMoves;
                } else if (editing == EEditing::kBursts) {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    // 1,000 changes: pad hits (scopes of their own inside this
                    // one), removals of voices that do not sound, and a level
                    // that ends where it was.
                    CSynthesizeGenerator::CModifier scope(generator);
                    for (int change = 0; change < 1000; ++change) {
                        if (change % 100 == 0) {
                            LoadKitNoteVoice(&generator, s.pads[pad++ % s.pads.size()], 1);
                            ++padHits;
                        }
                        else if (change % 2 == 0)
                            scope.SetMasterLevel(0.6 + 0.4 * change / 998.0);
                        else
                            scope.RemoveVoice("burst");
                    }
                    ++bursts;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
        std::this_thread::sleep_for(std::chrono::duration<double>(RowSeconds()));
        done = true;
        editor.join();
        silentBlocks = generator.GetDeferredBlockCount() - deferredBefore;
        longestBlock = std::chrono::duration_cast<std::chrono::microseconds>(generator.GetLongestBlockTime()).count();
        heard = Analyse(ReadFrom(s.sink, from));
        rendered = Analyse(s.pace->Disarm());
        s.patterns.Stop();
        s.arranges.Stop();
        {
            CSynthesizeGenerator::CModifier scope(generator);
            scope.ClearVoices();
            scope.SetMasterLevel(1.0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    state.counters["silent_blocks"] = static_cast<double>(silentBlocks);
    state.counters["zero_runs"] = static_cast<double>(heard.zeroRuns);
    state.counters["longest_zero_run"] = static_cast<double>(heard.longestZeroRun);
    state.counters["rendered_zero_runs"] = static_cast<double>(rendered.zeroRuns);
    state.counters["pad_hits"] = static_cast<double>(padHits);
    state.counters["volume_moves"] = static_cast<double>(volumeMoves);
    state.counters["bursts"] = static_cast<double>(bursts);
    state.counters["longest_block_us"] = static_cast<double>(longestBlock);
    state.counters["sound_s"] = heard.seconds;
    state.counters["sounding_pct"] = 100.0 * heard.soundingShare;
}

const char* const kMaterialNames[] = {"sixteenths_8_drums", "pattern_4999_notes", "arrangement"};
const char* const kEditingNames[] = {"baseline", "pads", "volume", "bursts_1000"};

[[maybe_unused]] const bool kRegistered = [] {
    for (int m = 0; m < 3; ++m)
        for (int e = 0; e < 4; ++e) {
            // The bursts run over the densest material only.
            if (e == static_cast<int>(EEditing::kBursts) && m != static_cast<int>(EMaterial::kFullPattern))
                continue;
            benchmark::RegisterBenchmark(
                (std::string("EditingWhilePreviewing/") + kMaterialNames[m] + "/" + kEditingNames[e]).c_str(),
                BM_EditingWhilePreviewing)
                ->Args({m, e})
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
        }
    return true;
}();

}  // namespace
