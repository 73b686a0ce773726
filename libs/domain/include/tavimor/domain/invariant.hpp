#pragma once
// Broken invariants: states no input can reach. They stop the program with a
// short message naming the source file and line; nothing is reported to callers.

#include <cstdio>
#include <cstdlib>

namespace tavimor {

// Prints "file:line: message" to stderr and aborts.
[[noreturn]] inline void invariant_failed(const char* message, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: %s\n", file, line, message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tavimor
