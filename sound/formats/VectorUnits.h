#pragma once

// The build targets plain x86-64. The few loops that gain from wider vectors
// carry a second copy compiled for AVX2 (functions marked SL_TARGET_AVX2),
// and the program picks it when it runs on a processor that has AVX2. Each
// copy computes the same IEEE operations in the same order, so both give the
// same values to the bit.
#if defined(__GNUC__) && defined(__x86_64__)
#define SL_AVX2_COPIES 1
#define SL_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace SL {

// True when the processor running the program has AVX2.
inline bool ProcessorHasAvx2()
{
#if defined(SL_AVX2_COPIES)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

} // namespace SL
