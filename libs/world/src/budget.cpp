// Feeding and the energy budget of one cell. The hazard may be any 64-bit
// value, so the net change and its parts are computed exactly, in 128 bits
// wherever 64 could overflow, and only the stored energy and surplus
// saturate.

#include <algorithm>
#include <cstdint>

#include "tavimor/world/geometry.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

constexpr std::int32_t MIN_BITE_AMOUNT = 67;
constexpr std::int64_t BITE_REACH = 60;
constexpr std::int32_t BITE_SIZE = 150;
constexpr std::int64_t FLAT_COST = 10;

// The budget of every cell is settled every tick, and the terms are small
// but for a hazard the game may set anywhere in the 64-bit range. Below
// these bounds every intermediate fits in 64 bits, where the arithmetic
// takes a fraction of the 128-bit instructions and no library division; the
// same formulas run in 128 bits beyond them.
constexpr std::int64_t NARROW_TERM = std::int64_t{1} << 40;    // products stay below 2^47
constexpr std::int64_t NARROW_NET = std::int64_t{1} << 31;     // times a 32-bit sense
constexpr std::int64_t NARROW_STORED = std::int64_t{1} << 62;  // plus a 53-bit change

constexpr bool within(std::int64_t v, std::int64_t bound) { return v > -bound && v < bound; }

template <typename Int>
Int net_change_in(const BudgetTerms& terms, const genome::Phenotype& phenotype) {
  const Int hazard = terms.hazard;
  const Int hazard_damage = terms.sheltered_now ? hazard * 30 / 100 : hazard;
  return Int{terms.uptake_sum} * 50 / 1000 + terms.bite_gain - terms.expression_load / 30000 -
         terms.crowding_cost - Int{3} * (phenotype.speed / 100) - Int{2} * (phenotype.body / 100) -
         hazard_damage - FLAT_COST;
}

template <typename Int>
Int decayed_surplus(Int s) {
  if (s <= 0) return 0;
  const Int decay = s / 8;
  return std::max<Int>(s - (decay == 0 ? 1 : decay), 0);
}

template <typename Int>
EnergyBalance settle_in(Int energy, Int surplus, Int net, std::int32_t temperature_sense) {
  const Int diverted = net > 0 ? Int{temperature_sense} * net / 1000 : 0;
  return {saturate_i64(energy + net - diverted), saturate_i64(decayed_surplus(surplus + diverted))};
}

}  // namespace

std::int64_t bite(ResourcePoint& point, Vec2i position_before_move) {
  if (point.amount < MIN_BITE_AMOUNT) return 0;
  if (squared_distance(position_before_move, {point.x, point.y}) > square(BITE_REACH)) return 0;
  const std::int64_t gain = 15 * static_cast<std::int64_t>(point.amount) / 1000;
  point.amount = std::max(point.amount - BITE_SIZE, 0);
  return gain;
}

WideInt net_energy_change(const BudgetTerms& terms, const genome::Phenotype& phenotype) {
  if (within(terms.uptake_sum, NARROW_TERM) && within(terms.bite_gain, NARROW_TERM) &&
      within(terms.expression_load, NARROW_TERM) && within(terms.crowding_cost, NARROW_TERM) &&
      within(terms.hazard, NARROW_TERM)) {
    return net_change_in<std::int64_t>(terms, phenotype);
  }
  return net_change_in<WideInt>(terms, phenotype);
}

EnergyBalance settle_energy(std::int64_t energy, std::int64_t surplus, WideInt net,
                            std::int32_t temperature_sense) {
  if (net > -NARROW_NET && net < NARROW_NET && within(energy, NARROW_STORED) &&
      within(surplus, NARROW_STORED)) {
    return settle_in<std::int64_t>(energy, surplus, static_cast<std::int64_t>(net),
                                   temperature_sense);
  }
  return settle_in<WideInt>(energy, surplus, net, temperature_sense);
}

}  // namespace tavimor::world::cell_stage
