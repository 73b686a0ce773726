#include "tavimor/domain/cpu.hpp"

namespace tavimor::cpu {

bool avx2_available() {
#ifdef TAVIMOR_AVX2_FORMS
  static const bool available = [] {
    __builtin_cpu_init();  // may run before the runtime's own initialisation
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
#else
  return false;
#endif
}

bool avx512_available() {
#ifdef TAVIMOR_AVX2_FORMS
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0;
  }();
  return available;
#else
  return false;
#endif
}

}  // namespace tavimor::cpu
