/*
 * Moves MIDI messages between devices and the structs that hold their data. Each port first reads
 * its settings from script tags and is then linked, which turns the stored names into pointers. An
 * input sorts what it receives, stores it, tells its requester and passes it on to a through
 * output; an output frames data and requests with its own ids. A requester sends through an output
 * and polls its input until a received message changes its state. The manager owns the ports and
 * devices and publishes itself for the rest of the program.
 */
#include "framework/midi/PimMidi.h"

#include "foundation/gt/TimeoutTable.h"
#include "framework/values/PimBufferManager.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/core/PimFramework.h"
#include "framework/midi/PimMidiStruct.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimStruct.h"
#include "framework/script/PimTextOut.h"
#include "platform/Clock.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kRq1 = 0x11;
constexpr std::uint8_t kDt1 = 0x12;

// Returned by reference so that Publish can assign it and GetInstance can read it through the same
// function.
CPimMidiManager*& PublishedManager() {
    static CPimMidiManager* manager = nullptr;
    return manager;
}

CPimTextOut* ErrorOutput() {
    CPimMidiManager* manager = CPimMidiManager::GetInstance();
    return manager ? manager->GetErrorTextOut() : PimGetFramework().GetErrorTextOut();
}

// Removes the tags `read` takes; false as soon as it fails.
template <typename Read>
bool TakeTags(CPimTags& tags, Read read) {
    for (auto tag = tags.begin(); tag != tags.end();) {
        bool taken = false;
        if (!read(*tag, taken)) {
            return false;
        }
        // erase returns the tag after the removed one, so the iterator advances by itself only
        // when the tag stays.
        tag = taken ? tags.erase(tag) : tag + 1;
    }
    return true;
}

} // namespace

// ---- CPimMidi ----

bool CPimMidi::Read(CPimTags& tags) {
    return TakeTags(tags, [&](CPimTag& tag, bool& taken) {
        // Assumes the tag is known; the last branch takes that back, leaving the tag in the list
        // for the derived port's Read and then for the manager, which rejects leftovers.
        taken = true;
        if (tag.name == "name") {
            m_name = tag.content;
        } else if (tag.name == "modelID") {
            // Parsed into a local, so an invalid text leaves the model id as it was.
            CPimMidiBytes bytes;
            if (!PimScanHexBytes(tag.content, bytes)) {
                PimWriteErrorTo(ErrorOutput(), "MIDI %s modelID is invalid. : %s\n", m_name.c_str(), tag.content.c_str());
                return false;
            }
            m_modelId = std::move(bytes);
        } else if (tag.name == "rootStructRef" || tag.name == "rootStruct") {
            // Both spellings append, so a port can name several root structs, while a repeated tag
            // of the other kinds replaces the earlier value.
            m_rootStructNames.push_back(tag.content);
        } else if (tag.name == "midiStructRef") {
            m_midiStructName = tag.content;
        } else if (tag.name == "addressSize") {
            std::int32_t size = 0;
            if (!PimScanLong(tag.content, size)) {
                PimWriteErrorTo(ErrorOutput(), "MIDI %s addressSize is invalid. : %s\n", m_name.c_str(),
                                tag.content.c_str());
                return false;
            }
            // This size sets how many address bytes are parsed from and written to each message,
            // so it is checked before it is stored.
            if (size < 1 || size > 4) {
                PimWriteErrorTo(ErrorOutput(), "MIDI %s addressSize must be 1 through 4.\n", m_name.c_str());
                return false;
            }
            m_addressSize = size;
        } else {
            taken = false;
        }
        return true;
    });
}

void CPimMidi::Dump(CPimTextOut& out) const {
    out.Indent(4);
    out.Write(m_name + ", ");
    out.WriteFormat("venderId=%d, ", m_vendorId);
    out.WriteFormat("deviceId=%d, ", m_deviceId);
    out.Write("modelId=");
    for (const std::uint8_t byte : m_modelId) {
        out.WriteFormat("%02X ", byte);
    }
    out.Write(", ");
    out.WriteFormat("addressSize=%d\n", static_cast<int>(m_addressSize));
    out.Indent(-4);
}

// ---- CPimMidiIn ----

bool CPimMidiIn::Read(CPimTags& tags) {
    if (!CPimMidi::Read(tags)) {
        return false;
    }
    return TakeTags(tags, [&](CPimTag& tag, bool& taken) {
        taken = tag.name == "midiOutRef";
        if (taken) {
            m_thruName = tag.content;
        }
        return true;
    });
}

bool CPimMidiIn::Link(IPimBufferManager& buffers, CPimMidiManager& manager) {
    m_buffers = &buffers;
    // Cleared so that linking again does not list the roots twice.
    m_rootStructs.clear();
    for (const std::string& name : GetRootStructNames()) {
        IPimRootStruct* root = buffers.FindRootStruct(name);
        if (!root) {
            PimWriteErrorTo(ErrorOutput(), "Unable to convert root struct name %s to struct.\n", name.c_str());
            return false;
        }
        m_rootStructs.push_back(root);
    }
    if (!GetMidiStructName().empty()) {
        m_midiStruct = buffers.FindMidiStruct(GetMidiStructName());
        if (!m_midiStruct) {
            PimWriteErrorTo(ErrorOutput(), "Unable to convert MIDI struct name %s to struct.\n",
                            GetMidiStructName().c_str());
            return false;
        }
    }
    if (!m_thruName.empty()) {
        // The lookup goes through the manager's outputs, so these must have been read before any
        // input is linked.
        m_thru = manager.FindOutput(m_thruName);
        if (!m_thru) {
            PimWriteErrorTo(ErrorOutput(), "Unable to convert MIDI output name %s to MIDI output.\n", m_thruName.c_str());
            return false;
        }
    }
    return true;
}

// Sorts by the first bytes: F0 41 goes to the maker handler, any other F0 to the universal one, F8
// and above straight to the through output, and the rest, such as 90, to the short message
// handler. The 0x41 test must come before the plain 0xF0 test, which would catch it too.
void CPimMidiIn::Receive(const CPimMidiBytes& bytes) {
    if (bytes.empty()) {
        return;
    }
    if (bytes[0] == 0xF0 && bytes.size() > 1 && bytes[1] == 0x41) {
        ReceiveMakerMessage(bytes);
    } else if (bytes[0] == 0xF0) {
        ReceiveLongMessage(bytes);
    } else if (bytes[0] >= 0xF8) {
        PassThru(bytes);
    } else {
        ReceiveShortMessage(bytes);
    }
}

void CPimMidiIn::ReceiveMakerMessage(const CPimMidiBytes& bytes) {
    CPimQuorixMessage message;
    if (!message.Parse(bytes, GetAddressSize())) {
        return;
    }
    // All three ids must match this port's settings; a message for another device or model is
    // dropped without being passed on.
    if (message.GetManufacturerId() != GetVendorId() || message.GetModelId() != GetModelId() ||
        message.GetDeviceId() != GetDeviceId()) {
        return;
    }
    const CPimMidiBytes command = message.GetCommandId();
    // A request goes to the responder alone and is neither stored nor passed on.
    if (command == CPimMidiBytes{kRq1}) {
        if (m_responder) {
            m_responder->OnRq1(message);
        }
        return;
    }
    if (command != CPimMidiBytes{kDt1} || message.GetChecksum() != message.ComputeChecksum()) {
        return;
    }
    const CPimMidiBytes address = message.GetAddress();
    const CPimMidiBytes data = message.GetData();
    // Each listed root is offered the data and judges by the address whether to store it.
    for (IPimRootStruct* root : m_rootStructs) {
        if (root->StoreReceivedData(address, data)) {
            UpdateViews();
        }
    }
    // Told after the data is stored, so a caller waiting in Request finds the new values in place
    // when it returns.
    if (m_requester) {
        m_requester->OnDt1(message);
    }
    PassThru(bytes);
}

void CPimMidiIn::ReceiveLongMessage(const CPimMidiBytes& bytes) {
    CPimLongMessage message;
    if (!message.SetBytes(bytes)) {
        return;
    }
    // Reading the second byte relies on SetBytes having turned down a lone 0xF0.
    const std::uint8_t kind = bytes[1];
    // An identity request, such as F0 7E 10 06 01 F7, is for the responder alone. The size test
    // must come first, as bytes 3 and 4 are read after it.
    if (kind == 0x7E && bytes.size() > 4 && bytes[3] == 0x06 && bytes[4] == 0x01) {
        if (m_responder) {
            m_responder->OnIdentityRequest(message);
        }
        return;
    }
    // Only the universal kinds 0x7E and 0x7F go further; other makers' messages end here, without
    // being passed on.
    if (kind != 0x7E && kind != 0x7F) {
        return;
    }
    if (m_midiStruct && m_midiStruct->ReceiveUniversalMessage(message)) {
        UpdateViews();
    }
    if (m_requester) {
        m_requester->OnUniversalMessage(message);
    }
    PassThru(bytes);
}

void CPimMidiIn::ReceiveShortMessage(const CPimMidiBytes& bytes) {
    const CPimShortMessage message(bytes);
    if (m_midiStruct && m_midiStruct->ReceiveChannelMessage(message)) {
        UpdateViews();
    }
    if (m_requester) {
        m_requester->OnShortMessage(message);
    }
    PassThru(bytes);
}

// Sends on the device itself rather than through CPimMidiOut::Send, so the output's last message
// is not replaced by one passed through.
void CPimMidiIn::PassThru(const CPimMidiBytes& bytes) const {
    if (m_thru && m_thru->GetOutputDevice()) {
        m_thru->GetOutputDevice()->Send(bytes);
    }
}

void CPimMidiIn::UpdateViews() const {
    // An input that has not been linked has no buffer manager of its own and uses the published
    // one.
    IPimBufferManager* buffers = m_buffers ? m_buffers : CPimBufferManager::GetInstance();
    if (buffers) {
        buffers->UpdateViews();
        buffers->ClearChanged();
    }
}

// ---- CPimMidiOut ----

bool CPimMidiOut::Read(CPimTags& tags) {
    if (!CPimMidi::Read(tags)) {
        return false;
    }
    return TakeTags(tags, [&](CPimTag& tag, bool& taken) {
        taken = tag.name == "midiMessageValueRef";
        if (taken) {
            m_messageValueName = tag.content;
        }
        return true;
    });
}

bool CPimMidiOut::Link(IPimBufferManager& buffers) {
    for (const std::string& name : GetRootStructNames()) {
        IPimRootStruct* root = buffers.FindRootStruct(name);
        if (!root) {
            PimWriteErrorTo(ErrorOutput(), "Unable to convert root struct name %s to struct.\n", name.c_str());
            return false;
        }
        // A root sends through one output, so linking fails when a second output names it, and
        // also when one output names it twice.
        if (root->GetMidiOut()) {
            PimWriteErrorTo(ErrorOutput(), "Unable to associate root struct %s to plural MIDI outputs.\n", name.c_str());
            return false;
        }
        root->SetMidiOut(this);
    }
    if (!GetMidiStructName().empty()) {
        IPimRootStruct* midi = buffers.FindRootStruct(GetMidiStructName());
        if (!midi) {
            PimWriteErrorTo(ErrorOutput(), "Unable to convert MIDI struct name %s to struct.\n",
                            GetMidiStructName().c_str());
            return false;
        }
        midi->SetMidiOut(this);
    }
    if (!m_messageValueName.empty() && !buffers.AddMidiMessageValueOperator(this, m_messageValueName)) {
        PimWriteErrorTo(ErrorOutput(), "Unable to create MIDI message value operator %s.\n", m_messageValueName.c_str());
        return false;
    }
    return true;
}

void CPimMidiOut::Send(const CPimMidiBytes& bytes) {
    if (m_device) {
        m_device->Send(bytes);
    }
    // Recorded even without a device, so GetLastMessage follows what the program sent whether or
    // not a device is attached.
    m_lastMessage = bytes;
}

void CPimMidiOut::SendShortMessage(const CPimShortMessage& message) { Send(message.GetBytes()); }

void CPimMidiOut::SendLongMessage(const CPimLongMessage& message) { Send(message.GetBytes()); }

void CPimMidiOut::SendMakerMessage(const CPimQuorixMessage& message) { Send(message.GetBytes()); }

CPimQuorixMessage CPimMidiOut::MakeMessage(std::uint8_t command, const CPimAddress& start,
                                           const CPimMidiBytes& body) const {
    CPimQuorixMessage message;
    message.SetManufacturerId(GetVendorId());
    message.SetDeviceId(GetDeviceId());
    message.SetModelId(GetModelId());
    message.SetCommandId({command});
    message.SetAddress(start.ToBytes(GetAddressSize()));
    message.SetData(body);
    // Must come last, since the checksum is worked out from the fields set above.
    message.UpdateChecksum();
    return message;
}

void CPimMidiOut::SendDt1(const CPimAddress& start, const std::vector<std::uint8_t>& data) {
    SendMakerMessage(MakeMessage(kDt1, start, data));
}

void CPimMidiOut::SendRq1(const CPimAddress& start, std::int32_t size) {
    // The body of a request is the size wanted, written in as many bytes as an address; with an
    // address size of 3 it takes three.
    SendMakerMessage(MakeMessage(kRq1, start, CPimAddress(size).ToBytes(GetAddressSize())));
}

// ---- CPimMidiRequester ----

bool CPimMidiRequester::OnShortMessage(const CPimShortMessage& message) {
    (void)message;
    return true;
}

bool CPimMidiRequester::OnUniversalMessage(const CPimLongMessage& message) {
    const CPimMidiBytes& bytes = message.GetBytes();
    // Byte 3 is the sub-id after F0, the kind and the device. A request F0 7E 10 06 01 F7 expects
    // 06, which a reply starting F0 7E 10 06 02 meets.
    if (m_state != kWaitingUniversal || bytes.size() <= 3 || bytes[3] != m_expectedSubId) {
        return false;
    }
    m_state = kUniversalMatched;
    return true;
}

bool CPimMidiRequester::OnDt1(const CPimQuorixMessage& message) {
    // Both address and size must equal what was asked for, so other data arriving meanwhile is
    // stored by the input but does not end the wait.
    if (m_state != kWaitingDt1 || message.GetAddress() != m_expectedAddress ||
        message.GetDataSize() != m_expectedSize) {
        return false;
    }
    m_state = kDt1Matched;
    return true;
}

// Sends and then polls until a handler above moves m_state from `waiting` to `matched`. Polling
// the input's device is what brings messages to CPimMidiIn::Receive, which calls those handlers.
template <typename Send>
bool CPimMidiRequester::Request(int waiting, int matched, Send send) {
    if (!m_input || !m_output) {
        return false;
    }
    CPimMidiManager* manager = CPimMidiManager::GetInstance();
    Platform::IClock& clock = Platform::GetClock();
    for (std::int32_t attempt = 0; attempt < m_tries; ++attempt) {
        // Set before sending, so that an answer arriving during the send already counts.
        m_state = waiting;
        send();
        // Polls without a pause: the answer is stored before the call returns.
        const std::uint32_t start = clock.GetTickCount();
        // Each try has the full timeout to itself; with 3 tries and a timeout of 500, failure is
        // reported after about 1500 ticks.
        while (Platform::TickDifference(clock.GetTickCount(), start) < m_timeout) {
            if (manager) {
                manager->PollInput(m_input);
            }
            if (m_state == matched) {
                m_state = kIdle;
                return true;
            }
        }
    }
    // The user is alerted once, after the last try. Going back to idle makes the handlers ignore
    // an answer that comes later.
    PimAlertMessage(2);
    m_state = kIdle;
    return false;
}

bool CPimMidiRequester::RequestData(const CPimAddress& start, std::int32_t size) {
    // The address width comes from the output. Without one, Request fails before it calls the
    // lambda, so the lambda can use m_output untested.
    if (m_output) {
        m_expectedAddress = start.ToBytes(m_output->GetAddressSize());
    }
    m_expectedSize = size;
    return Request(kWaitingDt1, kDt1Matched, [&] { m_output->SendRq1(start, size); });
}

bool CPimMidiRequester::RequestUniversal(const CPimLongMessage& message) {
    m_expectedAddress.clear();
    m_expectedSize = 0;
    const CPimMidiBytes& bytes = message.GetBytes();
    // A message too short to have a sub-id expects 0.
    m_expectedSubId = bytes.size() > 3 ? bytes[3] : 0;
    return Request(kWaitingUniversal, kUniversalMatched, [&] { m_output->SendLongMessage(message); });
}

bool CPimMidiRequester::RequestValue(const CPimBuffer& buffer, IPimProgress* progress) {
    // Stepped before the request, so one that fails is counted as well.
    if (progress) {
        progress->Step();
    }
    const CPimAddressRange range = buffer.GetAbsoluteRange();
    return RequestData(CPimAddress(range.GetBegin()), range.GetSize());
}

bool CPimMidiRequester::RequestStruct(const CPimStruct& structure, IPimProgress* progress) {
    const CPimStructList* children = structure.GetChildStructs();
    // Only structs without a child list are requested, each with one message. A struct holding A
    // and B, where B holds B1 and B2, requests A, B1 and B2 in that order, and the first failure
    // skips the rest.
    if (!children) {
        return RequestValue(structure, progress);
    }
    for (const auto& child : *children) {
        if (!RequestStruct(*child, progress)) {
            return false;
        }
    }
    return true;
}

// ---- CPimMidiSender, CPimMutex ----

bool CPimMidiSender::Send(const CPimAddress& start, const CPimMidiBytes& data) {
    if (m_output) {
        m_output->SendDt1(start, data);
    }
    // A device needs a moment to store what it was sent before the next message.
    GT::Sleep(20);
    return true;
}

namespace {
CPimMutex*& InstalledMutex() {
    static CPimMutex* mutex = nullptr;
    return mutex;
}
} // namespace

CPimMutex& CPimMutex::GetInstance() {
    static CPimMutex none;
    // The plain object is put in place whenever none is installed, so the reference is valid even
    // after Install(nullptr).
    if (!InstalledMutex()) {
        InstalledMutex() = &none;
    }
    return *InstalledMutex();
}

// Keeps just the pointer, so the object must live for as long as it is installed.
void CPimMutex::Install(CPimMutex* mutex) { InstalledMutex() = mutex; }

// ---- CPimMidiMessageValueOperator ----

bool CPimMidiMessageValueOperator::Bind(IPimMidiOut* output, const std::string& valueName) {
    m_output = output;
    m_reference = CPimValueReference(valueName);
    // False when the name resolves to no value, which makes CreateMessageValueOperator drop the
    // operator and return null.
    return m_reference.Resolve();
}

// Shows the output's last message as hex text in the bound value, and leaves the value as it is
// when the message is empty, too long or does not fit.
void CPimMidiMessageValueOperator::Update() {
    CPimValue* value = m_reference.GetValue();
    if (!value || !m_output) {
        return;
    }
    const CPimMidiBytes message = m_output->GetLastMessage();
    if (message.empty() || message.size() > 256) {
        return;
    }
    std::string text;
    for (const std::uint8_t byte : message) {
        ML::AppendHexByte(text, byte);
    }
    // Drops the separator after the last byte; the empty test above guarantees there is a
    // character to drop. The bytes 90 30 64 give "90 30 64", 8 characters, which a value of size 7
    // cannot take and one of size 10 gets with two spaces added.
    text.pop_back();
    // A negative size becomes 0 before the cast, which would otherwise turn it into a huge number.
    const auto size = static_cast<std::size_t>(std::max(value->GetSize(), 0));
    if (text.size() > size) {
        return;
    }
    text.resize(size, ' ');
    // Compared after padding, so repeating the same message does not mark the value as changed.
    if (text != value->GetString()) {
        value->SetString(text);
        if (CPimBufferManager* buffers = CPimBufferManager::GetInstance()) {
            buffers->MarkChanged(*value);
        }
    }
}

std::string CPimMidiMessageValueOperator::GetText() const {
    CPimValue* value = m_reference.GetValue();
    if (!value) {
        return {};
    }
    std::string text = value->GetString();
    const auto last = text.find_last_not_of(' ');
    // Removes the padding Update added. A text of spaces alone has no last character, so it is
    // erased from 0 and comes back empty.
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

namespace {

// Gives out the MIDI structs and operators through an interface, so callers need not know their
// classes. It has no state, and one instance serves all managers.
class CPimMidiLayer final : public IPimMidiLayer {
public:
    std::unique_ptr<CPimStruct> CreateMidiStruct() override { return std::make_unique<CPimMidiStruct>(); }
    bool CreateMidiStructs(const CPimElementDefinitions& elements, CPimStructList& output,
                           CPimTextOut* errors) override {
        return PimCreateMidiStructs(elements, output, errors);
    }
    IPimMidiStruct* AsMidiStruct(CPimStruct& structure) override { return dynamic_cast<IPimMidiStruct*>(&structure); }
    std::unique_ptr<IPimValueOperator> CreateMessageValueOperator(IPimMidiOut* output,
                                                                  const std::string& valueName) override {
        auto item = std::make_unique<CPimMidiMessageValueOperator>();
        if (!item->Bind(output, valueName)) {
            return nullptr;
        }
        return item;
    }
};

} // namespace

void PimInstallMidiLayer() {
    // Static because PimSetMidiLayer is given its address; calling this again for another manager
    // installs the same object.
    static CPimMidiLayer layer;
    PimSetMidiLayer(&layer);
}

// F0, F7 and channel statuses such as 90 give true, F1 to F6 and F8 to FF false. A data byte such
// as 40 also gives true, so the byte must already be known to be a status.
bool PimIsMidiMessageStatus(std::uint8_t byte) { return !((byte >= 0xF1 && byte <= 0xF6) || byte >= 0xF8); }

void PimShowMidiMessage(int messageId) { PimAlertMessage(messageId); }

// ---- CPimMidiManager ----

CPimMidiManager::CPimMidiManager() { PimInstallMidiLayer(); }

CPimMidiManager::~CPimMidiManager() {
    // The ports are torn down while this manager is still published. The pointer is then cleared
    // only if it is this one, so another manager's publication stays.
    Destroy();
    if (GetInstance() == this) {
        Publish(nullptr);
    }
}

CPimMidiManager* CPimMidiManager::GetInstance() { return PublishedManager(); }

void CPimMidiManager::Publish(CPimMidiManager* manager) { PublishedManager() = manager; }

void CPimMidiManager::TakeDefinitions(CPimScriptDefinitions& definitions) {
    m_inputDeclarations = std::move(definitions.midiIns);
    m_outputDeclarations = std::move(definitions.midiOuts);
    // A moved-from vector has no specified content, so both are emptied explicitly.
    definitions.midiIns.clear();
    definitions.midiOuts.clear();
    m_declarationsTaken = true;
}

template <typename Port>
bool CPimMidiManager::ReadDeclarations(const CPimElementDefinitions& declarations,
                                       std::vector<std::unique_ptr<Port>>& ports, const char* failure) {
    for (const CPimElementDefinition& declaration : declarations) {
        // The list owns the port before it is read, so a port that fails stays there until
        // Destroy. The reference stays good as the list grows, because the port itself is on the
        // heap.
        Port& port = *ports.emplace_back(std::make_unique<Port>());
        // Read erases the tags it takes, so it works on a copy, and whatever is left over is an
        // unknown tag.
        CPimTags tags = declaration.tags;
        if (!port.Read(tags)) {
            PimWriteErrorTo(m_errorOutput, failure, declaration.type.c_str());
            return false;
        }
        if (!tags.empty()) {
            PimReportUnknownMidiTags(m_errorOutput, port.GetName(), tags);
            return false;
        }
    }
    return true;
}

bool CPimMidiManager::Create(CPimBufferManager& buffers) { return Create(static_cast<IPimBufferManager&>(buffers)); }

bool CPimMidiManager::Create(IPimBufferManager& buffers) {
    // Published first because the ports report errors through ErrorOutput, which asks for the
    // published manager.
    Publish(this);
    if (!m_declarationsTaken) {
        TakeDefinitions(PimGetFramework().GetScriptDefinitions());
    }
    m_buffers = &buffers;
    // Both kinds are read before any is linked, since an input looks up its through output by
    // name.
    if (!ReadDeclarations(m_inputDeclarations, m_inputs, "Unable to convert element definitions %s to MIDI in.\n") ||
        !ReadDeclarations(m_outputDeclarations, m_outputs, "Unable to convert element definitions %s to MIDI out.\n")) {
        return false;
    }
    for (const auto& input : m_inputs) {
        if (!input->Link(buffers, *this)) {
            PimWriteErrorTo(m_errorOutput, "Unable to create MIDI in %s.\n", input->GetName().c_str());
            return false;
        }
    }
    for (const auto& output : m_outputs) {
        if (!output->Link(buffers)) {
            PimWriteErrorTo(m_errorOutput, "Unable to create MIDI out %s.\n", output->GetName().c_str());
            return false;
        }
    }
    return true;
}

void CPimMidiManager::Destroy() {
    m_inputDeclarations.clear();
    m_outputDeclarations.clear();
    // Lets a later Create take the framework's definitions again.
    m_declarationsTaken = false;
    // Inputs go before the outputs they may point to, and the ports before the devices.
    m_inputs.clear();
    m_outputs.clear();
    m_inputDevices.clear();
    m_outputDevices.clear();
    m_buffers = nullptr;
}

void CPimMidiManager::Dump(CPimTextOut& out) const {
    out.Indent(4);
    out.Write("<!-- MIDI inputs -->\n");
    for (const auto& input : m_inputs) {
        input->Dump(out);
    }
    out.Write("<!-- MIDI outputs -->\n");
    for (const auto& output : m_outputs) {
        output->Dump(out);
    }
    out.Indent(-4);
}

CPimMidiOut* CPimMidiManager::FindOutput(const std::string& name) const {
    for (const auto& output : m_outputs) {
        if (output->GetName() == name) {
            return output.get();
        }
    }
    return nullptr;
}

// The result follows declaration order, on which callers taking the first entry depend; an input
// listing the root twice appears twice.
std::vector<CPimMidiIn*> CPimMidiManager::FindInputsOfRootStruct(const IPimRootStruct* root) const {
    std::vector<CPimMidiIn*> found;
    for (const auto& input : m_inputs) {
        for (const IPimRootStruct* listed : input->GetRootStructs()) {
            if (listed == root) {
                found.push_back(input.get());
            }
        }
    }
    return found;
}

CPimMidiInDevice* CPimMidiManager::FindInputDevice(const CPimMidiIn* input) const {
    for (const auto& device : m_inputDevices) {
        if (device->Serves(input)) {
            return device.get();
        }
    }
    return nullptr;
}

// Does nothing when no device serves the input, in which case a waiting request runs into its
// timeout.
void CPimMidiManager::PollInput(const CPimMidiIn* input) {
    if (CPimMidiInDevice* device = FindInputDevice(input)) {
        device->Poll();
    }
}

// A null device finds the outputs that have none attached.
std::vector<CPimMidiOut*> CPimMidiManager::GetOutputsOfDevice(const CPimMidiOutDevice* device) const {
    std::vector<CPimMidiOut*> found;
    for (const auto& output : m_outputs) {
        if (output->GetOutputDevice() == device) {
            found.push_back(output.get());
        }
    }
    return found;
}
