// The runner loads a dump file as it reads it, or a save whole, up to the
// loader's bound.

#include "dump_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/save_format.hpp"

namespace {

using tavimor::sim_runner::load_world_file;
using tavimor::world::cell_stage::CellWorld;
using tavimor::world::cell_stage::state_dump;
using tavimor::world_io::LoadError;

constexpr std::uint64_t SEED = 0xC0FFEE5EED;

void write_file(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

std::string problem_loading(const std::string& path) {
  const auto loaded = load_world_file(path, 10);
  if (const auto* error = std::get_if<LoadError>(&loaded)) return error->message;
  return "";
}

// A dump longer than the parser's buffer, and the same world in a save.
TEST(DumpFile, LoadsADumpAsItIsReadAndASaveWhole) {
  const std::string path = ::testing::TempDir() + "tavimor_dump_file." + std::to_string(getpid());
  CellWorld world(SEED, 40);
  for (int t = 0; t < 3; ++t) world.step();
  const std::string dump = tavimor::world_io::dump_file(world);
  ASSERT_GT(dump.size(), std::size_t{1} << 16);
  for (const std::string& text : {dump, tavimor::world_io::write_save({}, dump)}) {
    write_file(path, text);
    auto loaded = load_world_file(path, world.tick + 10);
    ASSERT_TRUE(std::holds_alternative<CellWorld>(loaded)) << std::get<LoadError>(loaded).message;
    EXPECT_EQ(state_dump(std::get<CellWorld>(loaded)), state_dump(world));
  }
  write_file(path, dump.substr(0, dump.size() / 2));
  EXPECT_NE(problem_loading(path).find("not valid JSON"), std::string::npos);
  std::remove(path.c_str());
}

// A file beyond the bound is refused as that, after reading the bound, not all
// of it, whatever its first bytes hold.
TEST(DumpFile, RefusesAFileBeyondTheBoundOrUnreadable) {
  const std::string path = ::testing::TempDir() + "tavimor_dump_bound." + std::to_string(getpid());
  for (const std::string& start :
       {state_dump(CellWorld(SEED, 2)), std::string("tavimor-save 1\n")}) {
    write_file(path, start);
    ASSERT_EQ(truncate(path.c_str(), std::int64_t{1} << 30), 0);  // a sparse gigabyte
    EXPECT_EQ(problem_loading(path), "the dump is larger than 128 MiB");
  }
  std::remove(path.c_str());
  EXPECT_EQ(problem_loading(path).rfind("cannot read it: ", 0), 0u);
  // POSIX opens a folder and fails its read; Windows refuses to open it.
#ifdef _WIN32
  const std::string folder_problem = "cannot read it: ";
#else
  const std::string folder_problem = "reading it failed: ";
#endif
  const std::string folder = problem_loading(::testing::TempDir());
  EXPECT_EQ(folder.rfind(folder_problem, 0), 0u) << folder;
}

}  // namespace
