#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sound/formats/BitDepth.h"
#include "sound/formats/LocationRange.h"
#include "sound/formats/SelectionRange.h"
#include "sound/formats/WaveFormat.h"

namespace SL {

class ILoop;
class IEnvelope;

// A wave's own values, apart from its entity attributes and its channels.
// Setters elsewhere store what they are given; Update repairs the numbers and
// IsValid reports them.
//
// A copy gets its own loop and envelope (clones): nothing is shared.
struct AWave
{
    AWave();
    AWave(const AWave& other);
    AWave& operator=(AWave other) noexcept;
    void swap(AWave& other) noexcept;

    CWaveFormat format;
    double sampleRate = 32000.0;
    // The sample format of the file the wave came from or goes to.
    CBitDepth bitDepth;
    // MIDI note numbers with fraction; key2 is the root key, the note at which
    // the recording sounds at its own pitch.
    double key1 = 60.0;
    double key2 = 60.0;
    double key3 = 60.0;
    double aux1 = 120.0;
    double aux2 = 120.0;
    double aux3 = 120.0;
    CLocationRange region;
    std::int32_t number = 0;
    std::vector<std::string> lines;
    std::string memo;
    CSelectionRange horizontalSelection;
    CSelectionRange verticalSelection;
    boost::shared_ptr<ILoop> loop;
    boost::shared_ptr<IEnvelope> envelope;

    // Replaces the lines by those of text, each ending at a line feed; a
    // last line without one counts too.
    void SetLines(const std::string& text);
    // Every line followed by a line feed.
    std::string GetLines() const;

    // Rate, keys and auxiliary values become 0 unless positive (NaN too),
    // number likewise; then the loop and the envelope update.
    void Update();
    // Rate, keys and auxiliary values and number not negative (NaN fails),
    // loop and envelope valid.
    bool IsValid() const;

    // Doubles compare exactly; a record is always equal to itself.
    friend bool operator==(const AWave& a, const AWave& b);
};

} // namespace SL
