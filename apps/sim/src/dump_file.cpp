#include "dump_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "tavimor/world_io/save_format.hpp"

namespace tavimor::sim_runner {

using world::cell_stage::CellWorld;
using world_io::LoadError;

namespace {

// A file read up to a bound. Past the bound, or at a read error, it reads no
// more and keeps the problem, which its reader gives before anything the
// bytes read so far would say.
class CappedFile {
 public:
  CappedFile(const std::string& path, std::size_t max_bytes, LoadError (*oversized)())
      : file_(std::fopen(path.c_str(), "rb"), std::fclose),
        max_bytes_(max_bytes),
        oversized_(oversized) {
    if (!file_) problem_ = LoadError{std::string("cannot read it: ") + std::strerror(errno)};
  }

  [[nodiscard]] const std::optional<LoadError>& problem() const { return problem_; }

  // Up to `size` bytes into `out`; 0 at the end, past the bound or at an error.
  std::size_t read(char* out, std::size_t size) {
    if (problem_) return 0;
    const std::size_t n = std::fread(out, 1, size, file_.get());
    if (n == 0 && std::ferror(file_.get())) {
      problem_ = LoadError{std::string("reading it failed: ") + std::strerror(errno)};
    } else if ((read_ += n) > max_bytes_) {
      problem_ = oversized_();
      return 0;
    }
    return n;
  }

  // Reads on to the end, so that a text beyond the bound is refused as that
  // whatever its first bytes hold.
  void read_to_end() {
    char buffer[1 << 16];
    while (read(buffer, sizeof buffer) > 0) {
    }
  }

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
  std::size_t max_bytes_;
  LoadError (*oversized_)();
  std::size_t read_ = 0;
  std::optional<LoadError> problem_;
};

// The rest of the file after `start`, whole.
std::variant<std::string, LoadError> whole_text(CappedFile& file, std::string start) {
  char buffer[1 << 16];
  for (std::size_t n; (n = file.read(buffer, sizeof buffer)) > 0;) start.append(buffer, n);
  if (file.problem()) return *file.problem();
  return start;
}

std::variant<std::string, LoadError> read_capped(const std::string& path, std::size_t max_bytes,
                                                 LoadError (*oversized)()) {
  CappedFile file(path, max_bytes, oversized);
  if (file.problem()) return *file.problem();
  return whole_text(file, {});
}

std::variant<CellWorld, LoadError> loaded_save(CappedFile& file, std::string start,
                                               std::uint64_t end_tick) {
  auto text = whole_text(file, std::move(start));
  if (auto* error = std::get_if<LoadError>(&text)) return std::move(*error);
  auto loaded = world_io::read_save(std::get<std::string>(text), end_tick);
  if (auto* error = std::get_if<world_io::SaveError>(&loaded))
    return LoadError{std::move(error->message)};
  return std::move(std::get<world_io::LoadedSave>(loaded).world);
}

// The dump parsed as it is read, from the bytes already read in `start` on.
std::variant<CellWorld, LoadError> streamed_dump(CappedFile& file, std::string_view start,
                                                 std::uint64_t end_tick) {
  const world_io::TextSource source = [&file, &start](char* out, std::size_t size) {
    if (start.empty()) return file.read(out, size);
    const std::size_t n = std::min(size, start.size());
    std::copy_n(start.data(), n, out);
    start.remove_prefix(n);
    return n;
  };
  auto loaded = world_io::load_dump(source, end_tick);
  // The parser stops early at a wrong value, and takes a NUL byte for the end.
  file.read_to_end();
  if (file.problem()) return *file.problem();
  return loaded;
}

}  // namespace

std::variant<CellWorld, LoadError> load_world_file(const std::string& path,
                                                   std::uint64_t end_tick) {
  CappedFile file(path, world_io::MAX_DUMP_BYTES, world_io::oversized_dump);
  if (file.problem()) return *file.problem();
  std::string start(world_io::SAVE_MAGIC.size(), '\0');
  start.resize(file.read(start.data(), start.size()));
  if (start == world_io::SAVE_MAGIC) return loaded_save(file, std::move(start), end_tick);
  return streamed_dump(file, start, end_tick);
}

std::variant<std::string, LoadError> read_replay_file(const std::string& path) {
  return read_capped(path, world_io::MAX_REPLAY_BYTES, world_io::oversized_replay);
}

}  // namespace tavimor::sim_runner
