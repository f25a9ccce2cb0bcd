/*
 * Maps each drum sound to its stretch of one sample file and tells how it loops. The rows rise by
 * offset and do not overlap. A program that writes the file has to put the samples at exactly
 * these offsets, so changing a row calls for a newly written file.
 */
#pragma once

#include <array>
#include <cstdint>

// Where the drum sounds lie in the wave data file "zt315wavE.dat": signed
// 16-bit little-endian mono at 44,100 Hz. Shared by the loader and by the
// build-time program that writes the file.
namespace SynthesisWaves {

struct CRow {
    const char* name; // 19 characters and "/", as the device names its waves
    std::uint32_t byteOffset;
    // One frame is one 16-bit sample, so a row spans 2 * frames bytes: the first runs from 3300 to
    // 6056, and the next starts at 6084.
    std::uint32_t frames;
    int loopMode; // 0 no loop, 1 forward, 3 alternating
    // Has a meaning only when loopMode is not 0. Looping rows keep it below frames; others may
    // exceed that, as 2754 against 1378 in the first.
    int loopStart;
};

// Ten bytes past the end of the last row, 918596 + 2 * 4651 = 927898.
constexpr std::uint32_t FileBytes = 927908;
constexpr double SampleRate = 44100.0;

constexpr std::array<CRow, 35> Rows{{
    {"hiq.wav            /", 3300, 1378, 0, 2754},
    {"116natstk.wav      /", 6084, 17699, 0, 17698},
    {"metro_k.wav        /", 41508, 4018, 0, 8034},
    {"metro_b.wav        /", 49572, 4692, 1, 4626},
    {"7kdry1_3.wav       /", 58980, 10098, 3, 5896},
    {"7sreal13.wav       /", 79204, 9138, 0, 5533},
    {"137dbhdt2.wav      /", 97508, 27070, 1, 24417},
    {"chhd.wav           /", 151652, 5426, 0, 10850},
    {"lowtom.wav         /", 162532, 16669, 0, 33336},
    {"ohhzc.wav          /", 195876, 27346, 3, 10957},
    {"midtom.wav         /", 250596, 16504, 0, 33006},
    {"crash1cs.wav       /", 283620, 40994, 3, 21565},
    {"hitom.wav          /", 365636, 16308, 0, 32614},
    {"ride_cym.wav       /", 398276, 22586, 3, 9419},
    {"cow1s_2.wav        /", 443460, 2297, 0, 4592},
    {"clva.wav           /", 448068, 1689, 0, 3376},
    {"fat_snr.wav        /", 451460, 12354, 0, 24706},
    {"7kmdvrb3a.wav      /", 476196, 10758, 0, 21514},
    {"fish_7s3a.wav      /", 497732, 14117, 0, 28232},
    {"d01#35verbk_r.wav  /", 525988, 23221, 0, 23228},
    {"077wets_r2.wav     /", 572452, 29428, 0, 29427},
    {"brsltap.wav        /", 631332, 11538, 0, 23074},
    {"213bd60.wav        /", 654436, 12770, 0, 25538},
    {"hhsd460a.wav       /", 680004, 10090, 0, 20178},
    {"dnck960c.wav       /", 700196, 7874, 0, 15746},
    {"808ch60.wav        /", 715972, 4242, 0, 8482},
    {"808oho.wav         /", 724484, 16834, 0, 33666},
    {"808cy.wav          /", 758180, 19643, 1, 12264},
    {"hssn260a.wav       /", 797476, 12434, 0, 24866},
    {"8bdsh60a.wav       /", 822372, 16024, 0, 32046},
    {"808s460.wav        /", 854436, 15085, 0, 30168},
    {"150-4_808tom.wav   /", 884612, 7139, 1, 6647},
    {"150-3_808tom.wav   /", 898916, 5160, 1, 4804},
    {"150-2_808tom.wav   /", 909252, 4667, 1, 4414},
    {"150-1_808tom.wav   /", 918596, 4651, 1, 4469},
}};

} // namespace SynthesisWaves
