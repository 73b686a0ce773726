// Feeding and the energy budget of one cell. The hazard may be any 64-bit
// value, so the net change and its parts are computed in 128 bits and only the
// stored energy and surplus saturate.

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

WideInt hazard_damage(std::int64_t hazard, bool sheltered_now) {
  const WideInt h = hazard;
  return sheltered_now ? divide(h * 30, 100) : h;
}

WideInt decayed_surplus(WideInt s) {
  if (s <= 0) return 0;
  const WideInt decay = s / 8;
  return std::max<WideInt>(s - (decay == 0 ? 1 : decay), 0);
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
  return divide(WideInt{terms.uptake_sum} * 50, 1000) + terms.bite_gain -
         terms.expression_load / 30000 - terms.crowding_cost -
         WideInt{3} * (phenotype.speed / 100) - WideInt{2} * (phenotype.body / 100) -
         hazard_damage(terms.hazard, terms.sheltered_now) - FLAT_COST;
}

EnergyBalance settle_energy(std::int64_t energy, std::int64_t surplus, WideInt net,
                            std::int32_t temperature_sense) {
  const WideInt diverted = net > 0 ? divide(WideInt{temperature_sense} * net, 1000) : 0;
  return {saturate_i64(WideInt{energy} + net - diverted),
          saturate_i64(decayed_surplus(WideInt{surplus} + diverted))};
}

}  // namespace tavimor::world::cell_stage
