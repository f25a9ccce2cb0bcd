/*
 * Keeps one unowned pointer to the installed MIDI layer, initially null.
 */
#include "framework/values/PimMidiLayer.h"

namespace {

IPimMidiLayer* g_midiLayer = nullptr;

} // namespace

IPimMidiLayer* PimGetMidiLayer() { return g_midiLayer; }

void PimSetMidiLayer(IPimMidiLayer* layer) { g_midiLayer = layer; }
