#pragma once

#include "framework/script/PimDefinition.h"
#include "framework/values/PimStruct.h"

#include <memory>
#include <string>

class CPimTextOut;
class IPimMidiOut;
class IPimMidiStruct;

// Keeps a value in step with something outside the tree; the buffer manager updates
// every operator each time it hands the changes to the views.
class IPimValueOperator {
public:
    virtual ~IPimValueOperator() = default;
    virtual void Update() = 0;
    // The value's text as the operator last left it.
    virtual std::string GetText() const = 0;
};

// What the value tree needs of the MIDI layer, which is built on top of it: MIDI
// structs and the operators that mirror an output's messages in values. The MIDI
// layer installs its implementation (PimInstallMidiLayer); until then a tree has no
// MIDI structs, and a script that declares some does not build.
class IPimMidiLayer {
public:
    // An empty MIDI struct for the struct builder.
    virtual std::unique_ptr<CPimStruct> CreateMidiStruct() = 0;
    // Builds, attaches and checks every MIDI struct the script declares, in order;
    // false with the reasons on `errors`.
    virtual bool CreateMidiStructs(const CPimElementDefinitions& elements, CPimStructList& output,
                                   CPimTextOut* errors) = 0;
    // `structure` as a MIDI struct, or null when it is none.
    virtual IPimMidiStruct* AsMidiStruct(CPimStruct& structure) = 0;
    // An operator mirroring `output`'s last message in the string value named; null
    // when the name finds no value.
    virtual std::unique_ptr<IPimValueOperator> CreateMessageValueOperator(IPimMidiOut* output,
                                                                          const std::string& valueName) = 0;

protected:
    ~IPimMidiLayer() = default;
};

// The installed MIDI layer, or null. Installing replaces the previous one; the
// layer must outlive every tree built while it was installed.
IPimMidiLayer* PimGetMidiLayer();
void PimSetMidiLayer(IPimMidiLayer* layer);
