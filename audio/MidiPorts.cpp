#include "audio/MidiPorts.h"

#include "audio/LiveInput.h"
#include "audio/PortAudioLibrary.h"

#include <rtmidi/rtmidi_c.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <array>
#include <cctype>
#include <cstdint>

namespace {

constexpr const char* kClientName = "zte-editor";

// The library's C interface, looked up at run time: the program runs without it.
struct CRtMidiCalls {
    decltype(&rtmidi_in_create) inCreate = nullptr;
    decltype(&rtmidi_in_free) inFree = nullptr;
    decltype(&rtmidi_in_set_callback) setCallback = nullptr;
    decltype(&rtmidi_in_ignore_types) ignoreTypes = nullptr;
    decltype(&rtmidi_open_port) openPort = nullptr;
    decltype(&rtmidi_open_virtual_port) openVirtualPort = nullptr;
    decltype(&rtmidi_get_port_count) portCount = nullptr;
    decltype(&rtmidi_get_port_name) portName = nullptr;
    decltype(&rtmidi_get_compiled_api) compiledApis = nullptr;
};

template <typename Function>
bool LookUp(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

// ALSA names a port with the client's and the port's numbers of this session
// ("Pads:Pads MIDI 1 24:0"): the name kept is without them.
std::string WithoutAlsaNumbers(std::string name)
{
    const std::size_t blank = name.rfind(' ');
    if (blank == std::string::npos)
        return name;
    const std::string tail = name.substr(blank + 1);
    const std::size_t colon = tail.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == tail.size())
        return name;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (i != colon && !std::isdigit(static_cast<unsigned char>(tail[i])))
            return name;
    }
    return name.substr(0, blank);
}

struct CApi {
    RtMidiApi api;
    const char* prefix;
};
constexpr std::array<CApi, 2> kApis{{{RTMIDI_API_LINUX_ALSA, "ALSA: "}, {RTMIDI_API_UNIX_JACK, "JACK: "}}};

struct CSourceContext {
    CLiveInput* input = nullptr;
    int source = 0;
};

// On the library's thread.
void OnMessage(double, const unsigned char* message, size_t size, void* context)
{
    const auto* source = static_cast<const CSourceContext*>(context);
    if (message && size > 0)
        source->input->Receive(source->source, {message, size});
}

// RtMidi's C interface prints its warnings and errors to standard error (a machine without the
// sequencer or a JACK server gets lines at every start) and offers no handler for them; while
// it opens a port, standard error goes nowhere, as the sound libraries' diagnostics do, unless
// the audio's debugging variable asks for them. The failure itself is told through `ok`.
class CQuietStandardError {
public:
    CQuietStandardError()
    {
        const char* debug = std::getenv(SL::AudioDebugVariable);
        if (debug && *debug)
            return;
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
            if (m_saved >= 0)
                ::close(m_saved);
            m_saved = -1;
        }
        if (null >= 0)
            ::close(null);
    }
    ~CQuietStandardError()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    CQuietStandardError(const CQuietStandardError&) = delete;
    CQuietStandardError& operator=(const CQuietStandardError&) = delete;

private:
    int m_saved = -1;
};

class CRtMidiPorts final : public IMidiPorts {
public:
    CRtMidiPorts(CLiveInput& input, const char* library) : m_input(input)
    {
        m_library = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!m_library) {
            m_why = std::string("the MIDI library (") + library + ") is not installed";
            return;
        }
        CRtMidiCalls& c = m_calls;
        if (!LookUp(m_library, "rtmidi_in_create", c.inCreate) || !LookUp(m_library, "rtmidi_in_free", c.inFree) ||
            !LookUp(m_library, "rtmidi_in_set_callback", c.setCallback) ||
            !LookUp(m_library, "rtmidi_in_ignore_types", c.ignoreTypes) ||
            !LookUp(m_library, "rtmidi_open_port", c.openPort) ||
            !LookUp(m_library, "rtmidi_open_virtual_port", c.openVirtualPort) ||
            !LookUp(m_library, "rtmidi_get_port_count", c.portCount) ||
            !LookUp(m_library, "rtmidi_get_port_name", c.portName) ||
            !LookUp(m_library, "rtmidi_get_compiled_api", c.compiledApis)) {
            m_why = std::string("the MIDI library (") + library + ") is of another version";
            dlclose(m_library);
            m_library = nullptr;
        }
        for (std::size_t i = 0; i < m_contexts.size(); ++i)
            m_contexts[i] = {&m_input, static_cast<int>(i)};
    }

    ~CRtMidiPorts() override
    {
        // Freeing a port ends its thread: nothing reaches the queues afterwards.
        CloseInput();
        for (RtMidiInPtr& own : m_own) {
            if (own)
                m_calls.inFree(own);
            own = nullptr;
        }
        // The library stays loaded: its threads' code may be on a stack for a moment
        // after they were told to end, and a process loads it once anyway.
    }

    std::string WhyUnavailable() const override { return m_why; }

    std::vector<std::string> OpenOwnPorts() override
    {
        std::vector<std::string> failures;
        if (!m_library)
            return failures;
        for (std::size_t i = 0; i < kApis.size(); ++i) {
            if (m_own[i] || !Compiled(kApis[i].api))
                continue;
            const bool jack = kApis[i].api == RTMIDI_API_UNIX_JACK;
            // JACK's port: zte-editor:midi-in; the sequencer's: zte-editor:zte-editor.
            RtMidiInPtr port = Open(kApis[i].api, jack ? kOwnJackSource : kOwnAlsaSource, -1,
                                    jack ? "midi-in" : kClientName);
            if (port)
                m_own[i] = port;
            else
                failures.push_back(jack ? "no JACK server runs, so there is no JACK MIDI port"
                                        : "the ALSA sequencer cannot be opened");
        }
        return failures;
    }

    std::vector<std::string> ListInputs() override
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < kApis.size(); ++i) {
            if (!m_own[i])
                continue;
            for (const std::string& name : PortNames(m_own[i]))
                if (name.rfind(kClientName, 0) != 0)
                    names.push_back(kApis[i].prefix + name);
        }
        return names;
    }

    bool OpenInput(const std::string& name, std::string& why) override
    {
        CloseInput();
        if (!m_library) {
            why = m_why;
            return false;
        }
        for (std::size_t i = 0; i < kApis.size(); ++i) {
            const std::string prefix = kApis[i].prefix;
            if (name.rfind(prefix, 0) != 0)
                continue;
            if (!m_own[i]) {
                why = i == 0 ? "the ALSA sequencer cannot be opened" : "no JACK server runs";
                return false;
            }
            const std::vector<std::string> ports = PortNames(m_own[i]);
            for (std::size_t p = 0; p < ports.size(); ++p) {
                if (prefix + ports[p] != name)
                    continue;
                m_chosen = Open(kApis[i].api, kChosenSource, static_cast<int>(p), "midi-in");
                if (!m_chosen) {
                    why = "the MIDI library could not connect to it (it may have gone, or another program may hold it "
                          "alone)";
                    return false;
                }
                return true;
            }
            why = "there is no such port now";
            return false;
        }
        why = "it is neither an ALSA nor a JACK port";
        return false;
    }

    void CloseInput() override
    {
        if (m_chosen)
            m_calls.inFree(m_chosen);
        m_chosen = nullptr;
    }

private:
    bool Compiled(RtMidiApi api) const
    {
        std::array<RtMidiApi, RTMIDI_API_NUM> apis{};
        const int count = m_calls.compiledApis(apis.data(), static_cast<unsigned>(apis.size()));
        for (int i = 0; i < count && i < static_cast<int>(apis.size()); ++i)
            if (apis[static_cast<std::size_t>(i)] == api)
                return true;
        return false;
    }

    // A port of ours, virtual (`index` -1) or connected to the system's port
    // `index` (the numbering of the same system's port list); null when it
    // cannot be opened. The library's messages are not read: they do not outlive
    // the call that made them.
    RtMidiInPtr Open(RtMidiApi api, int source, int index, const char* portName)
    {
        const CQuietStandardError quiet;
        RtMidiInPtr port = m_calls.inCreate(api, kClientName, 1024);
        if (!port)
            return nullptr;
        if (!port->ok) {
            m_calls.inFree(port);
            return nullptr;
        }
        m_calls.setCallback(port, &OnMessage, &m_contexts[static_cast<std::size_t>(source)]);
        // System exclusive, clock and active sensing never leave the library.
        m_calls.ignoreTypes(port, true, true, true);
        if (index < 0)
            m_calls.openVirtualPort(port, portName);
        else
            m_calls.openPort(port, static_cast<unsigned>(index), portName);
        if (!port->ok) {
            m_calls.inFree(port);
            return nullptr;
        }
        return port;
    }

    std::vector<std::string> PortNames(RtMidiInPtr port)
    {
        std::vector<std::string> names;
        const unsigned count = m_calls.portCount(port);
        for (unsigned i = 0; i < count && i < 1024; ++i) {
            std::array<char, 512> buffer{};
            int length = static_cast<int>(buffer.size());
            if (m_calls.portName(port, i, buffer.data(), &length) < 0) {
                names.emplace_back();
                continue;
            }
            buffer.back() = '\0';
            names.push_back(WithoutAlsaNumbers(buffer.data()));
        }
        port->ok = true;
        return names;
    }

    CLiveInput& m_input;
    void* m_library = nullptr;
    std::string m_why;
    CRtMidiCalls m_calls;
    std::array<CSourceContext, CLiveInput::kSources> m_contexts{};
    std::array<RtMidiInPtr, kApis.size()> m_own{};
    RtMidiInPtr m_chosen = nullptr;
};

}  // namespace

std::unique_ptr<IMidiPorts> MakeRtMidiPorts(CLiveInput& input, const char* library)
{
    return std::make_unique<CRtMidiPorts>(input, library);
}
