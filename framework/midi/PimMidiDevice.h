#pragma once

#include "framework/midi/PimMidiMessage.h"

#include <string>
#include <vector>

class CPimMidiIn;

// Attachment point to a MIDI port. The framework holds no port of its own: whoever
// provides ports derives from these and hands the devices to the MIDI manager.
class CPimMidiDevice {
public:
    virtual ~CPimMidiDevice() = default;
    virtual const std::string& GetName() const;
};

class CPimMidiOutDevice : public CPimMidiDevice {
public:
    // One complete message: a short message's wire bytes or a whole F0 ... F7.
    virtual void Send(const CPimMidiBytes& bytes) = 0;
};

class CPimMidiInDevice : public CPimMidiDevice {
public:
    // Hands every complete message received since the last poll to CPimMidiIn::Receive
    // of each input served.
    virtual void Poll() = 0;

    void AddInput(CPimMidiIn* input) { m_inputs.push_back(input); }
    bool Serves(const CPimMidiIn* input) const;
    const std::vector<CPimMidiIn*>& GetInputs() const { return m_inputs; }

private:
    std::vector<CPimMidiIn*> m_inputs;
};
