#pragma once

#include "framework/core/PimFunctor.h"

// "SendDt1": each named struct or value sends its bytes as data-set messages.
class FPimSendDt1 : public APimBufferFunctor {
public:
    bool ApplyToStruct(CPimStruct& structure) override;
    bool ApplyToValue(CPimValue& value) override;
};

// "SendRq1": one data request for each named struct's or value's address range;
// the answer, when one comes, is stored as any received data is.
class FPimSendRq1 : public APimBufferFunctor {
public:
    bool ApplyToStruct(CPimStruct& structure) override;
    bool ApplyToValue(CPimValue& value) override;
};

// "RequestRq1Dt1": requests each named struct or value through the requester of the
// first MIDI input serving its root struct, and waits for the answer.
class FPimRequestRq1Dt1 : public APimBufferFunctor {
public:
    bool ApplyToStruct(CPimStruct& structure) override;
    bool ApplyToValue(CPimValue& value) override;
};
