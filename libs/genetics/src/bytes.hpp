#pragma once
// Base sequences as the bytes the digests read: one byte per base, its value
// 0 to 3. Base is a one-byte enumeration, so the sequence's storage already is
// that byte string (reading an object through unsigned char is always allowed).

#include <cstdint>
#include <span>

#include "tavimor/domain/genome.hpp"

namespace tavimor::genetics::detail {

static_assert(sizeof(genome::Base) == 1);

inline std::span<const std::uint8_t> base_bytes(const genome::Sequence& bases) {
  return {reinterpret_cast<const std::uint8_t*>(bases.data()), bases.size()};
}

}  // namespace tavimor::genetics::detail
