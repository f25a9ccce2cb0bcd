/*
 * Converts linear values to decibels, cents, semitones and key numbers and back, using the stored
 * record as the floor in both directions. The constructor computes every view once. To methods
 * answer from the stored views at or below the linear floor and take a logarithm above it; From
 * methods return 0 at or below the stored view and raise a power above it.
 */
#include "sound/waves/LogScaleValue.h"

#include <cmath>
#include <limits>
#include <utility>

namespace SL {

namespace {

constexpr double kSmallest = std::numeric_limits<double>::min();

// A NaN stays NaN: only a value known to be too small is raised.
double AtLeastSmallest(double x)
{
    return x < kSmallest ? kSmallest : x;
}

// ln x / ln 2, grouped so that powers of two give whole octaves exactly.
double Log2(double x)
{
    return std::log(x) / std::log(2.0);
}

} // namespace

CLogScaleValue::CLogScaleValue() : CLogScaleValue(kSmallest)
{
}

// The other views read m_linear, so it must stay the first member declared. The semitones need
// their own raise, because dividing by 440 can fall below the smallest normal double.
CLogScaleValue::CLogScaleValue(double linear)
    : m_linear(AtLeastSmallest(linear)),
      m_naturalLog(std::log(m_linear)),
      m_decibels(20.0 * std::log10(m_linear)),
      m_cents(1200.0 * Log2(m_linear)),
      m_semitones(12.0 * Log2(AtLeastSmallest(linear / 440.0)))
{
}

void CLogScaleValue::swap(CLogScaleValue& other) noexcept
{
    std::swap(m_linear, other.m_linear);
    std::swap(m_naturalLog, other.m_naturalLog);
    std::swap(m_decibels, other.m_decibels);
    std::swap(m_cents, other.m_cents);
    std::swap(m_semitones, other.m_semitones);
}

double CLogScaleValue::ToDecibel(double x) const
{
    return x <= m_linear ? m_decibels : 20.0 * std::log10(x);
}

double CLogScaleValue::FromDecibel(double decibels) const
{
    return decibels <= m_decibels ? 0.0 : std::pow(10.0, decibels / 20.0);
}

double CLogScaleValue::ToCent(double x) const
{
    return x <= m_linear ? m_cents : 1200.0 * Log2(x);
}

double CLogScaleValue::FromCent(double cents) const
{
    return cents <= m_cents ? 0.0 : std::pow(2.0, cents / 1200.0);
}

double CLogScaleValue::ToSemitone(double x) const
{
    // Cents over 100 are semitones relative to 1; m_semitones is relative to 440 and does not fit
    // here.
    return x <= m_linear ? m_cents / 100.0 : 12.0 * Log2(x);
}

double CLogScaleValue::FromSemitone(double semitones) const
{
    return semitones <= m_cents / 100.0 ? 0.0 : std::pow(2.0, semitones / 12.0);
}

double CLogScaleValue::ToKey(double frequency) const
{
    // A frequency of 880 gives 12 * 1 + 69 = 81.
    return frequency <= m_linear ? m_semitones + 69.0 : 12.0 * Log2(frequency / 440.0) + 69.0;
}

double CLogScaleValue::FromKey(double key) const
{
    return key <= m_semitones + 69.0 ? 0.0 : 440.0 * std::pow(2.0, (key - 69.0) / 12.0);
}

bool operator==(const CLogScaleValue& a, const CLogScaleValue& b)
{
    return a.m_linear == b.m_linear && a.m_naturalLog == b.m_naturalLog && a.m_decibels == b.m_decibels
        && a.m_cents == b.m_cents && a.m_semitones == b.m_semitones;
}

} // namespace SL
