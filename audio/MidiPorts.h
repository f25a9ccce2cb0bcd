#pragma once

#include <memory>
#include <string>
#include <vector>

class CLiveInput;

// The MIDI input ports of the system, through the MIDI library (RtMidi: the ALSA
// sequencer and JACK). Every method runs on the user-interface thread; the
// library's own threads hand what arrives to the live input's queues.
//
// Ports are named as the chooser shows and the settings keep them: the system,
// a colon and a blank, and the port's name without the numbers ALSA gives it for
// this session ("ALSA: Pads:Pads MIDI 1", "JACK: system:midi_capture_1").
class IMidiPorts {
public:
    virtual ~IMidiPorts() = default;

    // Empty when MIDI input can be used; else why not (no library at run time).
    virtual std::string WhyUnavailable() const = 0;
    // Opens the program's own input ports that other programs connect to: JACK
    // "zte-editor:midi-in" while a JACK server runs, the ALSA sequencer's port
    // "zte-editor" where there is a sequencer. What could not be opened, one line each.
    virtual std::vector<std::string> OpenOwnPorts() = 0;
    // The ports there are now, without the program's own.
    virtual std::vector<std::string> ListInputs() = 0;
    // Takes the notes of that port from now on (instead of any chosen before);
    // false, with why, when it cannot.
    virtual bool OpenInput(const std::string& name, std::string& why) = 0;
    virtual void CloseInput() = 0;
};

// The live input's sources: one queue each, for one library thread each.
enum EMidiSource : int { kOwnAlsaSource = 0, kOwnJackSource = 1, kChosenSource = 2 };

// RtMidi loaded at run time from `library`: without it the program goes on and
// WhyUnavailable says so.
std::unique_ptr<IMidiPorts> MakeRtMidiPorts(CLiveInput& input, const char* library = "librtmidi.so.6");
