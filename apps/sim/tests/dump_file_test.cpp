// The runner reads a dump file whole for the loader, up to the loader's bound.

#include "dump_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"

namespace {

using tavimor::sim_runner::read_dump_file;
using tavimor::world::cell_stage::CellWorld;
using tavimor::world::cell_stage::state_dump;
using tavimor::world_io::LoadError;

constexpr std::uint64_t SEED = 0xC0FFEE5EED;

// A file beyond the bound is refused after reading the bound, not all of it.
TEST(DumpLoader, ReadsAFileUpToTheBound) {
  const std::string path = ::testing::TempDir() + "tavimor_dump_loader." + std::to_string(getpid());
  const std::string dump = state_dump(CellWorld(SEED, 2));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs(dump.c_str(), file);
  std::fclose(file);
  const auto small = read_dump_file(path);
  ASSERT_TRUE(std::holds_alternative<std::string>(small));
  EXPECT_EQ(std::get<std::string>(small), dump);
  ASSERT_EQ(truncate(path.c_str(), std::int64_t{1} << 30), 0);  // a sparse gigabyte
  const auto large = read_dump_file(path);
  ASSERT_TRUE(std::holds_alternative<LoadError>(large));
  EXPECT_EQ(std::get<LoadError>(large).message, "the dump is larger than 128 MiB");
  std::remove(path.c_str());
  const auto missing = read_dump_file(path);
  ASSERT_TRUE(std::holds_alternative<LoadError>(missing));
  EXPECT_EQ(std::get<LoadError>(missing).message.rfind("cannot read it: ", 0), 0u);
}

}  // namespace
