#pragma once
// What the platform's halves of output.hpp (output_posix.cpp and
// output_windows.cpp) share.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavimor::sim_runner::output_platform {

// A temporary's name: a dot, the start of the target's name so that a user can
// tell what it was for, 64 random bits and ".tmp"; short whatever the target's
// length, and unlike any name a killed run left behind, even one that had the
// same PID in another PID namespace.
constexpr std::size_t NAME_HINT_BYTES = 32;
constexpr std::size_t TEMPORARY_NAME_BYTES = 1 + NAME_HINT_BYTES + 1 + 16 + 4;
constexpr int NAME_ATTEMPTS = 16;

[[nodiscard]] std::string temporary_name(const std::string& target_name, std::uint64_t random_bits);

// Bits for a temporary's name, from the platform's best source.
[[nodiscard]] std::uint64_t random_bits();

}  // namespace tavimor::sim_runner::output_platform
