/*
 * Writes text to descriptors, words the failures and picks names for temporary files, for both
 * platform halves. ReplacedFile::write sends its text through write_all and turns a nonzero errno
 * into a message. The platform code creates a temporary through take_fresh_name, which makes up a
 * name, lets the callback claim it and decides by errno whether to try another.
 */
#include "output.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output_platform.hpp"

namespace tavimor::sim_runner {

int write_all(int fd, std::string_view text) {
  // At most 1 GiB a call, which every platform's count type holds.
  constexpr std::size_t MOST = std::size_t{1} << 30U;
  while (!text.empty()) {
    const auto written =
        ::write(fd, text.data(), static_cast<unsigned>(std::min(text.size(), MOST)));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string write_failure(std::string_view what, int error) {
  return "writing to " + std::string(what) + " failed: " + std::strerror(error);
}

ReplacedFile::~ReplacedFile() { discard(); }

std::optional<std::string> ReplacedFile::write(std::string_view text) {
  if (const int error = write_all(fd_, text)) return write_failure(temporary_shown(), error);
  return std::nullopt;
}

std::optional<std::string> ReplacedFile::take_fresh_name(
    const std::function<bool(const std::string&)>& claim) {
  for (int attempt = 0; attempt < output_platform::NAME_ATTEMPTS; ++attempt) {
    temporary_ = output_platform::temporary_name(target_.name, output_platform::random_bits());
    if (claim(temporary_)) return std::nullopt;
    if (errno != EEXIST) break;
  }
  // Saved first, since building the message may change errno; the name is cleared only after
  // temporary_shown() has used it.
  const int error = errno;
  std::string problem = "cannot create " + temporary_shown() + ": " + std::strerror(error);
  temporary_.clear();
  return problem;
}

namespace output_platform {

std::string temporary_name(const std::string& target_name, std::uint64_t random_bits) {
  // A 40-byte name with a two-byte character at bytes 31 and 32 starts with the cut at 32, on the
  // continuation byte, and steps back to 31, dropping the character whole.
  std::size_t cut = std::min(target_name.size(), NAME_HINT_BYTES);
  // Not inside a UTF-8 sequence.
  while (cut > 0 && cut < target_name.size() &&
         (static_cast<unsigned char>(target_name[cut]) & 0xC0U) == 0x80U) {
    --cut;
  }
  std::array<char, 17> hex{};
  std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(random_bits));
  std::string name = ".";
  name.append(target_name, 0, cut).append(".").append(hex.data()).append(".tmp");
  return name;
}

}  // namespace output_platform

}  // namespace tavimor::sim_runner
