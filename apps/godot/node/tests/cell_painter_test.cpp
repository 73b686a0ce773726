/*
 * Paints single cells into a recording canvas and compares the recorded calls with counts,
 * positions, radii and colours worked out here. The first tests check the plain helpers for
 * radius, tick fraction and heading, and the later ones build a look with look_with, paint it,
 * mostly through drawn, and pick out one kind of call. The order of calls matters: the first
 * circle is taken to be the glow, and the rings are expected as senses, pilot, selection. Several
 * comparisons are exact, so even the order of float operations in the expected formulas counts.
 */
#include "tavimor/node/cell_painter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "case_name.hpp"
#include "recording_engine.hpp"

namespace tavimor::node {
namespace {

using testing::ArcCall;
using testing::CircleCall;
using testing::LineCall;
using testing::PolygonCall;
using testing::PolylineCall;
using testing::RecordingCanvas;

constexpr std::uint8_t CILIA = 0;
constexpr std::uint8_t FLAGELLA = 1;
constexpr std::uint8_t AMOEBOID = 2;
constexpr Vec2f CENTRE{300.0f, 200.0f};

struct RadiusCase {
  std::int64_t energy;
  std::int32_t body;
  float radius;
};

TEST(NodeCellRadius, GrowsWithEnergyAndBodyWithinItsBounds) {
  // Values below 0 give the radius of 0, and values above 300 energy and 1000 body give the radius
  // of those limits. The middle row, 13.8, lies under the average 15.3 of the two ends, so the
  // radius is not a straight line when both grow together.
  const RadiusCase cases[] = {
      {0, 0, 5.95f}, {-80, -5, 5.95f}, {300, 1000, 24.65f}, {9999, 5000, 24.65f}, {150, 500, 13.8f},
  };
  for (const RadiusCase& c : cases) EXPECT_FLOAT_EQ(cell_radius(c.energy, c.body), c.radius);
}

struct FractionCase {
  double accumulator;
  std::int64_t multiplier;
  float fraction;
};

TEST(NodeInterpolationFraction, IsTheShareOfOneTickInterval) {
  // The fraction is accumulator times multiplier, held to 0..1: 0.05 * 10 is 0.5, 0.3 * 10 is 3
  // and becomes 1, and -0.2 * 4 becomes 0.
  const FractionCase cases[] = {
      {0.0, 1, 0.0f},   {1.0, 1, 1.0f},  {5.0, 1, 1.0f},  {0.5, 1, 0.5f},
      {0.05, 10, 0.5f}, {0.3, 10, 1.0f}, {-0.2, 4, 0.0f},
  };
  for (const FractionCase& c : cases) {
    EXPECT_FLOAT_EQ(interpolation_fraction(c.accumulator, c.multiplier), c.fraction);
  }
}

TEST(NodeInterpolateHeading, TakesTheShorterTurn) {
  const float pi = std::numbers::pi_v<float>;
  // Through pi, a turn of 2 pi - 6, not back through 0.
  EXPECT_NEAR(interpolate_heading(3.0f, -3.0f, 1.0f), 3.0f + (2.0f * pi - 6.0f), 1e-5f);
  // Half of the turn 2 pi - 6 added to 3 is pi itself. The result is not wrapped into -pi..pi: the
  // full turn above ends near 3.283, not at -3.
  EXPECT_NEAR(interpolate_heading(3.0f, -3.0f, 0.5f), 3.0f + (pi - 3.0f), 1e-5f);
  EXPECT_NEAR(interpolate_heading(-3.0f, 3.0f, 0.5f), -3.0f - (pi - 3.0f), 1e-5f);
  EXPECT_NEAR(interpolate_heading(0.0f, 1.0f, 0.25f), 0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(interpolate_heading(1.5f, 1.5f, 0.7f), 1.5f);
}

// Energy, body, species and the rest keep the defaults of CellLook. The fixed id keeps drawings
// comparable, since a cell's phase comes from its id.
CellLook look_with(std::uint8_t mode, std::uint16_t limbs) {
  CellLook look;
  look.id = 7;
  look.mode = mode;
  look.limbs = limbs;
  return look;
}

// Paints into a new recorder on each call, so the calls read back belong to this one cell. The
// defaults leave out the pilot and selection rings and put the cell at heading 0 and clock 0.
RecordingCanvas drawn(const CellLook& look, CellMarks marks = {}, float heading = 0.0f,
                      float clock = 0.0f) {
  RecordingCanvas engine;
  draw_cell(engine, look, {CENTRE, heading}, clock, marks);
  return engine;
}

// Flagella are counted as polylines and cilia as lines; outline_points is the corner count of the
// single body polygon.
struct PartsCase {
  const char* name;
  std::uint8_t mode;
  std::uint16_t limbs;
  std::size_t polylines;
  std::size_t lines;
  std::size_t outline_points;
};

class NodeCellParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(NodeCellParts, FollowTheLocomotionMode) {
  const PartsCase& c = GetParam();
  const RecordingCanvas engine = drawn(look_with(c.mode, c.limbs));
  EXPECT_EQ(engine.calls_of<PolylineCall>().size(), c.polylines);
  EXPECT_EQ(engine.calls_of<LineCall>().size(), c.lines);
  const auto polygons = engine.calls_of<PolygonCall>();
  // An ASSERT, because polygons[0] below must not be read when nothing was recorded.
  ASSERT_EQ(polygons.size(), 1U);
  EXPECT_EQ(polygons[0].points.size(), c.outline_points);
}

// Limbs are held to a range for each mode: flagella to 1..3, so 0 limbs still give one and 7 give
// three, and cilia to 4..18. Without a mode the cell gets the amoeboid's parts, a body of 8 points
// and no appendages, whatever its limbs.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeCellParts,
    ::testing::Values(PartsCase{"no_mode", genome::NO_LOCOMOTION_MODE, 9, 0, 0, 8},
                      PartsCase{"amoeboid", AMOEBOID, 9, 0, 0, 8},
                      PartsCase{"one_flagellum_without_limbs", FLAGELLA, 0, 1, 0, 22},
                      PartsCase{"flagella_capped_at_three", FLAGELLA, 7, 3, 0, 22},
                      PartsCase{"two_flagella", FLAGELLA, 2, 2, 0, 22},
                      PartsCase{"four_cilia_below_five_limbs", CILIA, 2, 0, 4, 22},
                      PartsCase{"cilia_follow_limbs", CILIA, 5, 0, 5, 22},
                      PartsCase{"cilia_capped_at_eighteen", CILIA, 40, 0, 18, 22}),
    testing::CaseName{});

TEST(NodeCellRendering, ALoneFlagellumTrailsStraightBehind) {
  const auto polylines = drawn(look_with(FLAGELLA, 0)).calls_of<PolylineCall>();
  ASSERT_EQ(polylines.size(), 1U);
  const std::vector<Vec2f>& points = polylines[0].points;
  ASSERT_EQ(points.size(), 3U);
  // Heading 0 points along +x, so trailing behind means that x falls from the centre through each
  // later point.
  EXPECT_LT(points[0].x, CENTRE.x);
  EXPECT_LT(points[1].x, points[0].x);
  EXPECT_LT(points[2].x, points[1].x);
  EXPECT_FLOAT_EQ(polylines[0].width, 1.5f);
}

struct CiliumCase {
  const char* name;
  std::int64_t energy;
  std::int32_t body;
  std::int32_t speed;
  std::uint16_t limbs;
};

class NodeCilia : public ::testing::TestWithParam<CiliumCase> {};

// Id 0x27D4EB2F has phase 0; at clock 0 and heading 0 at the origin there is
// no breathing and no turn, so every cilium lands exactly where its local
// formula puts it.
TEST_P(NodeCilia, ReachFromRootToTipInTheirProductOrder) {
  const CiliumCase& c = GetParam();
  CellLook look = look_with(CILIA, c.limbs);
  look.id = 0x27D4EB2F;
  look.energy = c.energy;
  look.body = c.body;
  look.speed = c.speed;
  RecordingCanvas engine;
  draw_cell(engine, look, {{0.0f, 0.0f}, 0.0f}, 0.0f, {});
  const auto lines = engine.calls_of<LineCall>();
  const float r = cell_radius(c.energy, c.body);
  // Speed counts in thousandths: 300 gives q = 0.3, which both widens the beat and lengthens the
  // cilium.
  const float q = static_cast<float>(c.speed) / 1000.0f;
  // Each row keeps limbs within the 4..18 that cilia are held to, so the count equals limbs. A row
  // with 2 limbs would draw 4 cilia and fail here.
  ASSERT_EQ(lines.size(), std::size_t{c.limbs});
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const float jf = static_cast<float>(j);
    const float gamma = jf / static_cast<float>(lines.size()) * 6.2831855f;
    const float beat = std::sin(1.7f * jf) * 0.25f * (q + 0.3f);
    // Roots sit on an ellipse of 0.95 r along the cell and 0.8 r across. For j = 0 both gamma and
    // beat are 0, so at r = 5.95 and q = 0 the root is at x = 5.6525 and the tip 1.666 further
    // out, at 7.3185.
    const Vec2f root{std::cos(gamma) * r * 0.95f, std::sin(gamma) * r * 0.8f};
    const Vec2f tip{root.x + std::cos(gamma + beat) * r * (0.28f + 0.1f * q),
                    root.y + std::sin(gamma + beat) * r * (0.28f + 0.1f * q)};
    // Compared without tolerance, so regrouping the products above or in the painter can fail the
    // test by a rounding bit alone.
    EXPECT_EQ(lines[j].from, root) << j;
    EXPECT_EQ(lines[j].to, tip) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Node, NodeCilia,
                         ::testing::Values(CiliumCase{"small_and_still", 0, 0, 0, 5},
                                           CiliumCase{"middling", 150, 500, 300, 7},
                                           CiliumCase{"large_and_quick", 300, 1000, 1000, 18},
                                           CiliumCase{"odd_sizes", 77, 333, 641, 11}),
                         testing::CaseName{});

TEST(NodeCellRendering, TheOutlineTurnsWithTheHeading) {
  // The look below leaves energy and body at their defaults, so those must give the same radius as
  // 0 and 0.
  const float r = cell_radius(0, 0);
  for (const float heading : {0.0f, std::numbers::pi_v<float> / 2.0f, 2.0f}) {
    const RecordingCanvas engine = drawn(look_with(CILIA, 0), {}, heading);
    // The glow's radius r (1.9 + 0.12 pulse) gives the breathing scale.
    const float pulse = (engine.calls_of<CircleCall>().at(0).radius / r - 1.9f) / 0.12f;
    // The nose stands 1.3 r ahead of the centre, stretched by up to 5 percent with the breathing:
    // a pulse of 1 gives 1.365 r.
    const float along = r * 1.3f * (1.0f + 0.05f * pulse);
    const Vec2f nose = engine.calls_of<PolygonCall>().at(0).points.at(0);
    EXPECT_NEAR(nose.x, CENTRE.x + std::cos(heading) * along, 1e-3f);
    EXPECT_NEAR(nose.y, CENTRE.y + std::sin(heading) * along, 1e-3f);
  }
}

TEST(NodeCellRendering, SymmetryMirrorsTheOutlineNoise) {
  CellLook look = look_with(AMOEBOID, 0);
  look.pattern_seed = 0xDEADBEEF;
  look.symmetry = 2;
  const auto mirrored = drawn(look).calls_of<PolygonCall>().at(0).points;
  look.symmetry = 1;
  const auto free = drawn(look).calls_of<PolygonCall>().at(0).points;
  // The first five of the eight points keep their own noise under either symmetry; mirroring can
  // only show in points 5 to 7.
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(mirrored[k], free[k]) << k;
  std::size_t differing = 0;
  for (std::size_t k = 5; k < 8; ++k) differing += mirrored[k] == free[k] ? 0U : 1U;
  EXPECT_GT(differing, 0U);
}

struct DotsCase {
  const char* name;
  std::int32_t pigment;
  std::uint16_t organelles;
  std::size_t dots;
};

class NodeCellDots : public ::testing::TestWithParam<DotsCase> {};

TEST_P(NodeCellDots, CountOrganellesAndPigmentSpots) {
  CellLook look = look_with(CILIA, 0);
  look.pigment = GetParam().pigment;
  look.organelles = GetParam().organelles;
  // Glow and halo are the first two discs.
  EXPECT_EQ(drawn(look).calls_of<CircleCall>().size(), 2 + GetParam().dots);
}

// The pigment rows agree with pigment * 6 / 1000 cut to a whole number: 166 gives 0.996 and no
// spot, 167 gives 1.002 and one. Spots and organelles stop at 6 each, so both together reach 12.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeCellDots,
    ::testing::Values(DotsCase{"pigment_166", 166, 0, 0}, DotsCase{"pigment_167", 167, 0, 1},
                      DotsCase{"pigment_500", 500, 0, 3}, DotsCase{"pigment_1000", 1000, 0, 6},
                      DotsCase{"pigment_5000", 5000, 0, 6}, DotsCase{"organelles_1", 0, 1, 1},
                      DotsCase{"organelles_9", 0, 9, 6}, DotsCase{"both", 1000, 9, 12}),
    testing::CaseName{});

// The point count tells the rings apart: 28 for the senses, 36 for the pilot, 24 for the
// selection. The list is in drawing order, so swapping two rings fails too. In marks the pilot
// flag comes first, then the selection.
struct RingsCase {
  const char* name;
  CellMarks marks;
  std::int32_t sense_reach;
  std::vector<std::int32_t> point_counts;
};

class NodeCellRings : public ::testing::TestWithParam<RingsCase> {};

TEST_P(NodeCellRings, MarkSensesPilotAndSelection) {
  CellLook look = look_with(CILIA, 0);
  look.sense_reach = GetParam().sense_reach;
  std::vector<std::int32_t> counts;
  for (const ArcCall& arc : drawn(look, GetParam().marks).calls_of<ArcCall>()) {
    counts.push_back(arc.point_count);
    EXPECT_EQ(arc.start_angle, 0.0f);
    EXPECT_EQ(arc.end_angle, 6.2831855f);
    EXPECT_EQ(arc.width, THIN_LINE);
  }
  EXPECT_EQ(counts, GetParam().point_counts);
}

INSTANTIATE_TEST_SUITE_P(
    Node, NodeCellRings,
    ::testing::Values(RingsCase{"plain", {}, 0, {}}, RingsCase{"senses", {}, 1, {28}},
                      RingsCase{"pilot", {true, false}, 0, {36}},
                      RingsCase{"selected", {false, true}, 0, {24}},
                      RingsCase{"selected_pilot", {true, true}, 0, {36, 24}},
                      RingsCase{"everything", {true, true}, 2000, {28, 36, 24}}),
    testing::CaseName{});

TEST(NodeCellRendering, RingRadiiAndColours) {
  CellLook look = look_with(CILIA, 0);
  look.sense_reach = 400;
  const float clock = 10.0f;
  const auto arcs = drawn(look, {true, true}, 0.0f, clock).calls_of<ArcCall>();
  ASSERT_EQ(arcs.size(), 3U);
  const float r = 5.95f;
  // A reach of 400 counts as 0.4, which makes the radius 2.1 r = 12.495 and the alpha 0.09.
  EXPECT_FLOAT_EQ(arcs[0].radius, r * (1.5f + 1.5f * 0.4f));
  EXPECT_FLOAT_EQ(arcs[0].colour.a, 0.05f + 0.1f * 0.4f);
  // The pilot ring swings 2 either side of r + 9. At clock 10 the sine of 1.5 is about 0.997,
  // which puts it near 16.94.
  EXPECT_FLOAT_EQ(arcs[1].radius, r + 9.0f + 2.0f * std::sin(0.15f * clock));
  EXPECT_EQ(arcs[1].colour, (Colour{0.341f, 0.902f, 0.722f, 0.9f}));
  EXPECT_FLOAT_EQ(arcs[2].radius, r + 5.0f);
  EXPECT_EQ(arcs[2].colour, (Colour{0.917f, 1.0f, 0.965f, 0.85f}));
}

TEST(NodeCellRendering, OneSpeciesSharesOneHue) {
  CellLook a = look_with(CILIA, 0);
  CellLook b = look_with(FLAGELLA, 3);
  a.species = b.species = 5;
  b.id = 12345;
  CellLook other = a;
  other.species = 6;
  // The first two looks differ in id, mode and limbs but share a species, while the third differs
  // from the first in species alone, so the colour can only have followed the species.
  const Colour body_a = drawn(a).calls_of<PolygonCall>().at(0).colour;
  EXPECT_EQ(body_a, drawn(b).calls_of<PolygonCall>().at(0).colour);
  EXPECT_NE(body_a, drawn(other).calls_of<PolygonCall>().at(0).colour);
  // 5 * 0x9E3779B1 = 13272178805, which is 125 mod 360.
  EXPECT_EQ(body_a, hsv_colour(125.0f / 360.0f, 0.65f, 0.82f));
}

}  // namespace
}  // namespace tavimor::node
