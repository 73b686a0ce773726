/*
 * Draws shapes into a FrameGeometry and inspects the triangles that come out, by count, extent,
 * area and order. Most tests copy the points, colours and indices into a Frame and find a shape
 * again by its colour. Further tests cover storage lent from outside, which may move its arrays
 * while a frame grows, and the conversion of colours to bytes and from hue, saturation and value.
 * A frame begins with clear, takes its draw calls in order and ends with finish, which trims lent
 * storage to the size used.
 */
#include "tavimor/node/frame_geometry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "case_name.hpp"
#include "recording_engine.hpp"

namespace tavimor::node {
namespace {

using testing::Extent;
using testing::Frame;

// These two also serve as labels: triangles_of, extent_of and span_of pick out a shape by its
// colour, so RED and BLUE must stay distinct.
constexpr Colour RED{1.0f, 0.0f, 0.0f, 0.5f};
constexpr Colour BLUE{0.0f, 0.0f, 1.0f, 1.0f};

// Copies everything, so the Frame stays usable when the geometry is cleared or drawn into again.
// It may be called before finish, as most tests here do.
Frame frame_of(const FrameGeometry& geometry) {
  return {{geometry.points().begin(), geometry.points().end()},
          {geometry.colours().begin(), geometry.colours().end()},
          {geometry.indices().begin(), geometry.indices().end()}};
}

// Adds up the size of each triangle regardless of its winding. Where triangles overlap, the shared
// part counts twice, so a sum equal to the shape's area speaks against overlaps.
float covered_area(const Frame& frame) {
  float area = 0.0f;
  for (const testing::Triangle& t : frame.triangles()) {
    const Vec2f a = t.corners[0], b = t.corners[1], c = t.corners[2];
    area += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0f;
  }
  return area;
}

TEST(FrameGeometry, ACircleIsTheEnginesSixtyFourPointFan) {
  FrameGeometry geometry;
  geometry.draw_circle({100.0f, 50.0f}, 10.0f, RED);
  const Frame frame = frame_of(geometry);
  EXPECT_EQ(frame.points.size(), 64U);
  // A fan over n corners has n - 2 triangles, here 64 - 2.
  EXPECT_EQ(frame.triangles_of(RED).size(), 62U);
  const Extent extent = frame.extent_of(RED);
  EXPECT_NEAR(extent.size().x, 20.0f, 1e-4f);
  EXPECT_NEAR(extent.size().y, 20.0f, 1e-4f);
  EXPECT_NEAR(extent.centre().x, 100.0f, 1e-4f);
  EXPECT_NEAR(extent.centre().y, 50.0f, 1e-4f);
  // The inscribed 64-gon: a little under the circle's area.
  EXPECT_NEAR(covered_area(frame), 64.0f / 2.0f * 100.0f * std::sin(2.0f * 3.14159265f / 64.0f),
              0.01f);
}

TEST(FrameGeometry, ARectangleIsTwoTrianglesOverIt) {
  FrameGeometry geometry;
  geometry.draw_rect({10.0f, 20.0f}, {30.0f, 40.0f}, BLUE);
  const Frame frame = frame_of(geometry);
  EXPECT_EQ(frame.triangles_of(BLUE).size(), 2U);
  EXPECT_EQ(frame.extent_of(BLUE).low, (Vec2f{10.0f, 20.0f}));
  EXPECT_EQ(frame.extent_of(BLUE).high, (Vec2f{40.0f, 60.0f}));
  EXPECT_FLOAT_EQ(covered_area(frame), 1200.0f);
}

struct LineCase {
  const char* name;
  float width;
  Vec2f to;
  Vec2f expected_size;
};

class FrameGeometryLines : public ::testing::TestWithParam<LineCase> {};

// Up to the thin-line limit a line is one pixel across its shorter axis, as
// the engine's thin line; wider, a quad of that width across the line.
TEST_P(FrameGeometryLines, KeepTheirWidthsAndTheThinLineRule) {
  const LineCase& c = GetParam();
  FrameGeometry geometry;
  geometry.draw_line({0.0f, 0.0f}, c.to, RED, c.width);
  const Frame frame = frame_of(geometry);
  ASSERT_EQ(frame.triangles_of(RED).size(), 2U);
  const Extent extent = frame.extent_of(RED);
  EXPECT_NEAR(extent.size().x, c.expected_size.x, 1e-4f);
  EXPECT_NEAR(extent.size().y, c.expected_size.y, 1e-4f);
}

// A thin line grows by one pixel along its shorter axis only: (3, 10) is steep and becomes 4 by
// 10, while (10, 2) is flat and becomes 10 by 3. A width of exactly 1 still counts as thin.
INSTANTIATE_TEST_SUITE_P(
    Node, FrameGeometryLines,
    ::testing::Values(LineCase{"thin_across", THIN_LINE, {10.0f, 0.0f}, {10.0f, 1.0f}},
                      LineCase{"thin_down", THIN_LINE, {0.0f, 10.0f}, {1.0f, 10.0f}},
                      LineCase{"thin_steep", THIN_LINE, {3.0f, 10.0f}, {4.0f, 10.0f}},
                      LineCase{"half_a_pixel_is_thin", 0.5f, {10.0f, 0.0f}, {10.0f, 1.0f}},
                      LineCase{"one_pixel_is_thin", 1.0f, {10.0f, 2.0f}, {10.0f, 3.0f}},
                      LineCase{"wide_across", 3.0f, {10.0f, 0.0f}, {10.0f, 3.0f}},
                      LineCase{"wide_down", 1.5f, {0.0f, 10.0f}, {1.5f, 10.0f}}),
    testing::CaseName{});

TEST(FrameGeometry, PolylinesAndArcsFollowTheirPoints) {
  FrameGeometry thin;
  const std::array<Vec2f, 4> zigzag{{{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {20.0f, 10.0f}}};
  thin.draw_polyline(zigzag, RED, THIN_LINE);
  EXPECT_EQ(frame_of(thin).triangles_of(RED).size(), 6U);  // one quad per segment

  FrameGeometry wide;
  wide.draw_polyline(zigzag, RED, 4.0f);
  const Frame strip = frame_of(wide);
  EXPECT_EQ(strip.points.size(), 8U);  // two edge points per point
  EXPECT_EQ(strip.triangles_of(RED).size(), 6U);
  EXPECT_NEAR(strip.extent_of(RED).size().y, 14.0f, 1e-4f);  // the ends stand 2 out

  FrameGeometry ring;
  ring.draw_arc({50.0f, 50.0f}, 20.0f, 0.0f, 6.2831855f, 36, BLUE, THIN_LINE);
  const Extent extent = frame_of(ring).extent_of(BLUE);
  // 36 points make 35 segments of two triangles each; the first and last points meet at angle 0,
  // which closes the ring.
  EXPECT_EQ(frame_of(ring).triangles_of(BLUE).size(), 2U * 35U);
  EXPECT_NEAR(extent.centre().x, 50.0f, 0.1f);
  // The diameter of 40 plus half a pixel on either side. With steps of 1/35 turn no point falls
  // exactly opposite the start, which loses about 0.08 there and explains the tolerance.
  EXPECT_NEAR(extent.size().x, 41.0f, 0.1f);
}

TEST(FrameGeometry, ANonConvexPolygonIsCoveredExactlyOnce) {
  // A star-shaped outline like a cell's, with its first corner in a dent.
  std::vector<Vec2f> outline;
  for (int k = 0; k < 8; ++k) {
    const float angle = static_cast<float>(k) * 6.2831855f / 8.0f;
    // Corner 0 lies at x = 4 while both its neighbours stand near x = 7.07, so the outline bends
    // inwards there.
    const float radius = k % 2 == 0 ? 4.0f : 10.0f;
    outline.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  float area = 0.0f;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2f a = outline[i], b = outline[(i + 1) % outline.size()];
    // The shoelace sum, positive because the angles increase. It is taken once, before the
    // reversal below would turn its sign, and comes to 8 * 4 * 10 * sin(45 degrees) / 2, about
    // 113.14.
    area += (a.x * b.y - a.y * b.x) / 2.0f;
  }
  for (const bool clockwise : {false, true}) {
    std::vector<Vec2f> corners = outline;
    if (clockwise) std::reverse(corners.begin(), corners.end());
    FrameGeometry geometry;
    geometry.draw_colored_polygon(corners, BLUE);
    const Frame frame = frame_of(geometry);
    // Eight corners give 8 - 2 = 6 triangles, whichever way round they are listed.
    EXPECT_EQ(frame.triangles_of(BLUE).size(), 6U) << clockwise;
    EXPECT_NEAR(covered_area(frame), area, 1e-3f) << clockwise;
  }
}

TEST(FrameGeometry, AConvexPolygonIsAFanFromItsFirstCorner) {
  const std::array<Vec2f, 5> house{
      {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 3.0f}, {2.0f, 5.0f}, {0.0f, 3.0f}}};
  FrameGeometry geometry;
  geometry.draw_colored_polygon(house, RED);
  const Frame frame = frame_of(geometry);
  ASSERT_EQ(frame.triangles_of(RED).size(), 3U);
  for (const testing::Triangle& t : frame.triangles()) EXPECT_EQ(t.corners[0], house[0]);
  // A rectangle of 4 by 3 under a gable 4 wide and 2 high: 12 + 4.
  EXPECT_FLOAT_EQ(covered_area(frame), 16.0f);
}

TEST(FrameGeometry, KeepsCallOrderAndStartsEmptyAfterClear) {
  FrameGeometry geometry;
  geometry.draw_circle({0.0f, 0.0f}, 5.0f, RED);
  geometry.draw_rect({0.0f, 0.0f}, {1.0f, 1.0f}, BLUE);
  const Frame frame = frame_of(geometry);
  // A span is the first and last triangle of a colour, both included: the circle's 62 triangles
  // are 0 to 61, and the rectangle's two follow.
  EXPECT_EQ(frame.span_of(RED), (std::pair<std::size_t, std::size_t>{0, 61}));
  EXPECT_EQ(frame.span_of(BLUE), (std::pair<std::size_t, std::size_t>{62, 63}));
  geometry.clear();
  EXPECT_TRUE(geometry.empty());
  EXPECT_TRUE(geometry.points().empty());
}

// Lent storage that moves its arrays on every resize, as an engine array may,
// and remembers the sizes it was last given.
class MovingStorage final : public FrameStorage {
 public:
  // The arrays handed back must already hold what was written before, because FrameGeometry goes
  // on from there in the middle of a frame.
  FrameArrays resize(std::size_t vertices, std::size_t indices) override {
    // Drops the arrays that the previous call replaced, so the new set starts empty and holds old
    // contents only through the copies below.
    moved_ = VectorFrameStorage{};
    const FrameArrays from = current_.resize(vertices, indices);
    const FrameArrays to = moved_.resize(vertices, indices);
    // Both sets have the new size by now, so these counts fit source and target alike, when
    // growing and when trimming.
    std::copy_n(from.points, vertices, to.points);
    std::copy_n(from.colours, vertices, to.colours);
    std::copy_n(from.indices, indices, to.indices);
    // The pointers in the result are taken before this swap, so it has to pass the arrays on
    // rather than copy them.
    std::swap(current_, moved_);
    sizes = {vertices, indices};
    return to;
  }
  std::pair<std::size_t, std::size_t> sizes;

 private:
  VectorFrameStorage current_;
  VectorFrameStorage moved_;
};

TEST(FrameGeometry, AFrameGrownInLentStorageIsTheSameFrameTrimmedToFit) {
  // Declared before the geometry that keeps a pointer to it, and therefore destroyed after it.
  MovingStorage storage;
  FrameGeometry lent(&storage);
  FrameGeometry own;
  for (FrameGeometry* geometry : {&lent, &own}) {
    // The second round starts with clear on arrays that finish has trimmed, so growing again after
    // a trim is covered as well.
    for (int frame = 0; frame < 2; ++frame) {
      geometry->clear();
      // Far more than the first room holds, so the frame grows on its way.
      for (int i = 0; i < 60; ++i) {
        // The circles alone take 60 * 64 = 3840 points.
        geometry->draw_circle({static_cast<float>(i), 1.0f}, 3.0f, i % 2 == 0 ? RED : BLUE);
        geometry->draw_line({0.0f, 0.0f}, {static_cast<float>(i), 9.0f}, BLUE, THIN_LINE);
      }
      geometry->finish();
    }
  }
  const Frame got = frame_of(lent);
  const Frame expected = frame_of(own);
  EXPECT_EQ(got.points, expected.points);
  EXPECT_EQ(got.colours, expected.colours);
  EXPECT_EQ(got.indices, expected.indices);
  // The last resize came from finish and asked for exactly the points and indices in use, with no
  // spare room left.
  EXPECT_EQ(storage.sizes,
            (std::pair<std::size_t, std::size_t>{got.points.size(), got.indices.size()}));
}

// Each component to its nearest step of 256, whatever lies outside 0..1 to
// the nearer end: the glow's alpha 0.09 is 23 of 255, not the 22 that
// cutting off the fraction would give.
TEST(FrameGeometry, ColoursReachTheEngineAsTheNearestOfTheirBytes) {
  EXPECT_EQ(packed_colour({0.09f, 0.5f, 1.0f, 0.0f}), (PackedColour{23, 128, 255, 0}));
  // Values beyond either end stop at 0 or 255, and a NaN becomes 0.
  EXPECT_EQ(packed_colour({-0.2f, 1.7f, 0.3f, std::nanf("")}), (PackedColour{0, 255, 77, 0}));
  FrameGeometry geometry;
  geometry.clear();
  geometry.draw_rect({0.0f, 0.0f}, {1.0f, 1.0f}, {0.12f, 0.27f, 0.25f, 0.18f});
  geometry.finish();
  for (const PackedColour colour : geometry.colours()) {
    // Times 255 the components are 30.6, 68.85, 63.75 and 45.9, so each rounds up and cutting off
    // would leave each one lower.
    EXPECT_EQ(colour, (PackedColour{31, 69, 64, 46}));
  }
}

struct HsvCase {
  const char* name;
  float h, s, v;
  Colour expected;
};

class HsvColours : public ::testing::TestWithParam<HsvCase> {};

TEST_P(HsvColours, FollowTheHexcone) {
  const HsvCase& c = GetParam();
  const Colour got = hsv_colour(c.h, c.s, c.v);
  EXPECT_NEAR(got.r, c.expected.r, 1e-6f);
  EXPECT_NEAR(got.g, c.expected.g, 1e-6f);
  EXPECT_NEAR(got.b, c.expected.b, 1e-6f);
  EXPECT_EQ(got.a, 1.0f);
}

// The hue runs through six sectors of 60 degrees, and 1 wraps round to 0. The cell's 125 degrees
// lie 5/60 into the third: green is at the full 0.82, red at its floor of 0.287, and blue has
// risen to about 0.331. Hue 0.9 is 0.4 into the last sector, so blue has come down to 1 - 0.5 *
// 0.4 = 0.8.
INSTANTIATE_TEST_SUITE_P(
    Node, HsvColours,
    ::testing::Values(
        HsvCase{"red", 0.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
        HsvCase{"grey_without_saturation", 0.3f, 0.0f, 0.5f, {0.5f, 0.5f, 0.5f, 1.0f}},
        HsvCase{"green", 1.0f / 3.0f, 1.0f, 0.5f, {0.0f, 0.5f, 0.0f, 1.0f}},
        HsvCase{"a_full_turn_is_red", 1.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
        // 125 degrees at the cells' body saturation and value.
        HsvCase{"cell_body",
                125.0f / 360.0f,
                0.65f,
                0.82f,
                {0.82f * 0.35f, 0.82f, 0.82f * (1.0f - 0.65f * (1.0f - 5.0f / 60.0f)), 1.0f}},
        HsvCase{"magenta_sector", 0.9f, 0.5f, 1.0f, {1.0f, 0.5f, 0.8f, 1.0f}}),
    testing::CaseName{});

// The painter's own hues, where a fused multiply-add (a compiler contracting
// 1 - s * f) lands one bit off the engine's Color.from_hsv.
TEST(HsvColour, EqualsTheEngineBitForBitWhereFusingWouldRoundOtherwise) {
  // The expected components are hexadecimal floats, which name the exact bits with no decimal
  // rounding in between.
  struct Row {
    float h, s, v;
    Colour expected;
  };
  for (const Row& row : {
           Row{2.0f / 360.0f, 0.85f, 0.9f, {0x1.ccccccp-1f, 0x1.48b43ap-3f, 0x1.147adep-3f, 1.0f}},
           Row{70.0f / 360.0f, 0.85f, 0.9f, {0x1.8b851ap-1f, 0x1.ccccccp-1f, 0x1.147adep-3f, 1.0f}},
           Row{70.0f / 360.0f,
               0.65f,
               0.82f,
               {0x1.765b7ap-1f, 0x1.a3d70ap-1f, 0x1.25e356p-2f, 1.0f}},
           Row{2.0f / 360.0f, 0.55f, 0.5f, {0x1p-1f, 0x1.df92c8p-3f, 0x1.ccccccp-3f, 1.0f}},
       }) {
    // One bit off is at most about 6e-8 for these components and would pass the 1e-6 tolerance of
    // the test above, hence the exact comparison.
    EXPECT_EQ(hsv_colour(row.h, row.s, row.v), row.expected) << row.h * 360.0f << " " << row.s;
  }
}

}  // namespace
}  // namespace tavimor::node
