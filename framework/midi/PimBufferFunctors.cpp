/*
 * Three functors act on the structs and values a script names. One sends their bytes, one sends a
 * data request and returns at once, and one requests and waits for the answer. The request-only
 * functor uses the MIDI output of the buffer's root struct, while the waiting one uses the
 * requester of an input that lists that root.
 */
#include "framework/midi/PimBufferFunctors.h"

#include "framework/midi/PimMidi.h"
#include "framework/values/PimStruct.h"

namespace {

IPimRootStruct* RootOf(CPimBuffer& buffer) { return dynamic_cast<IPimRootStruct*>(&buffer.GetRoot()); }

bool SendRq1(CPimBuffer& buffer) {
    IPimRootStruct* root = RootOf(buffer);
    IPimMidiOut* out = root ? root->GetMidiOut() : nullptr;
    if (!out) {
        return false;
    }
    const CPimAddressRange range = buffer.GetAbsoluteRange();
    out->SendRq1(CPimAddress(range.GetBegin()), range.GetSize());
    return true;
}

// Null when no manager is published, the root is no IPimRootStruct or no input lists it; the
// callers then report failure.
CPimMidiRequester* RequesterOf(CPimBuffer& buffer) {
    CPimMidiManager* midi = CPimMidiManager::GetInstance();
    IPimRootStruct* root = RootOf(buffer);
    if (!midi || !root) {
        return nullptr;
    }
    const std::vector<CPimMidiIn*> inputs = midi->FindInputsOfRootStruct(root);
    return inputs.empty() ? nullptr : inputs.front()->GetRequester();
}

} // namespace

bool FPimSendDt1::ApplyToStruct(CPimStruct& structure) { return structure.SendDt1(); }

bool FPimSendDt1::ApplyToValue(CPimValue& value) { return value.SendDt1(); }

bool FPimSendRq1::ApplyToStruct(CPimStruct& structure) { return SendRq1(structure); }

bool FPimSendRq1::ApplyToValue(CPimValue& value) { return SendRq1(value); }

bool FPimRequestRq1Dt1::ApplyToStruct(CPimStruct& structure) {
    CPimMidiRequester* requester = RequesterOf(structure);
    return requester && requester->RequestStruct(structure, nullptr);
}

bool FPimRequestRq1Dt1::ApplyToValue(CPimValue& value) {
    CPimMidiRequester* requester = RequesterOf(value);
    return requester && requester->RequestValue(value, nullptr);
}

void CPimFunctorManager::RegisterBufferFunctors() {
    // Function statics outlive this call, so the addresses given to Register stay valid.
    static FPimRequestRq1Dt1 request;
    static FPimSendDt1 sendDt1;
    static FPimSendRq1 sendRq1;
    m_functors.clear();
    Register("RequestRq1Dt1", &request);
    Register("SendDt1", &sendDt1);
    Register("SendRq1", &sendRq1);
}
