#pragma once

namespace SL {

// A wave's horizontal or vertical selection. Doubles compare exactly; an
// object is always equal to itself, even when it holds NaN.
struct CSelectionRange
{
    double first = 0.0;
    double second = 0.0;

    bool operator==(const CSelectionRange& other) const
    {
        return this == &other || (other.first == first && other.second == second);
    }
};

// A pair of doubles held by loop records; plain exact comparison, so a pair
// holding NaN is unequal even to itself.
struct CValuePair
{
    double first = 0.0;
    double second = 0.0;

    CValuePair() = default;
    CValuePair(double firstValue, double secondValue) : first(firstValue), second(secondValue) {}

    bool operator==(const CValuePair& other) const
    {
        return other.first == first && other.second == second;
    }
};

} // namespace SL
