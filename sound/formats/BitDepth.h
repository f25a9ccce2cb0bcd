#pragma once

#include "foundation/gt/Enumeration.h"
#include "foundation/gt/StringTable.h"
#include "sound/formats/SampleFormat.h"

#include <string>

namespace SL {

// A sample-format code carried at run time: what a wave, a file or a buffer
// holds. Built only from codes of the table, so a CBitDepth always names one of
// the ten formats or NONE.
class CBitDepth : public GT::CEnumeration<CBitDepth>
{
public:
    using CEnumeration::CEnumeration;
    explicit CBitDepth(SampleFormatCode code) : CEnumeration(static_cast<int>(code)) {}

    static const GT::CStringTable& GetStringTable();

    // The integer PCM format of a bit count: 8 is always the unsigned
    // INTEGER8. Counts other than 8, 16, 24 and 32 throw CError.
    static CBitDepth FromBitsPerSample(int bits);
    // The float format of a bit count: FLOAT32 or FLOAT64; others throw.
    static CBitDepth FromFloatBitsPerSample(int bits);

    SampleFormatCode GetCode() const { return static_cast<SampleFormatCode>(GetValue()); }
    int GetBytesPerSample() const { return BytesPerSample(GetCode()); }

    bool IsFloat() const { return (GetCode() & 0x20000u) != 0; }
    bool IsComplex() const { return (GetCode() & 0x40000u) != 0; }
    bool IsPoint() const { return (GetCode() & 0x80000u) != 0; }

    // 0 integer, 1 real and point, 2 complex, 3 anything else (NONE).
    int GetKindOrder() const;
    // Bits of precision one sample carries: 24 for single, 53 for double
    // parts, the stored bit count for integers.
    int GetSignificantBits() const;
    // "I16" for INTEGER16, "I8S" for INTEGER8S, "N" for NONE.
    std::string GetShortName() const;

    // Fewer significant bits first; at equal precision, integer before real
    // before complex.
    friend bool operator<(const CBitDepth& a, const CBitDepth& b);

    static const CBitDepth NONE;
    static const CBitDepth INTEGER8S;
    static const CBitDepth INTEGER8;
    static const CBitDepth INTEGER16;
    static const CBitDepth INTEGER24;
    static const CBitDepth INTEGER32;
    static const CBitDepth FLOAT32;
    static const CBitDepth FLOAT64;
    static const CBitDepth COMPLEX32;
    static const CBitDepth COMPLEX64;
    static const CBitDepth POINT64;
};

// Inline, so that every file that can name a constant has it built before its
// own static objects (no initialisation-order surprise).
inline const CBitDepth CBitDepth::NONE{SL::NONE};
inline const CBitDepth CBitDepth::INTEGER8S{SL::INTEGER8S};
inline const CBitDepth CBitDepth::INTEGER8{SL::INTEGER8};
inline const CBitDepth CBitDepth::INTEGER16{SL::INTEGER16};
inline const CBitDepth CBitDepth::INTEGER24{SL::INTEGER24};
inline const CBitDepth CBitDepth::INTEGER32{SL::INTEGER32};
inline const CBitDepth CBitDepth::FLOAT32{SL::FLOAT32};
inline const CBitDepth CBitDepth::FLOAT64{SL::FLOAT64};
inline const CBitDepth CBitDepth::COMPLEX32{SL::COMPLEX32};
inline const CBitDepth CBitDepth::COMPLEX64{SL::COMPLEX64};
inline const CBitDepth CBitDepth::POINT64{SL::POINT64};

} // namespace SL
