/*
 * Reports a failed check on stderr, then ends the process by abort.
 */
#include "fuzz_input.hpp"

#include <cstdio>
#include <cstdlib>

namespace tavimor::fuzz {

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tavimor::fuzz
