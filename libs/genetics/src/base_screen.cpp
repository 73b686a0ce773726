#include "base_screen.hpp"

#include "tavimor/domain/rng.hpp"

namespace tavimor::genetics::screen {
namespace {

using rng::Pcg32;

// 1 when below(n) on a fresh stream whose first output is `first` can give 0,
// else 0: a rejected output draws again, so only an accepted nonzero residue
// rules it out. Flags, not booleans, so that the batch stays free of branches.
constexpr std::uint32_t may_draw_zero(std::uint32_t first, std::uint32_t n) {
  return static_cast<std::uint32_t>(first < Pcg32::rejection_threshold(n)) |
         static_cast<std::uint32_t>(first % n == 0);
}

// One body for every form: each is this loop compiled for its instruction set.
[[gnu::always_inline]] inline bool flag_batch(std::uint64_t k3, std::size_t start,
                                              std::size_t count, const DrawMixes& mixes,
                                              Flags& flags) {
  std::uint32_t any = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint64_t fourth = rng::fourth_word_mix(k3 | (start + j));
    const std::uint32_t substitution = rng::stream_of_mix(mixes.substitution ^ fourth).next_u32();
    const std::uint32_t indel = rng::stream_of_mix(mixes.indel ^ fourth).next_u32();
    flags[j] = may_draw_zero(substitution, SUBSTITUTION_ODDS) | may_draw_zero(indel, INDEL_ODDS);
    any |= flags[j];
  }
  return any != 0;
}

}  // namespace

bool flag_candidates_portable(std::uint64_t k3, std::size_t start, std::size_t count,
                              const DrawMixes& mixes, Flags& flags) {
  return flag_batch(k3, start, count, mixes, flags);
}

#ifdef TAVIMOR_AVX2_FORMS
// The 64-bit multiplications vectorise only with 256-bit integer lanes.
[[gnu::target("avx2")]] bool flag_candidates_avx2(std::uint64_t k3, std::size_t start,
                                                  std::size_t count, const DrawMixes& mixes,
                                                  Flags& flags) {
  return flag_batch(k3, start, count, mixes, flags);
}

// AVX-512 multiplies 64-bit lanes in one instruction, where AVX2 builds
// each product from three 32-bit ones.
[[gnu::target("avx512f,avx512dq,avx512vl")]] bool flag_candidates_avx512(
    std::uint64_t k3, std::size_t start, std::size_t count, const DrawMixes& mixes, Flags& flags) {
  return flag_batch(k3, start, count, mixes, flags);
}
#endif

bool flag_candidates(std::uint64_t k3, std::size_t start, std::size_t count, const DrawMixes& mixes,
                     Flags& flags) {
  return TAVIMOR_CHOSEN_WIDE_FORM(flag_candidates_portable, flag_candidates_avx2,
                                  flag_candidates_avx512)(k3, start, count, mixes, flags);
}

}  // namespace tavimor::genetics::screen
