#pragma once

namespace SL {

// One positive linear quantity (a gain or a frequency ratio) with its
// logarithmic views. Inputs below the smallest normal double are raised to it,
// so every view of a record is finite.
//
// The conversions use the record as a floor: linear values at or below it map
// to the floor's view, and views at or below the floor's map to 0 (silence).
class CLogScaleValue
{
public:
    CLogScaleValue();
    explicit CLogScaleValue(double linear);

    void swap(CLogScaleValue& other) noexcept;

    double GetLinear() const { return m_linear; }
    double GetNaturalLog() const { return m_naturalLog; }
    double GetDecibels() const { return m_decibels; }
    double GetCents() const { return m_cents; }
    // Relative to 440 Hz.
    double GetSemitones() const { return m_semitones; }

    double ToDecibel(double x) const;
    double FromDecibel(double decibels) const;
    double ToCent(double x) const;
    double FromCent(double cents) const;
    double ToSemitone(double x) const;
    double FromSemitone(double semitones) const;
    // MIDI note numbers, 69 being 440 Hz.
    double ToKey(double frequency) const;
    double FromKey(double key) const;

    friend bool operator==(const CLogScaleValue& a, const CLogScaleValue& b);

private:
    double m_linear;
    double m_naturalLog;
    double m_decibels;
    double m_cents;
    double m_semitones;
};

} // namespace SL
