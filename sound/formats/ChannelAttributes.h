#pragma once

#include "sound/formats/Envelope.h"
#include "sound/formats/WaveFormat.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace SL {

// Attribute groups of a channel beyond the common ones. Sample and Location
// each stand alone; any other bit selects the whole attribute group.
struct ChannelChangeFlag
{
    enum : std::int32_t { Sample = 0x10, Location = 0x20, Level = 0x40, Pan = 0x80, PeakLevel = 0x100 };
};

// The common texts followed by "(Sample)", "(Location)", "(Level)", "(Pan)",
// "(PeakLevel)" for the bits set.
std::string ChannelChangeFlagsToText(std::int32_t flags);

// What a channel keeps beside its samples and entity attributes. The envelope
// is never empty: every way of making a record makes or clones one, and the
// other operations use it without a test.
class AChannel
{
public:
    AChannel();
    AChannel(const AChannel& other);
    AChannel& operator=(const AChannel& other);
    ~AChannel() = default;

    void swap(AChannel& other) noexcept;

    CWaveFormat GetWaveFormat() const { return m_format; }
    void SetWaveFormat(const CWaveFormat& format) { m_format = format; }
    double GetLevel() const { return m_level; }
    void SetLevel(double level) { m_level = level; }
    double GetPan() const { return m_pan; }
    void SetPan(double pan) { m_pan = pan; }
    double GetPeakLevel() const { return m_peakLevel; }
    void SetPeakLevel(double peakLevel) { m_peakLevel = peakLevel; }

    // An empty pointer puts a new envelope of no kind in place instead.
    void SetEnvelope(boost::shared_ptr<IEnvelope> envelope);
    boost::shared_ptr<IEnvelope> GetEnvelope() const { return m_envelope; }
    bool HasEnvelope() const { return static_cast<bool>(m_envelope); }
    IEnvelope* GetEnvelopeObject() { return m_envelope.get(); }
    const IEnvelope* GetEnvelopeObject() const { return m_envelope.get(); }

    // Same format, exactly equal doubles (NaN equals nothing) and equal envelopes.
    bool Equals(const AChannel& other) const;
    // Pan within [-1, 1] (NaN is not) and a valid envelope.
    bool IsValid() const;
    // Clamps the pan (NaN becomes 1), then updates the envelope.
    void Normalize();

private:
    CWaveFormat m_format;
    double m_level = 1.0;
    double m_pan = 0.0;
    double m_peakLevel = 1.0;
    boost::shared_ptr<IEnvelope> m_envelope;
};

} // namespace SL
