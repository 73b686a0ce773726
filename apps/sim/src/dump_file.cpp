#include "dump_file.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tavimor::sim_runner {

using world_io::LoadError;

namespace {

std::variant<std::string, LoadError> read_capped(const std::string& path, std::size_t max_bytes,
                                                 LoadError (*oversized)()) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             std::fclose);
  if (!file) return LoadError{std::string("cannot read it: ") + std::strerror(errno)};
  std::string text;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    if (text.size() + n > max_bytes) return oversized();
    text.append(buffer, n);
  }
  if (std::ferror(file.get()))
    return LoadError{std::string("reading it failed: ") + std::strerror(errno)};
  return text;
}

}  // namespace

std::variant<std::string, LoadError> read_dump_file(const std::string& path) {
  return read_capped(path, world_io::MAX_DUMP_BYTES, world_io::oversized_dump);
}

std::variant<std::string, LoadError> read_replay_file(const std::string& path) {
  return read_capped(path, world_io::MAX_REPLAY_BYTES, world_io::oversized_replay);
}

}  // namespace tavimor::sim_runner
