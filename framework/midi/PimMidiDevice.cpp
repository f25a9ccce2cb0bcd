/*
 * Gives devices without a name of their own a static empty one and finds an attached input by
 * comparing pointers.
 */
#include "framework/midi/PimMidiDevice.h"

#include <algorithm>

const std::string& CPimMidiDevice::GetName() const {
    static const std::string none;
    return none;
}

bool CPimMidiInDevice::Serves(const CPimMidiIn* input) const {
    return std::find(m_inputs.begin(), m_inputs.end(), input) != m_inputs.end();
}
