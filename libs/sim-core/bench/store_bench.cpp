// The access pattern of one tick over a population near the cap: several full
// passes in id order, a lookup per cell in other stores, deaths in the middle,
// births at the end. Compares the sorted contiguous store with a node-based tree.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>

#include "tavimor/sim_core/component_store.hpp"

namespace {

using tavimor::sim::ComponentStore;
using tavimor::sim::EntityId;

struct Cell {
  std::int64_t energy;
  std::int32_t x, y;
};

constexpr int POPULATION = 400;

template <typename Store>
void fill(Store& store, EntityId& next) {
  for (int i = 0; i < POPULATION; ++i, ++next) {
    if constexpr (requires { store.insert(next, Cell{}); }) {
      store.insert(next, Cell{1000, i, i});
    } else {
      store.emplace(next, Cell{1000, i, i});
    }
  }
}

void BM_SortedStoreTick(benchmark::State& state) {
  ComponentStore<Cell> store;
  EntityId next = 0;
  fill(store, next);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int pass = 0; pass < 4; ++pass) {
      for (const auto& [id, cell] : store.entries()) sum += cell.energy + cell.x;
    }
    for (const auto& [id, cell] : store.entries()) {
      if (const Cell* c = store.find(id ^ 1)) sum += c->y;
    }
    const EntityId victim = store.entries()[static_cast<std::size_t>(sum & 255)].first;
    store.remove(victim);
    store.insert(next++, Cell{1000, 1, 1});
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SortedStoreTick);

void BM_TreeStoreTick(benchmark::State& state) {
  std::map<EntityId, Cell> store;
  EntityId next = 0;
  fill(store, next);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int pass = 0; pass < 4; ++pass) {
      for (const auto& [id, cell] : store) sum += cell.energy + cell.x;
    }
    for (const auto& [id, cell] : store) {
      if (const auto it = store.find(id ^ 1); it != store.end()) sum += it->second.y;
    }
    auto victim = store.begin();
    std::advance(victim, sum & 255);
    store.erase(victim);
    store.emplace(next++, Cell{1000, 1, 1});
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_TreeStoreTick);

}  // namespace
