#pragma once

#include "sound/formats/SampleFormat.h"

#include <gtest/gtest.h>

#include <complex>
#include <type_traits>

namespace SLTest {

// Every sample-format code, for typed tests that must hold for all of them.
using AllSampleFormats = ::testing::Types<
    SL::SampleFormatConstant<SL::INTEGER8S>, SL::SampleFormatConstant<SL::INTEGER8>,
    SL::SampleFormatConstant<SL::INTEGER16>, SL::SampleFormatConstant<SL::INTEGER24>,
    SL::SampleFormatConstant<SL::INTEGER32>, SL::SampleFormatConstant<SL::FLOAT32>,
    SL::SampleFormatConstant<SL::FLOAT64>, SL::SampleFormatConstant<SL::COMPLEX32>,
    SL::SampleFormatConstant<SL::COMPLEX64>, SL::SampleFormatConstant<SL::POINT64>>;

template <class T>
struct IsComplex : std::false_type
{
};
template <class T>
struct IsComplex<std::complex<T>> : std::true_type
{
};

// A distinct non-zero sample for small i of any element type.
template <class T>
T MakeSample(int i)
{
    if constexpr (std::is_arithmetic_v<T>)
        return static_cast<T>(i);
    else if constexpr (IsComplex<T>::value)
        return T(static_cast<typename T::value_type>(i), static_cast<typename T::value_type>(-i));
    else
        return T(i, 2.0 * i);
}

} // namespace SLTest
