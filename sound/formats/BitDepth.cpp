/*
 * Builds, orders and abbreviates sample-format codes. An integer or float code holds its bit count
 * in the low 16 bits and its kind above them, so both factory methods merge a kind with a checked
 * count. Ordering compares precision first and uses the kind only to break ties.
 */
#include "sound/formats/BitDepth.h"

#include <cctype>

namespace SL {

const GT::CStringTable& CBitDepth::GetStringTable()
{
    static const GT::CStringTable table(
        {
            {static_cast<int>(SL::NONE), "NONE"},
            {static_cast<int>(SL::INTEGER8S), "INTEGER8S"},
            {static_cast<int>(SL::INTEGER8), "INTEGER8"},
            {static_cast<int>(SL::INTEGER16), "INTEGER16"},
            {static_cast<int>(SL::INTEGER24), "INTEGER24"},
            {static_cast<int>(SL::INTEGER32), "INTEGER32"},
            {static_cast<int>(SL::FLOAT32), "FLOAT32"},
            {static_cast<int>(SL::FLOAT64), "FLOAT64"},
            {static_cast<int>(SL::COMPLEX32), "COMPLEX32"},
            {static_cast<int>(SL::COMPLEX64), "COMPLEX64"},
            {static_cast<int>(SL::POINT64), "POINT64"},
        },
        {-1, ""});
    return table;
}

namespace {

// A count that is not a format's throws the same error as an unknown code.
CBitDepth FromKindAndBits(SampleFormatCode kind, int bits, std::initializer_list<int> accepted)
{
    // The count is checked before the merge, so 12 or -8 matches nothing and cannot disturb the
    // kind bits.
    for (int ok : accepted) {
        if (bits == ok) {
            SampleFormatCode code = kind | static_cast<SampleFormatCode>(bits);
            if (code == (0x10000u | 8u))
                code |= 0x80000000u; // 8-bit PCM in files is unsigned
            return CBitDepth(code);
        }
    }
    return CBitDepth(-1);
}

} // namespace

CBitDepth CBitDepth::FromBitsPerSample(int bits)
{
    return FromKindAndBits(0x10000u, bits, {8, 16, 24, 32});
}

CBitDepth CBitDepth::FromFloatBitsPerSample(int bits)
{
    return FromKindAndBits(0x20000u, bits, {32, 64});
}

int CBitDepth::GetKindOrder() const
{
    // The mask drops the top bit, which marks unsigned 8-bit PCM, so INTEGER8 and INTEGER8S both
    // give 0.
    switch ((GetCode() >> 16) & 0x7FFFu) {
    case 1: return 0;
    case 2:
    case 8: return 1;
    case 4: return 2;
    default: return 3;
    }
}

int CBitDepth::GetSignificantBits() const
{
    const SampleFormatCode code = GetCode();
    if ((code & 0xE0000u) == 0)
        return static_cast<int>(code & 0xFFFFu);
    switch (code) {
    case SL::FLOAT32:
    case SL::COMPLEX32: return 24;
    case SL::FLOAT64:
    case SL::COMPLEX64:
    case SL::POINT64: return 53;
    default: return 0;
    }
}

std::string CBitDepth::GetShortName() const
{
    const std::string name = ToString();
    if (name.empty())
        return name;
    std::string shortName(1, name.front());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(name[i]))) {
            shortName += name.substr(i);
            // substr already took the rest of the name; going on would turn "I16" into "I166".
            break;
        }
    }
    return shortName;
}

// INTEGER24 sorts before FLOAT32 (24 bits each, kind 0 before 1), and FLOAT32 before INTEGER32 (24
// below 32). FLOAT64 and POINT64 tie on both keys, so neither is less although their codes differ.
bool operator<(const CBitDepth& a, const CBitDepth& b)
{
    const int bitsA = a.GetSignificantBits();
    const int bitsB = b.GetSignificantBits();
    if (bitsA != bitsB)
        return bitsA < bitsB;
    return a.GetKindOrder() < b.GetKindOrder();
}

} // namespace SL
