#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tavimor/world/cell_stage.hpp"
#include "trace.hpp"

namespace {

using tavimor::world::cell_stage::CellWorld;

TEST(SimRunnerTrace, OneLineOfNamedFieldsSeparatedBySingleSpaces) {
  CellWorld w(7, 2);
  EXPECT_EQ(tavimor::sim_runner::trace_line(w, "0123456789abcdef"),
            "tick=0 population=2 species=" + std::to_string(w.representatives.size()) +
                " max_generation=0 resource_pool=994 resource_points=24 ancestry=2"
                " speciation_events=0 energy_total=24000 digest=0123456789abcdef");
  w.cells.hot_of(0)->energy = std::numeric_limits<std::int64_t>::max();
  w.cells.hot_of(1)->energy = std::numeric_limits<std::int64_t>::max();
  EXPECT_NE(tavimor::sim_runner::trace_line(w, "d").find(" energy_total=18446744073709551614 "),
            std::string::npos);
}

}  // namespace
