/*
 * Checks the mapping between world units and screen pixels in both directions against a table of
 * known pairs, then the inverse where an axis has no scale to divide by.
 */
#include "tavimor/node/view.hpp"

#include <gtest/gtest.h>
#include "case_name.hpp"

namespace tavimor::node {
namespace {

struct ViewCase {
  const char* name;
  ViewTransform view;
  Vec2f world;
  Vec2f screen;
};

class NodeViewMapping : public ::testing::TestWithParam<ViewCase> {};

TEST_P(NodeViewMapping, MapsWorldToScreenAndBack) {
  const ViewCase& c = GetParam();
  const Vec2f screen = c.view.to_screen(c.world);
  EXPECT_FLOAT_EQ(screen.x, c.screen.x);
  EXPECT_FLOAT_EQ(screen.y, c.screen.y);
  const Vec2f world = c.view.to_world(c.screen);
  // The tolerance is absolute because dish_corner expects 0, where a relative comparison would
  // reject the slightest rounding error.
  EXPECT_NEAR(world.x, c.world.x, 1e-3f);
  EXPECT_NEAR(world.y, c.world.y, 1e-3f);
}

// In "zoomed", x is 540 + (600 - 500) * 0.5 * 2.5 = 665 and y is 440 + (300 - 200) * 0.4 * 2.5 =
// 540.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeViewMapping,
    ::testing::Values(
        // The dish fills the viewport less 40 pixels a side.
        ViewCase{"dish_corner", {{1080, 880}, {1000, 1000}, 1.0f}, {0, 0}, {40, 40}},
        ViewCase{"far_corner", {{1080, 880}, {1000, 1000}, 1.0f}, {2000, 2000}, {1040, 840}},
        ViewCase{"centre", {{1080, 880}, {1000, 1000}, 1.0f}, {1000, 1000}, {540, 440}},
        // Each axis scales on its own: 1000 and 800 pixels for 2000 units.
        ViewCase{"stretched", {{1080, 880}, {1000, 1000}, 1.0f}, {1500, 1500}, {790, 640}},
        ViewCase{"zoomed", {{1080, 880}, {500, 200}, 2.5f}, {600, 300}, {665, 540}}),
    testing::CaseName{});

TEST(NodeViewTransform, AxisOfZeroScaleMapsToTheCameraCentre) {
  // A width of 80 less both margins leaves 0 pixels, so only x loses its scale; 300 is mid-height
  // and gives the camera's y.
  const ViewTransform view{{80.0f, 600.0f}, {321.0f, 1000.0f}, 1.0f};
  const Vec2f world = view.to_world({500.0f, 300.0f});
  EXPECT_EQ(world.x, 321.0f);
  EXPECT_FLOAT_EQ(world.y, 1000.0f);
  const ViewTransform unzoomed{{1080.0f, 880.0f}, {7.0f, 9.0f}, 0.0f};
  EXPECT_EQ(unzoomed.to_world({3.0f, 4.0f}), (Vec2f{7.0f, 9.0f}));
}

}  // namespace
}  // namespace tavimor::node
