// A controller played into the program's own JACK MIDI port while the pattern preview
// records, over a JACK server of the test's own (jackd -d dummy, paced like a sound card;
// every time below is in the server's frames):
// the program's output goes to the same server, and a client of the test both plays the
// notes and records that output.

#include "audio/LiveInput.h"
#include "audio/MidiPorts.h"
#include "audio/PaAudioDeviceFacade.h"
#include "audio/Player.h"
#include "audio/Previewers.h"
#include "audio/tests/FakePortAudio.h"
#include "audio/tests/PlayerFixture.h"
#include "audio/tests/PreviewFixture.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/Eventually.h"
#include "platform/fakes/ForkedChild.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A period of 128 frames (2.9 ms) is just over half a tick at 120 BPM.
constexpr std::uint32_t kPeriod = 128;

// jackd -d dummy under a name of its own, ended by its pid.
class CDummyJackServer {
public:
    explicit CDummyJackServer(Platform::CEnvironmentVariablesScope& environment)
        : m_name("zte-midi-" + std::to_string(::getpid()))
    {
        environment.Set("JACK_DEFAULT_SERVER", m_name);
        environment.Set("JACK_NO_START_SERVER", "1");
        const pid_t starter = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            Platform::EndWithTheStarter(starter);
            const std::string period = std::to_string(kPeriod);
            ::execlp("jackd", "jackd", "--no-realtime", "-n", m_name.c_str(), "-d", "dummy", "--rate", "44100",
                     "--period", period.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~CDummyJackServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    CDummyJackServer(const CDummyJackServer&) = delete;
    CDummyJackServer& operator=(const CDummyJackServer&) = delete;

    // Whether it answers a client (the server's start takes a moment).
    bool Up()
    {
        return Platform::Soon([&] {
            int status = 0;
            if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;  // gone: stop waiting
            }
            jack_status_t jackStatus{};
            jack_client_t* probe = jack_client_open("zte-probe", JackNoStartServer, &jackStatus);
            if (!probe)
                return false;
            jack_client_close(probe);
            return true;
        }) && m_pid > 0;
    }

private:
    std::string m_name;
    pid_t m_pid = -1;
};

// Plays a list of note-ons at frames of the server's clock, and records one audio input.
class CControllerClient {
public:
    struct SNote {
        std::uint32_t offset;  // frames after the start
        std::uint8_t note;
        std::uint8_t velocity;
    };

    CControllerClient(std::vector<SNote> notes, std::size_t recordFrames)
        : m_notes(std::move(notes)), m_sent(m_notes.size(), 0), m_recorded(recordFrames, 0.0f)
    {
        m_client = jack_client_open("zte-test", JackNoStartServer, nullptr);
        if (!m_client)
            return;
        m_out = jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        m_in = jack_port_register(m_client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &CControllerClient::Process, this);
        jack_set_xrun_callback(m_client, &CControllerClient::OnXrun, this);
        jack_activate(m_client);
    }
    ~CControllerClient()
    {
        if (m_client) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    CControllerClient(const CControllerClient&) = delete;
    CControllerClient& operator=(const CControllerClient&) = delete;

    bool IsOpen() const { return m_client && m_out && m_in; }
    bool Connect(const std::string& from, const std::string& to)
    {
        return jack_connect(m_client, from.c_str(), to.c_str()) == 0;
    }
    // The audio output ports of other clients than the system's and ours.
    std::vector<std::string> ProgramOutputs() const
    {
        std::vector<std::string> names;
        const char** ports = jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        for (const char** port = ports; port && *port; ++port) {
            const std::string name = *port;
            if (name.rfind("system:", 0) != 0 && name.rfind("zte-test:", 0) != 0)
                names.push_back(name);
        }
        jack_free(ports);
        return names;
    }
    void Go() { m_go.store(true); }
    bool Done() const { return m_done.load(); }
    // Cycles some client of the server missed while the notes went out.
    int Xruns() const { return m_xruns.load(); }
    // Frames of the recording, from the start.
    const std::vector<float>& Recorded() const { return m_recorded; }
    const std::vector<std::uint32_t>& Sent() const { return m_sent; }

private:
    static int Process(jack_nframes_t frames, void* self) { return static_cast<CControllerClient*>(self)->Cycle(frames); }
    static int OnXrun(void* self)
    {
        auto& client = *static_cast<CControllerClient*>(self);
        if (client.m_go.load() && !client.m_done.load())
            client.m_xruns.fetch_add(1);
        return 0;
    }

    int Cycle(jack_nframes_t frames)
    {
        void* out = jack_port_get_buffer(m_out, frames);
        jack_midi_clear_buffer(out);
        if (!m_go.load() || m_done.load())
            return 0;
        const jack_nframes_t now = jack_last_frame_time(m_client);
        if (!m_started) {
            m_started = true;
            m_start = now;
        }
        const std::uint32_t at = now - m_start;
        while (m_next < m_notes.size() && m_notes[m_next].offset < at + frames) {
            const SNote& note = m_notes[m_next];
            const std::uint32_t offset = note.offset > at ? note.offset - at : 0;
            const jack_midi_data_t bytes[3] = {0x99, note.note, note.velocity};
            if (jack_midi_event_write(out, offset, bytes, 3) != 0)
                break;  // full this cycle: the rest go in the next
            m_sent[m_next] = at + offset;
            ++m_next;
        }
        const auto* in = static_cast<const float*>(jack_port_get_buffer(m_in, frames));
        for (jack_nframes_t i = 0; i < frames && at + i < m_recorded.size(); ++i)
            m_recorded[at + i] = in[i];
        if (at + frames >= m_recorded.size())
            m_done.store(true);
        return 0;
    }

    std::vector<SNote> m_notes;
    std::vector<std::uint32_t> m_sent;
    std::vector<float> m_recorded;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_out = nullptr;
    jack_port_t* m_in = nullptr;
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_xruns{0};
    bool m_started = false;
    jack_nframes_t m_start = 0;
    std::size_t m_next = 0;
};

// The program's side: the player on JACK with the preview recording a two-measure pattern
// at 120 BPM, the live input on its own ports.
struct SProgram {
    std::unique_ptr<SL::CPaAudioDeviceFacade> facade;
    std::unique_ptr<CPlayer> player;
    std::unique_ptr<CPreview> preview;
    std::unique_ptr<CPatternPreviewer> pattern;
    CLiveInput input;
    std::unique_ptr<IMidiPorts> ports;
    std::vector<CLiveInput::CHeard> heard;

    ~SProgram()
    {
        if (player)
            player->GetGenerator().SetLiveInput(nullptr);
        ports.reset();
        if (pattern)
            pattern->Stop();
        CPreview::SetNoteRoutine(nullptr);
    }

    // Empty when it plays; else why not.
    std::string Start()
    {
        facade = std::make_unique<SL::CPaAudioDeviceFacade>(SL::Testing::kPatientDeviceCeilings);
        if (!facade->SetDriverType(SL::CPaAudioDeviceFacade::DriverTypeFromTypeId(paJACK)))
            return "PortAudio has no JACK host here";
        player = std::make_unique<CPlayer>(std::shared_ptr<SL::IAudioDeviceFacade>(facade.get(), [](auto*) {}));
        player->SelectDevice(facade->GetDefaultOutputDeviceName());
        preview = std::make_unique<CPreview>(player.get());
        CPreview::SetNoteRoutine(&PlayerTest::PlayClick);
        preview->SetDrumKit(PreviewTest::MakeKit());
        pattern = std::make_unique<CPatternPreviewer>(*preview);
        pattern->SetSliced(false);
        pattern->SetPattern(PreviewTest::MakePatternSnapshot(PreviewTest::MakePattern(2, {})));
        player->GetGenerator().SetLiveInput(&input);
        ports = MakeRtMidiPorts(input);
        if (!ports->WhyUnavailable().empty())
            return ports->WhyUnavailable();
        for (const std::string& failure : ports->OpenOwnPorts())
            if (failure.find("JACK") != std::string::npos)
                return failure;
        if (!player->PlayGenerator(nullptr))
            return "the player does not play on JACK";
        pattern->Start(1200);
        return {};
    }
    void TakeHeard()
    {
        CLiveInput::CHeard one;
        while (input.Take(one))
            heard.push_back(one);
    }
};

// Runs the sequence through JACK and hands the program's side and the client's to check. Only
// where ZTE_JACK_MIDI_TESTS is set: whether the dummy server keeps its cycles, and so whether a
// run is taken, still depends on how busy the machine is, which a test's verdict must not.
template <typename Check>
void PlayThroughJack(std::vector<CControllerClient::SNote> notes, std::size_t recordFrames, Check check)
{
    if (const char* asked = std::getenv("ZTE_JACK_MIDI_TESTS"); !asked || std::string(asked) != "1")
        GTEST_SKIP() << "set ZTE_JACK_MIDI_TESTS=1 to play notes through a JACK server of the test's own";
    const Platform::SChildRun run = Platform::RunInForkedChild(
        [&] {
            Platform::CEnvironmentVariablesScope environment;
            CDummyJackServer server(environment);
            if (!server.Up())
                GTEST_SKIP() << "jackd -d dummy does not start here (tools/setup.sh installs jackd2)";
            PlayerTest::CCachedSound click{"preview-click", 400};
            SProgram program;
            const std::string why = program.Start();
            ASSERT_TRUE(why.empty()) << why;
            // A cycle a client missed (a busy machine, the sanitizers) takes frames from the
            // program's clock that the server's clock counts, and drops that cycle's MIDI
            // events: a run with one is played again, up to five times.
            int missed = 0;
            for (int attempt = 1; attempt <= 5; ++attempt) {
                program.heard.clear();
                CControllerClient controller(notes, recordFrames);
                ASSERT_TRUE(controller.IsOpen());
                ASSERT_TRUE(controller.Connect("zte-test:out", "zte-editor:midi-in"));
                const std::vector<std::string> outputs = controller.ProgramOutputs();
                ASSERT_FALSE(outputs.empty()) << "the program's output is not on the server";
                ASSERT_TRUE(controller.Connect(outputs.front(), "zte-test:in"));
                controller.Go();
                ASSERT_TRUE(Platform::Eventually([&] {
                    program.TakeHeard();
                    return controller.Done();
                }, std::chrono::milliseconds(5)));
                const bool whole = Platform::Soon([&] {
                    program.TakeHeard();
                    return program.heard.size() >= controller.Sent().size();
                });
                missed = controller.Xruns();
                if (controller.Xruns() == 0) {
                    ASSERT_TRUE(whole) << program.heard.size() << " heard of " << controller.Sent().size() << " sent";
                    check(program, controller);
                    return;
                }
            }
            GTEST_SKIP() << "the server missed cycles in every run (" << missed << " in the last; a machine too busy for "
                            "it): in a missed cycle JACK drops the MIDI events it carried before the program sees them";
        },
        "notes played through JACK", std::chrono::seconds(500));
    const std::string skipped = Platform::ReportChildRun(run);
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// The first frame at or after `from` where the recording sounds.
std::size_t FirstSound(const std::vector<float>& recorded, std::size_t from)
{
    for (std::size_t i = from; i < recorded.size(); ++i)
        if (std::fabs(recorded[i]) > 1e-4f)
            return i;
    return recorded.size();
}

// A known sequence: each note is recorded at its tick (within one tick at 120 BPM) with its
// drum and velocity, and sounds within one block of the server's plus the output's buffer.
TEST(LiveInputJackTest, PlayedNotesAreRecordedAtTheirTicksAndSoundWithinABlockAndTheBuffer)
{
    // Every 0.3 s (57.6 ticks), alternately GM 36 and 38, softer each time; the clicks
    // (400 frames) are over long before the next note.
    std::vector<CControllerClient::SNote> notes;
    for (std::uint32_t i = 0; i < 16; ++i)
        notes.push_back({4410 + i * 13230, static_cast<std::uint8_t>(i % 2 ? 38 : 36), static_cast<std::uint8_t>(120 - i * 5)});
    PlayThroughJack(notes, 44100 * 6, [&](SProgram& program, CControllerClient& controller) {
        std::vector<CLiveInput::CHeard> played;
        for (const CLiveInput::CHeard& one : program.heard)
            if (one.kind == CLiveInput::CHeard::kPlayed)
                played.push_back(one);
        ASSERT_EQ(played.size(), notes.size());
        const double ticksPerFrame = 96.0 / 22050.0;
        // Where the preview stood when the server's clock began is not known: each note's
        // tick less its sending time is the same for every note within a tick, around
        // the middle of them all (the pattern's 768 ticks loop).
        std::vector<double> lead;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const double raw = played[i].tick - controller.Sent()[i] * ticksPerFrame;
            const double first = lead.empty() ? raw : lead.front();
            // Unwrapped around the first: the loop puts a note 768 ticks before or after.
            lead.push_back(first + std::remainder(raw - first, 768.0));
        }
        std::vector<double> sorted = lead;
        std::sort(sorted.begin(), sorted.end());
        const double middle = sorted[sorted.size() / 2];
        for (std::size_t i = 0; i < notes.size(); ++i) {
            SCOPED_TRACE("note " + std::to_string(i));
            EXPECT_EQ(played[i].note, notes[i].note);
            EXPECT_EQ(played[i].velocity, notes[i].velocity);
            ASSERT_GE(played[i].tick, 0);
            EXPECT_LE(std::fabs(lead[i] - middle), 1.0) << "tick " << played[i].tick;
            const std::size_t sound = FirstSound(controller.Recorded(), controller.Sent()[i]);
            ASSERT_LT(sound, controller.Recorded().size()) << "never heard";
            // One block of the server (the callback takes the note at its next start) plus
            // the output's buffer, one more period.
            EXPECT_LE(sound - controller.Sent()[i], 2 * kPeriod) << "latency in frames";
        }
    });
}

// A flood: 2,000 notes a second for ten seconds. Every note is heard once, in order, and
// the output never falls silent for a block once it sounds.
TEST(LiveInputJackTest, AFloodOfNotesIsHeardWholeWithoutASilentBlock)
{
    std::vector<CControllerClient::SNote> notes;
    for (std::uint32_t i = 0; i < 20000; ++i)
        notes.push_back({4410 + static_cast<std::uint32_t>(i * 22.05), static_cast<std::uint8_t>(i % 2 ? 38 : 36),
                         static_cast<std::uint8_t>(1 + i % 127)});
    PlayThroughJack(notes, 44100 * 11, [&](SProgram& program, CControllerClient& controller) {
        std::vector<CLiveInput::CHeard> played;
        for (const CLiveInput::CHeard& one : program.heard) {
            EXPECT_NE(one.kind, CLiveInput::CHeard::kLost) << "a queue overflowed";
            if (one.kind == CLiveInput::CHeard::kPlayed)
                played.push_back(one);
        }
        ASSERT_EQ(played.size(), notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (played[i].note != notes[i].note || played[i].velocity != notes[i].velocity) {
                ADD_FAILURE() << "note " << i << " out of order or changed";
                break;
            }
        }
        const std::vector<float>& recorded = controller.Recorded();
        const std::size_t first = FirstSound(recorded, controller.Sent().front());
        const std::size_t last = controller.Sent().back();
        std::size_t silentBlocks = 0;
        for (std::size_t block = first; block + 16 <= last; block += 16) {
            bool sounds = false;
            for (std::size_t i = block; i < block + 16 && !sounds; ++i)
                sounds = std::fabs(recorded[i]) > 1e-6f;
            silentBlocks += !sounds;
        }
        EXPECT_EQ(silentBlocks, 0u);
    });
}

}  // namespace
