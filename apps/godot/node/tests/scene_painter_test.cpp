/*
 * Runs painting functions against a RecordingCanvas and checks the shapes it recorded, so the
 * tests need no screen. A test calls one painter, picks the calls of one shape type out of the
 * canvas, asserts their count before indexing, then compares geometry and colour. Painters of
 * world objects go through the shared VIEW, while the background and the particles take a bare
 * viewport size. The death marker painter also edits the list it is given, so its tests look at
 * that list afterwards.
 */
#include "tavimor/node/scene_painter.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "case_name.hpp"
#include "recording_engine.hpp"

namespace tavimor::node {
namespace {

using testing::ArcCall;
using testing::CircleCall;
using testing::RecordingCanvas;
using testing::RectCall;

// Camera on world (1000, 1000) at zoom 1. The expected values below follow from its two scales: x
// is 40 + 0.5 * world x and y is 40 + 0.4 * world y, so (1000, 1000) lands on (540, 440) and
// (2000, 2000) on (1040, 840).
const ViewTransform VIEW{{1080.0f, 880.0f}, {1000.0f, 1000.0f}, 1.0f};

TEST(NodeBackground, TintsByDayAndNight) {
  for (const bool daytime : {true, false}) {
    RecordingCanvas engine;
    draw_background(engine, {640.0f, 480.0f}, daytime);
    const auto rects = engine.calls_of<RectCall>();
    ASSERT_EQ(rects.size(), 1U);
    EXPECT_EQ(rects[0].position, (Vec2f{0.0f, 0.0f}));
    EXPECT_EQ(rects[0].size, (Vec2f{640.0f, 480.0f}));
    EXPECT_EQ(rects[0].colour, daytime ? (Colour{0.12f, 0.27f, 0.25f, 0.18f})
                                       : (Colour{0.01f, 0.02f, 0.04f, 0.35f}));
  }
}

struct ResourceCase {
  const char* name;
  std::int32_t amount;
  std::vector<float> radii;
};

class NodeResourcePoints : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(NodeResourcePoints, DrawGlowAndCoreSizedByAmount) {
  RecordingCanvas engine;
  const ResourcePoint point{1000, 1000, GetParam().amount, genome::ResourceType::Iron, true};
  draw_resource_points(engine, VIEW, std::span(&point, 1));
  const auto discs = engine.calls_of<CircleCall>();
  // An amount of zero or less must record no disc at all, not one of radius 0. The assertion also
  // keeps the indexing of radii below in range.
  ASSERT_EQ(discs.size(), GetParam().radii.size());
  for (std::size_t i = 0; i < discs.size(); ++i) {
    EXPECT_FLOAT_EQ(discs[i].radius, GetParam().radii[i]);
    EXPECT_EQ(discs[i].centre, (Vec2f{540.0f, 440.0f}));
  }
  // Only the cases with an amount have discs to compare. The wide faint glow comes first so that
  // the opaque core is painted over it.
  if (discs.size() == 2) {
    EXPECT_EQ(discs[0].colour, (Colour{0.88f, 0.54f, 0.35f, 0.18f}));
    EXPECT_EQ(discs[1].colour, (Colour{0.88f, 0.54f, 0.35f, 0.95f}));
  }
}

INSTANTIATE_TEST_SUITE_P(Node, NodeResourcePoints,
                         ::testing::Values(ResourceCase{"empty", 0, {}},
                                           ResourceCase{"negative", -3, {}},
                                           ResourceCase{"one", 1, {3.525f * 2.2f, 3.525f}},
                                           ResourceCase{"half", 50, {4.75f * 2.2f, 4.75f}},
                                           ResourceCase{"full", 100, {13.2f, 6.0f}},
                                           ResourceCase{"overfull", 900, {13.2f, 6.0f}}),
                         testing::CaseName{});

TEST(NodeShelters, AreThinRingsAtTheirPlaces) {
  RecordingCanvas engine;
  const std::vector<Vec2i> shelters = {{0, 0}, {2000, 2000}};
  draw_shelters(engine, VIEW, shelters);
  const auto rings = engine.calls_of<ArcCall>();
  ASSERT_EQ(rings.size(), 2U);
  EXPECT_EQ(rings[0].centre, (Vec2f{40.0f, 40.0f}));
  EXPECT_EQ(rings[1].centre, (Vec2f{1040.0f, 840.0f}));
  for (const ArcCall& ring : rings) {
    EXPECT_EQ(ring.radius, 6.0f);
    EXPECT_EQ(ring.point_count, 16);
    EXPECT_EQ(ring.colour, (Colour{0.6f, 0.9f, 1.0f, 0.4f}));
  }
}

struct MarkerCase {
  const char* name;
  std::uint64_t age_msec;
  bool drawn;
  float radius;
  float alpha;
};

class NodeDeathMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(NodeDeathMarkers, WidenAndFadeThenExpire) {
  RecordingCanvas engine;
  const std::uint64_t now = 100000;
  // The times are unsigned, so now has to exceed the largest age in the table (5000) or the
  // subtraction would wrap.
  std::vector<DeathMarker> markers = {{1000, 1000, now - GetParam().age_msec}};
  draw_death_markers(engine, VIEW, markers, now);
  const auto rings = engine.calls_of<ArcCall>();
  ASSERT_EQ(rings.size(), GetParam().drawn ? 1U : 0U);
  // The painter removes expired markers from the vector itself, so what is left must match what
  // was drawn.
  EXPECT_EQ(markers.size(), rings.size());
  if (rings.empty()) return;
  EXPECT_FLOAT_EQ(rings[0].radius, GetParam().radius);
  // Near the end of its life the alpha is a tiny difference of nearly equal numbers, about 0.00077
  // at age 649, so an absolute tolerance is used.
  EXPECT_NEAR(rings[0].colour.a, GetParam().alpha, 1e-6f);
  EXPECT_EQ(rings[0].point_count, 24);
}

// Over 650 ms the radius grows as 6 + 22 * age / 650 and the alpha falls as 0.5 * (1 - age / 650):
// age 325 gives 17 and 0.25. Age 650 itself is already expired.
INSTANTIATE_TEST_SUITE_P(Node, NodeDeathMarkers,
                         ::testing::Values(MarkerCase{"fresh", 0, true, 6.0f, 0.5f},
                                           MarkerCase{"halfway", 325, true, 17.0f, 0.25f},
                                           MarkerCase{"almost_gone", 649, true,
                                                      6.0f + 22.0f * 649.0f / 650.0f,
                                                      0.5f * (1.0f / 650.0f)},
                                           MarkerCase{"expired", 650, false, 0.0f, 0.0f},
                                           MarkerCase{"long_expired", 5000, false, 0.0f, 0.0f}),
                         testing::CaseName{});

TEST(NodeDeathMarkerPruning, ExpiredOnesAreDroppedInPlace) {
  RecordingCanvas engine;
  std::vector<DeathMarker> markers = {{1, 1, 1000}, {2, 2, 300}, {3, 3, 1200}, {4, 4, 2000}};
  // At 1500 the ages are 500, 1200 and 300, and the last stamp lies 500 ahead. Only the second
  // marker is past 650, and the survivors keep their order. An unsigned 1500 - 2000 would wrap to
  // a huge age and wrongly drop the last one.
  draw_death_markers(engine, VIEW, markers, 1500);
  // A marker from the future counts as brand new.
  EXPECT_EQ(markers, (std::vector<DeathMarker>{{1, 1, 1000}, {3, 3, 1200}, {4, 4, 2000}}));
}

TEST(NodeAmbientParticles, FortyDiscsSpreadOverTheViewport) {
  for (const Vec2f viewport : {Vec2f{1080.0f, 880.0f}, Vec2f{300.0f, 2000.0f}}) {
    RecordingCanvas engine;
    draw_ambient_particles(engine, viewport, 123456);
    const auto discs = engine.calls_of<CircleCall>();
    ASSERT_EQ(discs.size(), 40U);
    for (const CircleCall& disc : discs) {
      // Discs may leave the viewport by the 8 pixels of their sideways sway, and by 20 pixels
      // above and below.
      EXPECT_GE(disc.centre.x, -8.0f);
      EXPECT_LE(disc.centre.x, viewport.x + 8.0f);
      EXPECT_GE(disc.centre.y, -20.0f);
      EXPECT_LE(disc.centre.y, viewport.y + 20.0f);
      EXPECT_GE(disc.radius, 1.2f);
      EXPECT_LE(disc.radius, 2.8f + 1e-6f);
    }
  }
}

TEST(NodeAmbientParticles, TheFirstRisesFromItsSeed) {
  // Particle 0 has seed 0: speed 6, no offset, radius 1.2, alpha 0.05.
  RecordingCanvas engine;
  draw_ambient_particles(engine, {1000.0f, 500.0f}, 10000);
  const CircleCall first = engine.calls_of<CircleCall>().at(0);
  // It starts 20 below the bottom edge, at 520, and in 10 seconds at speed 6 rises 60, to 460.
  EXPECT_FLOAT_EQ(first.centre.y, 520.0f - 60.0f);
  EXPECT_FLOAT_EQ(first.centre.x, 8.0f * std::sin(6.0f));
  EXPECT_FLOAT_EQ(first.radius, 1.2f);
  EXPECT_EQ(first.colour, (Colour{0.7f, 0.95f, 0.9f, 0.05f}));
}

}  // namespace
}  // namespace tavimor::node
