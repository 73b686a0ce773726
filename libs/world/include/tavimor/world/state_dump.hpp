#pragma once
// The whole world as one line of JSON, and its digest: what regression tests
// and the headless runner compare between runs. Keys and order are fixed.

#include <string>
#include <string_view>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/wide_int.hpp"

namespace tavimor::world::cell_stage {

[[nodiscard]] std::string state_dump(const CellWorld& world);

// The first 8 bytes of keccak256 of the text, as 16 lowercase hex digits.
[[nodiscard]] std::string dump_digest(std::string_view dump);

[[nodiscard]] std::string state_digest(const CellWorld& world);

// The exact sum of all energies.
[[nodiscard]] WideInt energy_total(const CellWorld& world);

}  // namespace tavimor::world::cell_stage
