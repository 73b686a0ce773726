#pragma once
// A few hot loops are compiled twice: for the baseline x86-64 instruction set
// that the build targets, and for AVX2, chosen at run time. Both forms give
// the same results; this says whether the processor runs the second.

namespace tavimor::cpu {

#if defined(__x86_64__) && defined(__GNUC__)
#define TAVIMOR_AVX2_FORMS 1
#endif

// Decided once, at the first call (also from another library's static
// initialisation).
bool avx2_available();

}  // namespace tavimor::cpu
