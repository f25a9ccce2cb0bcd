#pragma once

#include "framework/script/PimDefinition.h"
#include "framework/core/PimManagers.h"
#include "framework/midi/PimMidiDevice.h"
#include "framework/midi/PimMidiMessage.h"
#include "framework/values/PimMidiLayer.h"
#include "framework/values/PimMidiOut.h"
#include "framework/values/PimValueReference.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPimBuffer;
class CPimMidiOut;
class CPimMidiRequester;
class CPimStruct;
class CPimTextOut;
class CPimValue;
class IPimBufferManager;
class IPimMidiStruct;
class IPimRootStruct;
struct CPimScriptDefinitions;

// What inputs and outputs share: their name, the maker message header they use and
// the structs they serve.
class CPimMidi {
public:
    // Reads the common attributes, removing each one read; the rest stay for the
    // input's or output's own reader. False, with a line on the error output, on a
    // bad model ID or address size.
    bool Read(CPimTags& tags);
    // "name, venderId=.., deviceId=.., modelId=.. , addressSize=..".
    void Dump(CPimTextOut& out) const;

    const std::string& GetName() const { return m_name; }
    std::uint8_t GetVendorId() const { return m_vendorId; }
    std::uint8_t GetDeviceId() const { return m_deviceId; }
    const CPimMidiBytes& GetModelId() const { return m_modelId; }
    std::int32_t GetAddressSize() const { return m_addressSize; }
    const std::vector<std::string>& GetRootStructNames() const { return m_rootStructNames; }
    const std::string& GetMidiStructName() const { return m_midiStructName; }

    void SetName(std::string name) { m_name = std::move(name); }
    void SetModelId(CPimMidiBytes modelId) { m_modelId = std::move(modelId); }
    void SetAddressSize(std::int32_t size) { m_addressSize = size; }

private:
    std::string m_name;
    std::uint8_t m_vendorId = 0x41;
    std::uint8_t m_deviceId = 0x10;
    CPimMidiBytes m_modelId;
    std::int32_t m_addressSize = 4;
    std::vector<std::string> m_rootStructNames;
    std::string m_midiStructName;
};

// What answers requests made to us as if we were a device.
class IPimMidiResponder {
public:
    virtual ~IPimMidiResponder() = default;
    virtual bool OnIdentityRequest(const CPimLongMessage& message) = 0;
    virtual bool OnRq1(const CPimQuorixMessage& message) = 0;
};

// Takes what an input device receives: data messages into the root structs,
// channel messages into the MIDI struct, answers to the requester.
class CPimMidiIn : public CPimMidi {
public:
    virtual ~CPimMidiIn() = default;

    // Common attributes, then "midiOutRef".
    bool Read(CPimTags& tags);
    // Resolves the names read; false with a line on the error output.
    bool Link(IPimBufferManager& buffers, class CPimMidiManager& manager);
    // One complete received message.
    virtual void Receive(const CPimMidiBytes& bytes);

    void SetRequester(CPimMidiRequester* requester) { m_requester = requester; }
    CPimMidiRequester* GetRequester() const { return m_requester; }
    void SetResponder(IPimMidiResponder* responder) { m_responder = responder; }
    const std::vector<IPimRootStruct*>& GetRootStructs() const { return m_rootStructs; }
    IPimMidiStruct* GetMidiStruct() const { return m_midiStruct; }
    CPimMidiOut* GetThruOutput() const { return m_thru; }

private:
    void ReceiveMakerMessage(const CPimMidiBytes& bytes);
    void ReceiveLongMessage(const CPimMidiBytes& bytes);
    void ReceiveShortMessage(const CPimMidiBytes& bytes);
    void PassThru(const CPimMidiBytes& bytes) const;
    void UpdateViews() const;

    std::vector<IPimRootStruct*> m_rootStructs;
    IPimMidiStruct* m_midiStruct = nullptr;
    CPimMidiRequester* m_requester = nullptr;
    IPimMidiResponder* m_responder = nullptr;
    std::string m_thruName;
    CPimMidiOut* m_thru = nullptr;
    IPimBufferManager* m_buffers = nullptr;
};

// Sends what the tree asks for and keeps the bytes of the last message sent. Without
// an output device the messages go nowhere, which is not an error.
class CPimMidiOut : public CPimMidi, public IPimMidiOut {
public:
    virtual ~CPimMidiOut() = default;

    // Common attributes, then "midiMessageValueRef".
    bool Read(CPimTags& tags);
    bool Link(IPimBufferManager& buffers);

    void SendShortMessage(const CPimShortMessage& message) override;
    void SendLongMessage(const CPimLongMessage& message) override;
    void SendMakerMessage(const CPimQuorixMessage& message) override;
    void SendDt1(const CPimAddress& start, const std::vector<std::uint8_t>& data) override;
    void SendRq1(const CPimAddress& start, std::int32_t size) override;
    std::vector<std::uint8_t> GetLastMessage() const override { return m_lastMessage; }

    // The maker message this output would send: DT1 (0x12) or RQ1 (0x11).
    CPimQuorixMessage MakeMessage(std::uint8_t command, const CPimAddress& start, const CPimMidiBytes& body) const;

    void SetOutputDevice(CPimMidiOutDevice* device) { m_device = device; }
    CPimMidiOutDevice* GetOutputDevice() const { return m_device; }
    const std::string& GetMessageValueName() const { return m_messageValueName; }

private:
    void Send(const CPimMidiBytes& bytes);

    CPimMidiOutDevice* m_device = nullptr;
    CPimMidiBytes m_lastMessage;
    std::string m_messageValueName;
};

// Something that counts steps of a long request.
class IPimProgress {
public:
    virtual void Step() = 0;

protected:
    ~IPimProgress() = default;
};

// Sends a request and polls its input until the matching answer arrives. Blocks
// the calling thread for up to tries x timeout.
class CPimMidiRequester {
public:
    enum EState { kIdle = 0, kWaitingDt1 = 1, kDt1Matched = 2, kWaitingUniversal = 3, kUniversalMatched = 4 };

    virtual ~CPimMidiRequester() = default;

    virtual bool OnShortMessage(const CPimShortMessage& message);
    virtual bool OnUniversalMessage(const CPimLongMessage& message);
    // Matches only one answer of exactly the requested address and size.
    virtual bool OnDt1(const CPimQuorixMessage& message);
    virtual bool RequestUniversal(const CPimLongMessage& message);
    virtual bool RequestData(const CPimAddress& start, std::int32_t size);

    // Each child struct in order, stopping at the first failure; a struct without
    // child list as one range.
    bool RequestStruct(const CPimStruct& structure, IPimProgress* progress);
    bool RequestValue(const CPimBuffer& buffer, IPimProgress* progress);

    void SetInput(CPimMidiIn* input) { m_input = input; }
    void SetOutput(CPimMidiOut* output) { m_output = output; }
    void SetTimeout(std::int32_t milliseconds) { m_timeout = milliseconds; }
    void SetTries(std::int32_t tries) { m_tries = tries; }
    int GetState() const { return m_state; }

private:
    // Sends with `send` and polls until the state is `matched`, `m_tries` times.
    template <typename Send>
    bool Request(int waiting, int matched, Send send);

    CPimMidiIn* m_input = nullptr;
    CPimMidiOut* m_output = nullptr;
    std::int32_t m_timeout = 3000;
    std::int32_t m_tries = 2;
    int m_state = kIdle;
    CPimMidiBytes m_expectedAddress;
    std::int32_t m_expectedSize = 0;
    std::uint8_t m_expectedSubId = 0;
};

// Sends data messages with the pause a device needs between them.
class CPimMidiSender {
public:
    virtual ~CPimMidiSender() = default;
    bool Send(const CPimAddress& start, const CPimMidiBytes& data);
    void SetOutput(CPimMidiOut* output) { m_output = output; }

private:
    CPimMidiOut* m_output = nullptr;
};

// The framework's lock. Nothing in the framework takes it; the window layer may
// install a real one.
class CPimMutex {
public:
    virtual ~CPimMutex() = default;
    virtual void Lock() {}
    virtual void Unlock() {}

    static CPimMutex& GetInstance();
    // Null restores the do-nothing lock.
    static void Install(CPimMutex* mutex);
};

// Mirrors an output's last message as hexadecimal text in a string value.
class CPimMidiMessageValueOperator : public IPimValueOperator {
public:
    bool Bind(IPimMidiOut* output, const std::string& valueName);
    // The text padded to the value's size; sets and marks the value when it differs.
    void Update() override;
    // The value's text without trailing blanks.
    std::string GetText() const override;
    CPimValue* GetValue() const { return m_reference.GetValue(); }

private:
    IPimMidiOut* m_output = nullptr;
    CPimValueReference m_reference;
};

// Gives the value tree the MIDI layer's structs and value operators; the MIDI manager
// does it when it is made, and code that builds trees without one calls it first.
void PimInstallMidiLayer();

// The status bytes a MIDI stream can carry as messages: false for system common
// bytes without a message of their own (0xF1..0xF6) and real-time bytes (0xF8..0xFF).
bool PimIsMidiMessageStatus(std::uint8_t byte);
// Shows a message of the language table in a message box, as a failed request does.
void PimShowMidiMessage(int messageId);

using CPimMidiInDevices = std::vector<std::unique_ptr<CPimMidiInDevice>>;
using CPimMidiOutDevices = std::vector<std::unique_ptr<CPimMidiOutDevice>>;

// Builds the inputs and outputs the script declares and links them to the value tree.
class CPimMidiManager : public APimMidiManager {
public:
    CPimMidiManager();
    CPimMidiManager(const CPimMidiManager&) = delete;
    CPimMidiManager& operator=(const CPimMidiManager&) = delete;
    ~CPimMidiManager() override;

    // The manager framework code reaches without a root at hand; Create publishes it.
    static CPimMidiManager* GetInstance();
    static void Publish(CPimMidiManager* manager);

    // Moves the midiIn and midiOut declarations out of what the script reader collected.
    void TakeDefinitions(CPimScriptDefinitions& definitions);
    // Takes the declarations from the framework's script when none were taken before.
    bool Create(CPimBufferManager& buffers) override;
    bool Create(IPimBufferManager& buffers);
    void Close() override { Destroy(); }
    void Destroy();
    void SetErrorTextOut(CPimTextOut* out) override { m_errorOutput = out; }
    CPimTextOut* GetErrorTextOut() const { return m_errorOutput; }
    void Dump(CPimTextOut& out) const override;

    CPimElementDefinitions& GetInputDeclarations() { return m_inputDeclarations; }
    CPimElementDefinitions& GetOutputDeclarations() { return m_outputDeclarations; }
    const std::vector<std::unique_ptr<CPimMidiIn>>& GetInputs() const { return m_inputs; }
    const std::vector<std::unique_ptr<CPimMidiOut>>& GetOutputs() const { return m_outputs; }
    CPimMidiInDevices& GetInputDevices() { return m_inputDevices; }
    CPimMidiOutDevices& GetOutputDevices() { return m_outputDevices; }
    IPimBufferManager* GetBufferManager() const { return m_buffers; }

    CPimMidiOut* FindOutput(const std::string& name) const;
    std::vector<CPimMidiIn*> FindInputsOfRootStruct(const IPimRootStruct* root) const;
    CPimMidiInDevice* FindInputDevice(const CPimMidiIn* input) const;
    void PollInput(const CPimMidiIn* input);
    std::vector<CPimMidiOut*> GetOutputsOfDevice(const CPimMidiOutDevice* device) const;

private:
    // Builds one port per declaration; false with its lines on the error output.
    template <typename Port>
    bool ReadDeclarations(const CPimElementDefinitions& declarations, std::vector<std::unique_ptr<Port>>& ports,
                          const char* failure);

    bool m_declarationsTaken = false;
    CPimElementDefinitions m_inputDeclarations;
    CPimElementDefinitions m_outputDeclarations;
    std::vector<std::unique_ptr<CPimMidiIn>> m_inputs;
    std::vector<std::unique_ptr<CPimMidiOut>> m_outputs;
    CPimMidiInDevices m_inputDevices;
    CPimMidiOutDevices m_outputDevices;
    IPimBufferManager* m_buffers = nullptr;
    CPimTextOut* m_errorOutput = nullptr;
};
