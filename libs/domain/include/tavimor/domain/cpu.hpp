#pragma once
// A few hot loops are compiled twice: for the baseline x86-64 instruction set
// that the build targets, and for AVX2, chosen at run time; a loop of 64-bit
// products also for AVX-512, whose one-instruction 64-bit multiply AVX2
// lacks. Every form gives the same results; this says which the processor
// runs.

namespace tavimor::cpu {

#if defined(__x86_64__) && defined(__GNUC__)
#define TAVIMOR_AVX2_FORMS 1
#endif

// Decided once, at the first call (also from another library's static
// initialisation).
bool avx2_available();
// AVX-512 with its 64-bit multiply on 256- and 512-bit registers (F, DQ and
// VL), the registers' state saved by the system.
bool avx512_available();

// The form of such a loop to run: `avx2` where this build has the AVX2 forms
// and the processor runs them, else `portable`; both of one type (a function
// or a table of them). A macro so that builds without the forms never name
// them.
#ifdef TAVIMOR_AVX2_FORMS
#define TAVIMOR_CHOSEN_FORM(portable, avx2) (::tavimor::cpu::avx2_available() ? (avx2) : (portable))
// The same for a loop that also has an AVX-512 form.
#define TAVIMOR_CHOSEN_WIDE_FORM(portable, avx2, avx512) \
  (::tavimor::cpu::avx512_available() ? (avx512) : TAVIMOR_CHOSEN_FORM(portable, avx2))
#else
#define TAVIMOR_CHOSEN_FORM(portable, avx2) (portable)
#define TAVIMOR_CHOSEN_WIDE_FORM(portable, avx2, avx512) (portable)
#endif

}  // namespace tavimor::cpu
