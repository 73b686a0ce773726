#include "tavimor/sim_core/world.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using tavimor::sim::ComponentStore;
using tavimor::sim::EntityId;
using tavimor::sim::World;

TEST(World, IdsCountUpAndAreNeverReused) {
  World world(9);
  EXPECT_EQ(world.spawn(), 0u);
  EXPECT_EQ(world.spawn(), 1u);
  EXPECT_EQ(world.spawn(), 2u);
  EXPECT_TRUE(world.despawn(1));
  EXPECT_EQ(world.spawn(), 3u);
  EXPECT_EQ(world.next_id, 4u);
  EXPECT_EQ(world.alive.size(), 3u);
  EXPECT_FALSE(world.alive.contains(1));
}

TEST(World, DespawnOfUnknownOrDeadIdsChangesNothing) {
  World world(0);
  EXPECT_FALSE(world.despawn(7));
  world.spawn();
  EXPECT_TRUE(world.despawn(0));
  EXPECT_FALSE(world.despawn(0));
  EXPECT_EQ(world.next_id, 1u);
  EXPECT_TRUE(world.alive.empty());
  for (int i = 0; i < 4; ++i) world.spawn();
  world.despawn_all(std::vector<EntityId>{0, 2, 4, 9});
  EXPECT_EQ(world.alive.size(), 2u);
  EXPECT_TRUE(world.alive.contains(1));
  EXPECT_TRUE(world.alive.contains(3));
  EXPECT_EQ(world.next_id, 5u);
}

std::vector<EntityId> ids_of(const ComponentStore<std::string>& store) {
  std::vector<EntityId> ids;
  for (const auto& [id, value] : store.entries()) ids.push_back(id);
  return ids;
}

TEST(ComponentStore, IteratesInIdOrderWhateverTheInsertionOrder) {
  ComponentStore<std::string> store;
  store.insert(5, "five");
  store.insert(2, "two");
  store.insert(9, "nine");
  store.insert(7, "seven");
  EXPECT_EQ(ids_of(store), (std::vector<EntityId>{2, 5, 7, 9}));
  ASSERT_NE(store.find(7), nullptr);
  EXPECT_EQ(*store.find(7), "seven");
}

TEST(ComponentStore, InsertReplacesFindEditsRemoveTakes) {
  ComponentStore<std::string> store;
  store.insert(3, "first");
  store.insert(3, "second");
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(*store.find(3), "second");
  *store.find(3) += "!";
  EXPECT_EQ(*std::as_const(store).find(3), "second!");
  EXPECT_EQ(std::as_const(store).find(4), nullptr);
  EXPECT_EQ(store.find(2), nullptr);
  EXPECT_FALSE(store.contains(4));
  EXPECT_EQ(store.remove(4), std::nullopt);
  EXPECT_EQ(store.remove(3), std::optional<std::string>("second!"));
  EXPECT_FALSE(store.contains(3));
  EXPECT_EQ(store.size(), 0u);
}

TEST(ComponentStore, RemovalInTheMiddleKeepsTheRestOrdered) {
  ComponentStore<std::string> store;
  for (EntityId id = 0; id < 10; ++id) store.insert(id, std::to_string(id));
  store.remove(0);
  store.remove(5);
  store.remove(9);
  EXPECT_EQ(ids_of(store), (std::vector<EntityId>{1, 2, 3, 4, 6, 7, 8}));
  EXPECT_EQ(*store.find(6), "6");
  // Many at once, ids the store lacks among them, in one pass.
  store.remove_all(std::vector<EntityId>{0, 2, 3, 5, 8, 11});
  EXPECT_EQ(ids_of(store), (std::vector<EntityId>{1, 4, 6, 7}));
  EXPECT_EQ(*store.find(7), "7");
  store.remove_all(std::vector<EntityId>{});
  EXPECT_EQ(store.size(), 4u);
}

}  // namespace
