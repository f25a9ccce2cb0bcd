// Plays arbitrary bytes as an SMF data file into a MIDI input that serves a small
// root struct and a MIDI struct. Every system-exclusive event reaches the input, so
// the maker-message parsing and storing behind it are fuzzed as well.
#include "framework/values/PimBufferManager.h"
#include "framework/midi/PimDataSmf.h"
#include "framework/core/PimFramework.h"
#include "framework/midi/PimMidi.h"
#include "framework/core/PimResourceManager.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The output and the input carry the same model ID and both refer to wq; the input also refers to
// the MIDI struct keys. Those references are by name, so renaming wq or keys means changing every
// place that mentions it.
const char* const kDataSmfScript = R"(
<structType><type>part</type><name>$name</name><address>$address</address>
  <value><type>int2x7</type><name>tempo</name><range>20,300</range><default>120</default></value>
  <value><type>string</type><name>title</name><size>00 04</size><default>AB</default></value>
</structType>
<structType><type>root</type><name>$name</name><address>$address</address>
  <struct><type>part</type><name>a</name><address>00 00</address></struct>
  <struct><type>part</type><name>b</name><address>01 00</address></struct>
</structType>
<struct><type>root</type><name>wq</name><address>10 00 00 00</address></struct>
<midiStruct><name>keys</name></midiStruct>
<midiOut><name>out</name><modelID>00 6B</modelID><rootStructRef>wq</rootStructRef></midiOut>
<midiIn><name>in</name><modelID>00 6B</modelID><rootStructRef>wq</rootStructRef><midiStructRef>keys</midiStructRef></midiIn>
)";

// Here midi is declared last, so it is destroyed before the buffers it was created over.
struct CDataSmfTree {
    CDataSmfTree() {
        CPimFramework& framework = PimGetFramework();
        framework.GetScriptDefinitions() = {};
        std::istringstream input(kDataSmfScript);
        framework.ReadScript(input);
        CPimResourceManager::Publish(&resources);
        CPimBufferManager::Publish(&buffers);
        resources.TakeDefinitions(framework.GetScriptDefinitions());
        buffers.TakeDefinitions(framework.GetScriptDefinitions());
        // All three managers draw on the one set of definitions the script left in the framework,
        // so each takes its share before the first Create.
        midi.TakeDefinitions(framework.GetScriptDefinitions());
        resources.Create();
        buffers.Create(nullptr, &resources);
        // Comes last because it is given the buffers, which by now hold the wq tree the script's
        // rootStructRef entries name.
        midi.Create(buffers);
    }
    CPimResourceManager resources;
    CPimBufferManager buffers;
    CPimMidiManager midi;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The tree outlives the run, while the reader below is new for each input, so no parsing state
    // passes from one file to the next.
    static CDataSmfTree tree;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    CPimDataSmfReader reader;
    // The path names part a under root wq and has to match the script; b is not named here.
    reader.Read(input, "wq.a");
    return 0;
}
