// A controller played into the program's own JACK MIDI port while the pattern preview
// records, over a JACK server of the test's own (jackd -d dummy, paced like a sound card;
// every time below is in the server's frames, never the wall clock's):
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
#include <sys/mman.h>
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

// Where jackd is, empty when it is not installed.
std::string JackdPath()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t at = 0; at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = folders.substr(at, end - at) + "/jackd";
        if (end > at && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return {};
}

// jackd -d dummy under a name of its own, ended by its pid.
//
// In its synchronous mode the server starts a cycle only once every client has ended the
// last one (it waits up to ten times the client timeout, here far beyond any busy
// machine): a slow client slows the server's clock down instead of losing the cycle. Left
// asynchronous, a client that has not ended its cycle when the next is due misses that
// one, its frames and the MIDI events written in it, and how often that happens depends
// only on how busy the machine is.
class CDummyJackServer {
public:
    CDummyJackServer(Platform::CEnvironmentVariablesScope& environment, const std::string& jackd)
        : m_name("zte-midi-" + std::to_string(::getpid()))
    {
        environment.Set("JACK_DEFAULT_SERVER", m_name);
        environment.Set("JACK_NO_START_SERVER", "1");
        // The library's lines about a server not yet up, while Up asks.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        m_said = ::memfd_create("jackd", MFD_CLOEXEC);
        const pid_t starter = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            Platform::EndWithTheStarter(starter);
            // What it says (a line for each late cycle) is for Said.
            if (m_said >= 0) {
                ::dup2(m_said, STDOUT_FILENO);
                ::dup2(m_said, STDERR_FILENO);
            }
            const std::string period = std::to_string(kPeriod);
            ::execl(jackd.c_str(), "jackd", "--no-realtime", "--sync", "--timeout", "30000", "-n", m_name.c_str(),
                    "-d", "dummy", "--rate", "44100", "--period", period.c_str(), static_cast<char*>(nullptr));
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
        if (m_said >= 0)
            ::close(m_said);
    }
    CDummyJackServer(const CDummyJackServer&) = delete;
    CDummyJackServer& operator=(const CDummyJackServer&) = delete;

    // Whether it answers a client (the server's start takes a moment).
    bool Up()
    {
        return Platform::Eventually([&] {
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
        }, std::chrono::milliseconds(20)) && m_pid > 0;
    }
    // What the server has said, its last lines.
    std::string Said() const
    {
        std::string text(4096, '\0');
        const off_t size = m_said >= 0 ? ::lseek(m_said, 0, SEEK_END) : 0;
        const off_t from = size > static_cast<off_t>(text.size()) ? size - static_cast<off_t>(text.size()) : 0;
        const ssize_t got = size > 0 ? ::pread(m_said, text.data(), text.size(), from) : 0;
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return text;
    }

private:
    std::string m_name;
    int m_said = -1;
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
    // Frames of the server's clock since the start, as far as the client has come.
    std::uint32_t Position() const { return m_position.load(); }
    // Cycles of the server this client was not run in while it played and recorded.
    int MissedCycles() const { return m_missed.load(); }
    // Frames of the recording, from the start.
    const std::vector<float>& Recorded() const { return m_recorded; }
    const std::vector<std::uint32_t>& Sent() const { return m_sent; }

private:
    static int Process(jack_nframes_t frames, void* self) { return static_cast<CControllerClient*>(self)->Cycle(frames); }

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
        // The server's clock ran on past a cycle this client was not run in.
        if (at != m_expected)
            m_missed.fetch_add(1);
        m_expected = at + frames;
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
        m_position.store(at + frames);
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
    std::atomic<std::uint32_t> m_position{0};
    std::atomic<int> m_missed{0};
    bool m_started = false;
    jack_nframes_t m_start = 0;
    std::uint32_t m_expected = 0;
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
        // PortAudio looks for the server once, as it starts: on a busy machine the server, though it
        // answered the probe, may not take another client in time, so PortAudio is started again
        // until it finds JACK, within a ceiling.
        const bool found = Platform::Eventually(
            [&] {
                facade.reset();
                facade = std::make_unique<SL::CPaAudioDeviceFacade>(SL::Testing::kPatientDeviceCeilings);
                return facade->SetDriverType(SL::CPaAudioDeviceFacade::DriverTypeFromTypeId(paJACK));
            },
            std::chrono::milliseconds(200));
        if (!found)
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

// Waits for the client to record to its end, the program's notes taken meanwhile. The
// server's clock, not the wall clock, says how far it is: a busy machine slows it down;
// only a server or client that stands still for a whole ceiling fails.
bool RecordToTheEnd(SProgram& program, const CControllerClient& controller)
{
    std::uint32_t seen = controller.Position();
    auto movedAt = std::chrono::steady_clock::now();
    return Platform::Eventually(
        [&] {
            program.TakeHeard();
            if (controller.Done())
                return true;
            if (controller.Position() != seen) {
                seen = controller.Position();
                movedAt = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - movedAt > Platform::kTestCeiling;
        },
        std::chrono::milliseconds(5), std::chrono::hours(1)) &&
           controller.Done();
}

// Runs the sequence through JACK and hands the program's side and the client's to check.
template <typename Check>
void PlayThroughJack(std::vector<CControllerClient::SNote> notes, std::size_t recordFrames, Check check)
{
    const std::string jackd = JackdPath();
    if (jackd.empty())
        GTEST_SKIP() << "jackd is not installed (tools/setup.sh installs jackd2)";
    const Platform::SChildRun run = Platform::RunInForkedChild(
        [&] {
            Platform::CEnvironmentVariablesScope environment;
            CDummyJackServer server(environment, jackd);
            ASSERT_TRUE(server.Up()) << "jackd -d dummy does not start: " << server.Said();
            PlayerTest::CCachedSound click{"preview-click", 400};
            SProgram program;
            const std::string why = program.Start();
            ASSERT_TRUE(why.empty()) << why;
            CControllerClient controller(notes, recordFrames);
            ASSERT_TRUE(controller.IsOpen());
            ASSERT_TRUE(controller.Connect("zte-test:out", "zte-editor:midi-in"));
            const std::vector<std::string> outputs = controller.ProgramOutputs();
            ASSERT_FALSE(outputs.empty()) << "the program's output is not on the server";
            ASSERT_TRUE(controller.Connect(outputs.front(), "zte-test:in"));
            controller.Go();
            ASSERT_TRUE(RecordToTheEnd(program, controller))
                << "the server's clock stood still at frame " << controller.Position();
            ASSERT_EQ(controller.MissedCycles(), 0) << "the server ran cycles without the test's client";
            ASSERT_TRUE(Platform::Soon([&] {
                program.TakeHeard();
                return program.heard.size() >= controller.Sent().size();
            })) << program.heard.size() << " heard of " << controller.Sent().size() << " sent";
            check(program, controller);
        },
        "notes played through JACK", std::chrono::seconds(580));
    const std::string skipped = Platform::ReportChildRun(run);
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// The notes the program played, in the order it heard them.
std::vector<CLiveInput::CHeard> Played(const SProgram& program)
{
    std::vector<CLiveInput::CHeard> played;
    for (const CLiveInput::CHeard& one : program.heard) {
        EXPECT_NE(one.kind, CLiveInput::CHeard::kLost) << "a queue overflowed";
        if (one.kind == CLiveInput::CHeard::kPlayed)
            played.push_back(one);
    }
    return played;
}

// The start of the server's cycle after the one holding `frame`.
std::uint32_t CycleAfter(std::uint32_t frame)
{
    return (frame / kPeriod + 1) * kPeriod;
}

// The program takes the notes that arrived in one of the server's cycles at the start of
// its own next cycle: each note was heard there by the program's clock, which keeps step with
// the server's (where the two clocks began is not known; the distance between them is the
// same for every note), and at the pattern tick of the audio position there, rounded (the
// pattern's 768 ticks loop).
void ExpectEachHeardInTheCycleAfterItArrived(const std::vector<CLiveInput::CHeard>& played,
                                             const std::vector<std::uint32_t>& sent)
{
    ASSERT_EQ(played.size(), sent.size());
    const double ticksPerFrame = 96.0 / 22050.0;
    const std::int64_t clocksApart = played.front().frame - CycleAfter(sent.front());
    const double tickAtTheStart = played.front().tick - CycleAfter(sent.front()) * ticksPerFrame;
    int wrong = 0;
    for (std::size_t i = 0; i < sent.size() && wrong < 5; ++i) {
        const std::uint32_t heardAt = CycleAfter(sent[i]);
        const double tickOff = std::remainder(played[i].tick - heardAt * ticksPerFrame - tickAtTheStart, 768.0);
        const bool right = played[i].frame - heardAt == clocksApart && played[i].tick >= 0 && std::fabs(tickOff) <= 1.0;
        EXPECT_TRUE(right) << "note " << i << ", sent at frame " << sent[i] << ": heard " << played[i].frame - heardAt - clocksApart
                           << " frames after the cycle that follows it, at tick " << played[i].tick << ", "
                           << tickOff << " ticks from where the audio position was";
        wrong += !right;
    }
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
        const std::vector<CLiveInput::CHeard> played = Played(program);
        ASSERT_EQ(played.size(), notes.size());
        // A cycle (128 frames) is just over half a tick: each note lands within a tick of
        // where it arrived.
        ExpectEachHeardInTheCycleAfterItArrived(played, controller.Sent());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            SCOPED_TRACE("note " + std::to_string(i));
            EXPECT_EQ(played[i].note, notes[i].note);
            EXPECT_EQ(played[i].velocity, notes[i].velocity);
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
        const std::vector<CLiveInput::CHeard> played = Played(program);
        ASSERT_EQ(played.size(), notes.size());
        ExpectEachHeardInTheCycleAfterItArrived(played, controller.Sent());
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
