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

// The form of such a loop to run: `avx2` where this build has the AVX2 forms
// and the processor runs them, else `portable`; both of one type (a function
// or a table of them). A macro so that builds without the forms never name
// them.
#ifdef TAVIMOR_AVX2_FORMS
#define TAVIMOR_CHOSEN_FORM(portable, avx2) (::tavimor::cpu::avx2_available() ? (avx2) : (portable))
#else
#define TAVIMOR_CHOSEN_FORM(portable, avx2) (portable)
#endif

}  // namespace tavimor::cpu
