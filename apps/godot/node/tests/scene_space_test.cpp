// The node inside a scene: its transform, a camera or a canvas layer between
// its own pixels and the viewport's, and the area it fills.

#include <gtest/gtest.h>

#include <cmath>

#include "case_name.hpp"
#include "ready_node.hpp"
#include "recording_engine.hpp"
#include "tavimor/node/cell_world_node.hpp"

namespace tavimor::node {
namespace {

using testing::RecordingEngine;
using world::cell_stage::PilotIntent;

struct PlaceCase {
  const char* name;
  Transform2f transform;
};

// As the engine composes them: the node's own transform, then a canvas
// layer's or a camera's.
const PlaceCase PLACES[] = {
    {"moved_and_halved", {{0.5f, 0.0f}, {0.0f, 0.5f}, {400.0f, 200.0f}}},
    {"camera_zoom_2_with_an_offset", {{2.0f, 0.0f}, {0.0f, 2.0f}, {-700.0f, -520.0f}}},
    {"turned_a_quarter_and_moved", {{0.0f, 1.0f}, {-1.0f, 0.0f}, {900.0f, 30.0f}}},
    {"turned_and_stretched", {{1.2f, 0.7f}, {-0.35f, 0.6f}, {-30.0f, 15.0f}}},
};

float distance(Vec2f a, Vec2f b) { return std::hypot(a.x - b.x, a.y - b.y); }

class TransformInverse : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(TransformInverse, TakesEveryPointBack) {
  const Transform2f& there = GetParam().transform;
  for (const Vec2f p : {Vec2f{0.0f, 0.0f}, Vec2f{517.0f, -38.5f}, Vec2f{-1200.0f, 880.0f}}) {
    EXPECT_LT(distance(there.inverse().apply(there.apply(p)), p), 1e-3f) << p.x << ", " << p.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Node, TransformInverse, ::testing::ValuesIn(PLACES), testing::CaseName{});

TEST(TransformInverse, IsExactAtTheIdentityAndTheIdentityForAFlatTransform) {
  const Vec2f p{517.25f, -38.5f};
  EXPECT_EQ(Transform2f{}.inverse().apply(p), p);
  const Transform2f flat{{1.0f, 2.0f}, {2.0f, 4.0f}, {5.0f, 5.0f}};
  EXPECT_EQ(flat.inverse().apply(p), p);
}

class NodePlaced : public testing::ReadyNode, public ::testing::WithParamInterface<PlaceCase> {
 protected:
  void SetUp() override {
    testing::ReadyNode::SetUp();
    node.set_auto_step(false);
    engine.transform = GetParam().transform;
  }
  // Where the cell shows in the viewport.
  Vec2f on_screen(EntityId id) { return engine.transform.apply(screen_position(id)); }
};

TEST_P(NodePlaced, AClickWhereTheCellShowsSelectsIt) {
  const EntityId target = world().cells.ids()[2];
  const Vec2f at = on_screen(target);
  // Read as the node's own pixels, that point is another cell's or none.
  ASSERT_NE(node.cell_at(at), static_cast<std::int64_t>(target));
  testing::feed(node, {testing::left_press(at), testing::left_release(at)});
  EXPECT_EQ(node.selected_id(), static_cast<std::int64_t>(target));
}

TEST_P(NodePlaced, ThePointerSteersAsAtItsOwnPixels) {
  const Vec2f local{700.0f, 150.0f};
  RecordingEngine plain;
  plain.mouse = local;
  CellWorldNode unmoved(plain);
  unmoved.ready();
  unmoved.set_auto_step(false);
  engine.mouse = engine.transform.apply(local);
  node.process(0.0);
  unmoved.process(0.0);
  EXPECT_EQ(world().pilot_intent.kind, PilotIntent::Kind::Move);
  EXPECT_EQ(world().pilot_intent, unmoved.state().world->pilot_intent);
}

INSTANTIATE_TEST_SUITE_P(Node, NodePlaced, ::testing::ValuesIn(PLACES), testing::CaseName{});

class NodeInScene : public testing::ReadyNode {};

// Drag travel counts in the node's own pixels: ten viewport pixels at twice
// the size are five of its own, still a click.
TEST_F(NodeInScene, DragTravelIsMeasuredInTheNodesPixels) {
  engine.transform = {{2.0f, 0.0f}, {0.0f, 2.0f}, {0.0f, 0.0f}};
  const EntityId target = world().cells.ids()[1];
  const Vec2f at = engine.transform.apply(screen_position(target));
  testing::feed(node, {testing::left_press({at.x - 10.0f, at.y}), testing::motion(at),
                       testing::left_release(at)});
  EXPECT_FALSE(state().manual_camera);
  EXPECT_EQ(node.selected_id(), static_cast<std::int64_t>(target));
}

TEST_F(NodeInScene, OverTheGuiThePilotIdles) {
  node.set_auto_step(false);
  engine.mouse = Vec2f{900.0f, 100.0f};
  node.process(0.0);
  ASSERT_EQ(world().pilot_intent.kind, PilotIntent::Kind::Move);
  engine.over_gui = true;
  node.process(0.0);
  EXPECT_EQ(world().pilot_intent.kind, PilotIntent::Kind::Idle);
  engine.over_gui = false;
  node.process(0.0);
  EXPECT_EQ(world().pilot_intent.kind, PilotIntent::Kind::Move);
}

struct AreaCase {
  const char* name;
  Vec2f view_size;
  Vec2f area;  // in the stand-in's 1080 x 880 viewport
};

class NodeViewSize : public testing::ReadyNode, public ::testing::WithParamInterface<AreaCase> {};

constexpr Colour DAY_TINT{0.12f, 0.27f, 0.25f, 0.18f};
constexpr Colour NIGHT_TINT{0.01f, 0.02f, 0.04f, 0.35f};

TEST_P(NodeViewSize, TheViewFillsAndCentresInTheArea) {
  const AreaCase& c = GetParam();
  node.set_view_size(c.view_size);
  node.draw();
  const testing::Frame& frame = engine.frames.at(0);
  const testing::Extent background = frame.extent_of(world().is_daytime() ? DAY_TINT : NIGHT_TINT);
  EXPECT_EQ(background.low, (Vec2f{0.0f, 0.0f}));
  EXPECT_EQ(background.size(), c.area);
  // The camera starts on the dish's centre; the dish less its margins fills the area.
  EXPECT_EQ(node.world_to_local({1000.0f, 1000.0f}), (Vec2f{c.area.x / 2.0f, c.area.y / 2.0f}));
  EXPECT_EQ(node.world_to_local({0.0f, 0.0f}), (Vec2f{40.0f, 40.0f}));
  EXPECT_EQ(node.world_to_local({2000.0f, 2000.0f}), (Vec2f{c.area.x - 40.0f, c.area.y - 40.0f}));
  EXPECT_EQ(node.local_to_world({c.area.x / 2.0f, c.area.y / 2.0f}), (Vec2f{1000.0f, 1000.0f}));
  const EntityId target = world().cells.ids()[0];
  const Vec2i cell = world().cells.hot_of(target)->position;
  const Vec2f at = node.world_to_local({static_cast<float>(cell.x), static_cast<float>(cell.y)});
  EXPECT_EQ(node.cell_at(at), static_cast<std::int64_t>(target));
  testing::feed(node, {testing::left_press(at), testing::left_release(at)});
  EXPECT_EQ(node.selected_id(), static_cast<std::int64_t>(target));
}

INSTANTIATE_TEST_SUITE_P(
    Node, NodeViewSize,
    ::testing::Values(AreaCase{"the_viewport_by_default", {0.0f, 0.0f}, {1080.0f, 880.0f}},
                      AreaCase{"its_own_size", {400.0f, 300.0f}, {400.0f, 300.0f}},
                      AreaCase{"one_axis_from_the_viewport", {400.0f, 0.0f}, {400.0f, 880.0f}}),
    testing::CaseName{});

}  // namespace
}  // namespace tavimor::node
