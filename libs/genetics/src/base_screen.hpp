#pragma once
// The screen that lets mutation skip almost every base. A base can draw a
// substitution or an indel only when the first output of its substitution or
// indel stream allows below() to give 0; for all other bases the first outputs
// decide that nothing happens. A batch of bases computes those outputs in
// straight-line code without branches, and mutation applies the full rules to
// the few bases flagged.

#include <array>
#include <cstddef>
#include <cstdint>

#include "tavimor/domain/cpu.hpp"

namespace tavimor::genetics::screen {

// 32-bit flags: the lanes of the 64-bit arithmetic pack into them with little
// shuffling, so even a 12-base promoter vectorises.
inline constexpr std::size_t BATCH = 64;
using Flags = std::array<std::uint32_t, BATCH>;

inline constexpr std::uint32_t SUBSTITUTION_ODDS = 1000;
inline constexpr std::uint32_t INDEL_ODDS = 10000;

// split_mix of each draw's key with its fourth word 0: the base's fourth word,
// k3 | position, is XORed in per base.
struct DrawMixes {
  std::uint64_t substitution;
  std::uint64_t indel;
};

// flags[j] = 1 when base start + j may draw a substitution or an indel, else 0;
// count at most BATCH. Returns whether any flag is set, so that the usual batch
// with none is not scanned. Chooses the fastest form this processor runs.
bool flag_candidates(std::uint64_t k3, std::size_t start, std::size_t count, const DrawMixes& mixes,
                     Flags& flags);

// The forms flag_candidates chooses from, all giving the same flags.
bool flag_candidates_portable(std::uint64_t k3, std::size_t start, std::size_t count,
                              const DrawMixes& mixes, Flags& flags);
using Form = decltype(&flag_candidates_portable);
#ifdef TAVIMOR_AVX2_FORMS
// Four bases per instruction; call only where cpu::avx2_available().
bool flag_candidates_avx2(std::uint64_t k3, std::size_t start, std::size_t count,
                          const DrawMixes& mixes, Flags& flags);
// Eight bases per instruction, each 64-bit product one instruction where
// AVX2 takes several; call only where cpu::avx512_available().
bool flag_candidates_avx512(std::uint64_t k3, std::size_t start, std::size_t count,
                            const DrawMixes& mixes, Flags& flags);
#endif

}  // namespace tavimor::genetics::screen
