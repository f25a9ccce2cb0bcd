/*
 * Lets tests run the real MIDI layer against a simulated device. A message sent to the output
 * reaches CLoopbackMemory::Take, which stores data or queues an answer; the answer arrives only
 * when CLoopbackIn is polled and passes it to its inputs. Both devices share the one memory, which
 * tests can fill, inspect or tell to misbehave. A test calls BuildMidi first and then Connect,
 * which needs the ports the script created.
 */
#pragma once

#include "framework/values/tests/ValueTreeFixture.h"

#include "framework/midi/PimMidi.h"
#include "framework/midi/PimMidiStruct.h"
#include "platform/fakes/FakeClock.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Bytes as "F0 41 ..." for readable comparisons.
inline std::string Hex(const CPimMidiBytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        ML::AppendHexByte(text, byte);
    }
    if (!text.empty()) {
        // Removes the separator left after the last byte.
        text.pop_back();
    }
    return text;
}

// A device with a memory of 7-bit bytes. It stores every DT1 it is sent and answers
// every RQ1 with one DT1 of exactly the address and size asked for, or, when told
// to, in two halves or not at all.
struct CLoopbackMemory {
    enum EAnswer { kWhole, kSplit, kSilent };

    // Keyed by the integer form of the address. Addresses never written are absent and read back
    // as 0.
    std::map<std::int32_t, std::uint8_t> bytes;
    // Answers wait here until the input device is polled, so Send never delivers a reply from
    // inside itself.
    std::deque<CPimMidiBytes> pending;
    std::vector<CPimMidiBytes> received;
    EAnswer answer = kWhole;
    // Requests answered before the device falls silent; -1 answers all.
    int answersLeft = -1;
    // Used both to parse incoming messages and to build answers, so the two directions agree on
    // the address width.
    int addressSize = 4;
    std::uint8_t deviceId = 0x10;
    // Sent in every answer; it equals the modelID of both ports in kMidiScript.
    CPimMidiBytes modelId{0x00, 0x6B};

    CPimMidiBytes MakeDt1(std::int32_t address, std::int32_t size) const {
        CPimQuorixMessage message;
        message.SetDeviceId(deviceId);
        message.SetModelId(modelId);
        message.SetCommandId({0x12});
        message.SetAddress(CPimAddress(address).ToBytes(addressSize));
        CPimMidiBytes data;
        for (std::int32_t i = 0; i < size; ++i) {
            const auto at = bytes.find(address + i);
            data.push_back(at == bytes.end() ? 0 : at->second);
        }
        message.SetData(data);
        // Comes last because the checksum has to cover the address and data set above.
        message.UpdateChecksum();
        return message.GetBytes();
    }

    void Take(const CPimMidiBytes& message) {
        // Recorded before parsing, so tests also see messages the device ignores.
        received.push_back(message);
        CPimQuorixMessage parsed;
        if (!parsed.Parse(message, addressSize)) {
            return;
        }
        CPimAddress address;
        address.SetFromBytes(parsed.GetAddress());
        // Command 0x12 carries data to store, one map entry per byte counted up from the address.
        // Command 0x11 is a request.
        if (parsed.GetCommandId() == CPimMidiBytes{0x12}) {
            const CPimMidiBytes data = parsed.GetData();
            for (std::size_t i = 0; i < data.size(); ++i) {
                bytes[address.Get() + static_cast<std::int32_t>(i)] = data[i];
            }
        } else if (parsed.GetCommandId() == CPimMidiBytes{0x11}) {
            CPimAddress size;
            // A request carries its size in the data field, encoded like an address, so the same
            // decoder reads it.
            size.SetFromBytes(parsed.GetData());
            // With answersLeft at 1, the first request is answered and the second is only
            // recorded. A split answer uses up one count, not two.
            if (answersLeft == 0) {
                return;
            }
            if (answersLeft > 0) {
                --answersLeft;
            }
            if (answer == kWhole) {
                pending.push_back(MakeDt1(address.Get(), size.Get()));
            } else if (answer == kSplit) {
                // The second part takes the remainder, so odd sizes stay complete: 7 bytes go out
                // as 3 and then 4 from address + 3.
                const std::int32_t half = size.Get() / 2;
                pending.push_back(MakeDt1(address.Get(), half));
                pending.push_back(MakeDt1(address.Get() + half, size.Get() - half));
            }
        }
    }
};

class CLoopbackOut : public CPimMidiOutDevice {
public:
    explicit CLoopbackOut(CLoopbackMemory& memory) : m_memory(memory) {}
    void Send(const CPimMidiBytes& bytes) override { m_memory.Take(bytes); }

private:
    CLoopbackMemory& m_memory;
};

class CLoopbackIn : public CPimMidiInDevice {
public:
    explicit CLoopbackIn(CLoopbackMemory& memory) : m_memory(memory) {}
    void Poll() override {
        // Counts every poll, including those that find nothing pending.
        ++polls;
        while (!m_memory.pending.empty()) {
            // Copied and removed before delivery, because a receiver may send another request and
            // add to the queue. Such new answers are delivered in the same poll.
            const CPimMidiBytes message = m_memory.pending.front();
            m_memory.pending.pop_front();
            for (CPimMidiIn* input : GetInputs()) {
                input->Receive(message);
            }
        }
    }
    int polls = 0;

private:
    CLoopbackMemory& m_memory;
};

// Records questions put through the message-box output.
class CRecordingBox : public CPimTextOut {
public:
    // Returns at once with 0, so no test waits for a user; the question is kept for checking.
    int Ask(int buttons, std::string_view text, int icon) override {
        asked.push_back({buttons, std::string(text), icon});
        return 0;
    }
    void Output(std::string_view text) override { written += text; }
    struct CAsked {
        int buttons;
        std::string text;
        int icon;
    };
    std::vector<CAsked> asked;
    std::string written;
};

// Two songs of the same type are defined, but the ports refer only to wq, so other serves as a
// struct outside their root. Each part mixes a one-byte integer, a two-byte integer and a string.
inline const char* const kMidiScript = R"(
<structType><type>part</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>level</name><range>0,127</range><default>100</default></value>
  <value><type>int2x7</type><name>tempo</name><range>20,300</range><default>120</default></value>
  <value><type>string</type><name>title</name><size>00 04</size><default>AB</default></value>
</structType>
<structType><type>song</type><name>$name</name><address>$address</address>
  <struct><type>part</type><name>common</name><address>00 00</address></struct>
  <struct><type>part</type><name>extra</name><address>01 00</address></struct>
  <struct><type>part</type><name>last</name><address>02 00</address></struct>
</structType>
<struct><type>song</type><name>wq</name><address>10 00 00 00</address></struct>
<struct><type>song</type><name>other</name><address>20 00 00 00</address></struct>
<midiStruct><name>keys</name></midiStruct>
<midiOut><type>port</type><name>out</name><modelID>00 6B</modelID><rootStructRef>wq</rootStructRef><midiStructRef>keys</midiStructRef></midiOut>
<midiIn><type>port</type><name>in</name><modelID>00 6B</modelID><rootStructRef>wq</rootStructRef><midiStructRef>keys</midiStructRef></midiIn>
)";

// The value tree and the MIDI layer built from a script, with a loopback device on
// the first output and input, a requester, a clock that moves on every reading and
// a recording message box.
class CMidiFixture : public CValueTreeFixture {
protected:
    CMidiFixture() : clockScope(clock) {
        box = new CRecordingBox;
        PimGetFramework().SetMessageBoxTextOut(box);
        midi.SetErrorTextOut(&errors);
    }
    ~CMidiFixture() override {
        // Destroyed explicitly while memory and requester still exist: they are declared after
        // midi, so they would otherwise go first, and the loopback devices hold references to
        // memory.
        midi.Destroy();
        PimGetFramework().SetMessageBoxTextOut(nullptr);
    }

    bool BuildMidi(const std::string& script) {
        if (!Build(script)) {
            return false;
        }
        // The definitions come from the script that Build has just loaded, and Create needs the
        // finished value tree, so the order is fixed.
        midi.TakeDefinitions(PimGetFramework().GetScriptDefinitions());
        return midi.Create(buffers);
    }

    // Attaches the loopback device and a requester to the first input and output.
    void Connect() {
        // at() throws if the script defined no port, so a test that skipped BuildMidi stops here.
        CPimMidiOut& out = *midi.GetOutputs().at(0);
        CPimMidiIn& in = *midi.GetInputs().at(0);
        auto outDevice = std::make_unique<CLoopbackOut>(memory);
        auto inDevice = std::make_unique<CLoopbackIn>(memory);
        inDevice->AddInput(&in);
        // The raw pointer stays valid after the move below, which hands over ownership but leaves
        // the device where it is.
        out.SetOutputDevice(outDevice.get());
        inputDevice = inDevice.get();
        midi.GetOutputDevices().push_back(std::move(outDevice));
        midi.GetInputDevices().push_back(std::move(inDevice));
        requester.SetInput(&in);
        requester.SetOutput(&out);
        in.SetRequester(&requester);
    }

    CPimStruct& Struct(const std::string& name) {
        CPimStruct* found = nullptr;
        if (!buffers.FindStruct(name, found)) {
            ADD_FAILURE() << "no struct " << name;
        }
        return *found;
    }

    // Must be declared before clockScope, which is constructed from it. As each reading moves the
    // clock on, code that waits for a time limit reaches it even when the device is silent.
    Platform::CFakeClock clock{1000, 1};
    Platform::CClockScope clockScope;
    CRecordingBox* box = nullptr;
    CPimMidiManager midi;
    CLoopbackMemory memory;
    CLoopbackIn* inputDevice = nullptr;
    CPimMidiRequester requester;
};
