#include "tavimor/node/cell_painter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "rings.hpp"

namespace tavimor::node {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float RADIANS_PER_DEGREE = PI / 180.0f;

constexpr std::uint8_t CILIA = static_cast<std::uint8_t>(genome::LocomotionMode::Cilia);
constexpr std::uint8_t FLAGELLA = static_cast<std::uint8_t>(genome::LocomotionMode::Flagella);

// The alpha of 0 is never drawn: draw_cell replaces it with one that grows with the sense reach.
constexpr Colour SENSE_RING{0.7f, 0.95f, 1.0f, 0.0f};
constexpr Colour PILOT_RING{0.341f, 0.902f, 0.722f, 0.9f};
constexpr Colour SELECTION_RING{0.917f, 1.0f, 0.965f, 0.85f};

float unit_clamp(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Parts of a cell are placed in its own frame: x along the heading, y across.
class LocalFrame {
 public:
  // Takes the sine and cosine once per cell, since place runs for every point of its outline and
  // limbs.
  LocalFrame(Vec2f origin, float heading)
      : origin_(origin), sin_(std::sin(heading)), cos_(std::cos(heading)) {}

  [[nodiscard]] Vec2f place(Vec2f local) const {
    return {origin_.x + (cos_ * local.x - sin_ * local.y),
            origin_.y + (sin_ * local.x + cos_ * local.y)};
  }

 private:
  Vec2f origin_;
  float sin_;
  float cos_;
};

Vec2f scaled(Vec2f v, float factor) { return {v.x * factor, v.y * factor}; }

// Cosine and sine at i / N of a turn for every i below N, worked out once:
// every cell's outline takes the same angles.
template <std::size_t N>
const std::array<Vec2f, N>& turn_directions() {
  static const std::array<Vec2f, N> directions = [] {
    std::array<Vec2f, N> made{};
    for (std::size_t i = 0; i < N; ++i) {
      const float angle = static_cast<float>(i) / static_cast<float>(N) * TAU;
      made[i] = {std::cos(angle), std::sin(angle)};
    }
    return made;
  }();
  return directions;
}

// Values every part of one cell shares.
struct CellShape {
  LocalFrame frame;
  float radius;    // r
  // Speed over 1000, clamped to 0..1; it sets how long flagella and cilia are and how far they
  // swing.
  float motility;  // q
  float phase;     // phi
  // A sine in -1..1 with a full cycle of about 52 clock units (TAU / 0.12).
  float pulse;
  // Stays within 0.95..1.05 and multiplies the local coordinates of every part, so they swell
  // together.
  float breathing;  // w
  float clock;      // T
  Colour body;
  Colour detail;
};

// Shifts each cell's sine waves so that a crowd does not pulse in step. The unsigned product
// wraps, and its remainder by 1000 picks one of 1000 steps around the turn: 250 gives a quarter
// turn.
float cell_phase(EntityId id) {
  const auto low = static_cast<std::uint32_t>(id);
  const std::uint32_t mixed = (low ^ 0x27D4EB2FU) * 0x9E3779B9U;
  return static_cast<float>(mixed % 1000U) / 1000.0f * TAU;
}

// The remainder is 0..359, so the hue stays below 1. Species 1 gives 2654435761 % 360 = 241, a hue
// of about 0.67.
float species_hue(std::uint64_t species) {
  return static_cast<float>((species * 0x9E3779B1ULL) % 360ULL) / 360.0f;
}

bool has_ellipse_body(std::uint8_t mode) { return mode == CILIA || mode == FLAGELLA; }

std::array<float, 8> outline_noise(std::uint32_t pattern_seed, std::uint8_t symmetry) {
  std::array<float, 8> noise{};
  std::uint32_t x = pattern_seed;
  for (float& n : noise) {
    // Each round feeds the next, and each n falls in -0.25..0.25. A seed of 0 stays 0, which gives
    // -0.25 at all eight points.
    x = (x ^ (x >> 15)) * 0x2545F491U;
    n = static_cast<float>(x % 1000U) / 1000.0f * 0.5f - 0.25f;
  }
  // Points 0 and 4 lie on the heading axis, and 5, 6 and 7 mirror 3, 2 and 1 across it. Copying
  // the noise makes the flanks match, except for the ripple added later.
  if (symmetry >= 2) {
    noise[5] = noise[3];
    noise[6] = noise[2];
    noise[7] = noise[1];
  }
  return noise;
}

void draw_amoeboid_body(Canvas& canvas, const CellShape& shape, const CellLook& look) {
  const std::array<float, 8> noise = outline_noise(look.pattern_seed, look.symmetry);
  std::array<Vec2f, 8> outline{};
  // k / 8 of a turn: scaling by a power of two is exact in either order.
  const std::array<Vec2f, 8>& directions = turn_directions<8>();
  for (std::size_t k = 0; k < outline.size(); ++k) {
    const float kf = static_cast<float>(k);
    // Noise and ripple keep the factor between about 0.69 and 1.31. As it stays positive, the
    // corners keep their order around the centre and the outline cannot cross itself.
    const float rho =
        shape.radius * (1.0f + noise[k] + 0.06f * std::sin(0.15f * shape.clock + shape.phase + kf));
    outline[k] = shape.frame.place(
        {rho * shape.breathing * directions[k].x, rho * shape.breathing * directions[k].y});
  }
  canvas.draw_colored_polygon(outline, shape.body);
}

// Longer along the heading than across it: a radius of 10 gives 26 by 15.6 before breathing.
void draw_ellipse_body(Canvas& canvas, const CellShape& shape) {
  std::array<Vec2f, 22> outline{};
  const std::array<Vec2f, 22>& directions = turn_directions<22>();
  for (std::size_t j = 0; j < outline.size(); ++j) {
    outline[j] = shape.frame.place({directions[j].x * shape.radius * 1.3f * shape.breathing,
                                    directions[j].y * shape.radius * 0.78f * shape.breathing});
  }
  canvas.draw_colored_polygon(outline, shape.body);
}

void draw_flagella(Canvas& canvas, const CellShape& shape, std::uint16_t limbs) {
  const std::uint16_t count = limbs == 0 ? 1 : std::min<std::uint16_t>(limbs, 3);
  const float r = shape.radius;
  const float q = shape.motility;
  // Negative because the tail trails behind the heading: -1.6 r at rest, -2.2 r at full motility.
  const float length = -(1.6f + 0.6f * q) * r;
  const float width = std::max(r * 0.12f, 1.5f);
  for (std::uint16_t j = 0; j < count; ++j) {
    const float jf = static_cast<float>(j);
    // Roots spread over 0.6 radians around the rear; three flagella sit at PI - 0.3, PI and PI +
    // 0.3. A single one is handled apart, as count - 1 would divide by zero.
    const float root_angle =
        count == 1 ? PI : PI + 0.6f * (jf / static_cast<float>(count - 1) - 0.5f);
    const Vec2f root{std::cos(root_angle) * r * 0.9f, std::sin(root_angle) * r * 0.7f};
    // The middle point moves by the wave and the tip by -0.6 of it, which bends the tail into an
    // S.
    const float wave = std::sin(jf + shape.phase + 0.7f * shape.clock) * r * 0.5f * (q + 0.4f);
    const std::array<Vec2f, 3> local = {root, Vec2f{root.x + length / 2.0f, root.y + wave},
                                        Vec2f{root.x + length, root.y + -0.6f * wave}};
    std::array<Vec2f, 3> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
      points[i] = shape.frame.place(scaled(local[i], shape.breathing));
    }
    canvas.draw_polyline(points, shape.detail, width);
  }
}

void draw_cilia(Canvas& canvas, const CellShape& shape, std::uint16_t limbs) {
  // Fewer than five limbs still draw four cilia, and more than 18 draw 18.
  const std::uint16_t count = limbs < 5 ? 4 : std::min<std::uint16_t>(limbs, 18);
  const float r = shape.radius;
  const float q = shape.motility;
  const float width = std::max(r * 0.05f, 1.0f);
  for (std::uint16_t j = 0; j < count; ++j) {
    const float jf = static_cast<float>(j);
    const float angle = jf / static_cast<float>(count) * TAU;
    // The 1.7 radians between neighbours let the beat run around the rim. The swing is at most
    // 0.075 radians at rest and 0.325 at full motility.
    const float beat = std::sin(1.7f * jf + shape.phase + 0.6f * shape.clock) * 0.25f * (q + 0.3f);
    const Vec2f root{std::cos(angle) * r * 0.95f, std::sin(angle) * r * 0.8f};
    const float reach = 0.28f + 0.1f * q;
    // r first, then the reach: float products depend on their order.
    const Vec2f tip{root.x + std::cos(angle + beat) * r * reach,
                    root.y + std::sin(angle + beat) * r * reach};
    canvas.draw_line(shape.frame.place(scaled(root, shape.breathing)),
                     shape.frame.place(scaled(tip, shape.breathing)), shape.detail, width);
  }
}

void draw_organelles(Canvas& canvas, const CellShape& shape, const CellLook& look) {
  const std::uint16_t count = std::min<std::uint16_t>(look.organelles, 6);
  const Colour colour = shape.detail.with_alpha(0.55f);
  for (std::uint16_t i = 1; i <= count; ++i) {
    // Each organelle reads the seed three bits further on; with at most six the shift stays at 15
    // or less.
    const std::uint32_t degrees = (look.pattern_seed >> (3U * (i - 1U))) % 360U;
    const float angle = static_cast<float>(degrees) * RADIANS_PER_DEGREE;
    // Later organelles sit farther out, always inside half the radius: with six, the first is at
    // 0.2 r and the last at 0.45 r.
    const float distance =
        (static_cast<float>(i) / static_cast<float>(count + 1) * 0.35f + 0.15f) * shape.radius;
    canvas.draw_circle(shape.frame.place({std::cos(angle) * distance * shape.breathing,
                                          std::sin(angle) * distance * 0.8f * shape.breathing}),
                       shape.radius * 0.12f, colour);
  }
}

void draw_pigment_spots(Canvas& canvas, const CellShape& shape, const CellLook& look) {
  const std::int32_t strength = std::min(look.pigment, 1000);
  // Integer division, so 166 gives no spot, 167 gives one and 500 gives three. draw_cell's
  // threshold of 167 matches the first spot.
  const std::int32_t count = 6 * strength / 1000;
  const Colour colour =
      hsv_colour(static_cast<float>(look.pattern_seed % 360U) / 360.0f, 0.85f, 0.9f);
  const float start = static_cast<float>((look.pattern_seed >> 8) % 1000U) / 1000.0f * TAU;
  const float r = shape.radius;
  for (std::int32_t j = 0; j < count; ++j) {
    const float angle = static_cast<float>(j) / static_cast<float>(count) * TAU + start;
    canvas.draw_circle(shape.frame.place({std::cos(angle) * r * 0.62f * shape.breathing,
                                          std::sin(angle) * r * 0.5f * shape.breathing}),
                       r * 0.1f, colour);
  }
}

CellShape shape_of(const CellLook& look, CellPose pose, float clock) {
  const float phase = cell_phase(look.id);
  const float pulse = std::sin(0.12f * clock + phase);
  const float hue = species_hue(look.species);
  return CellShape{LocalFrame(pose.position, pose.heading),
                   cell_radius(look.energy, look.body),
                   unit_clamp(static_cast<float>(look.speed) / 1000.0f),
                   phase,
                   pulse,
                   1.0f + 0.05f * pulse,
                   clock,
                   hsv_colour(hue, 0.65f, 0.82f),
                   hsv_colour(hue, 0.55f, 0.5f)};
}

std::int32_t sense_reach(const genome::Phenotype& phenotype) {
  return std::max({phenotype.vision, phenotype.hearing, phenotype.smell});
}

CellLook look_of(const world::cell_stage::CellTable& cells, std::size_t row) {
  const world::cell_stage::CellHot& cell = cells.hot()[row];
  const genome::Phenotype& phenotype = cell.phenotype;
  CellLook look;
  look.id = cells.id(row);
  look.energy = cell.energy;
  look.position = cell.position;
  look.species = cells.cold()[row].species.value_or(look.species);
  look.mode = phenotype.mode;
  look.limbs = phenotype.limbs;
  look.organelles = phenotype.organelles;
  look.symmetry = phenotype.symmetry;
  look.speed = phenotype.speed;
  look.body = phenotype.body;
  look.pigment = phenotype.pigment;
  look.pattern_seed = static_cast<std::uint32_t>(phenotype.pattern_seed);
  look.sense_reach = sense_reach(phenotype);
  return look;
}

Vec2f screen_of(const ViewTransform& view, Vec2i position) {
  return view.to_screen({static_cast<float>(position.x), static_cast<float>(position.y)});
}

template <typename Map>
auto entry_or(const Map& map, EntityId id, typename Map::mapped_type fallback) {
  const auto it = map.find(id);
  return it == map.end() ? fallback : it->second;
}

}  // namespace

std::vector<CellLook> gather_cell_looks(const CellWorld& world) {
  std::vector<CellLook> looks;
  looks.reserve(world.cells.size());
  for (std::size_t row = 0; row < world.cells.size(); ++row)
    looks.push_back(look_of(world.cells, row));
  return looks;
}

float interpolation_fraction(double tick_accumulator, std::int64_t speed_multiplier) {
  const double interval = speed_multiplier < 2 ? 1.0 : 1.0 / static_cast<double>(speed_multiplier);
  return static_cast<float>(std::clamp(tick_accumulator / interval, 0.0, 1.0));
}

// Turns the short way round by wrapping the difference into -PI..PI. From 3.0 to -3.0 the
// difference of -6 becomes about +0.28.
float interpolate_heading(float from, float to, float fraction) {
  float turn = std::fmod(to - from + PI, TAU);
  // std::fmod keeps the sign of its first argument, so a negative remainder must be lifted before
  // PI is taken off.
  if (turn < 0.0f) turn += TAU;
  turn -= PI;
  return from + turn * fraction;
}

CellPose interpolate_pose(const NodeState& state, const ViewTransform& view, const CellLook& look,
                          float fraction) {
  // Both ends go through this frame's view, so camera moves do not disturb the blend. A cell with
  // no previous entry, such as a newborn, stands at its present position.
  const Vec2f before = screen_of(view, entry_or(state.previous_positions, look.id, look.position));
  const Vec2f now = screen_of(view, look.position);
  const float heading = entry_or(state.headings, look.id, 0.0f);
  const float previous_heading = entry_or(state.previous_headings, look.id, heading);
  return {{before.x + (now.x - before.x) * fraction, before.y + (now.y - before.y) * fraction},
          interpolate_heading(previous_heading, heading, fraction)};
}

// Ranges from 5.95 for no energy and no body to 24.65 once energy reaches 300 and body 1000;
// larger values add nothing.
float cell_radius(std::int64_t energy, std::int32_t body) {
  const float fullness = unit_clamp(static_cast<float>(energy) / 300.0f);
  const float build = unit_clamp(static_cast<float>(body) / 1000.0f);
  return (7.0f + 10.0f * fullness) * (0.85f + 0.6f * build);
}

// Paints back to front: halos, sense ring, body, limbs, organelles, spots and finally the marks,
// which nothing of the same cell may cover.
void draw_cell(Canvas& canvas, const CellLook& look, CellPose pose, float clock, CellMarks marks) {
  const CellShape shape = shape_of(look, pose, clock);
  const float r = shape.radius;
  canvas.draw_circle(pose.position, r * (1.9f + 0.12f * shape.pulse), shape.body.with_alpha(0.09f));
  canvas.draw_circle(pose.position, r * 1.35f, shape.body.with_alpha(0.16f));
  if (look.sense_reach > 0) {
    // A reach of 500 gives m = 0.5, a ring at 2.25 r with alpha 0.1; beyond 1000 the ring stops
    // growing.
    const float m = std::min(static_cast<float>(look.sense_reach) / 1000.0f, 1.0f);
    draw_ring(canvas, pose.position, r * (1.5f + 1.5f * m), 28,
              SENSE_RING.with_alpha(0.05f + 0.1f * m));
  }
  if (has_ellipse_body(look.mode)) {
    draw_ellipse_body(canvas, shape);
  } else {
    draw_amoeboid_body(canvas, shape, look);
  }
  if (look.mode == FLAGELLA) draw_flagella(canvas, shape, look.limbs);
  if (look.mode == CILIA) draw_cilia(canvas, shape, look.limbs);
  if (look.organelles > 0) draw_organelles(canvas, shape, look);
  if (look.pigment >= 167) draw_pigment_spots(canvas, shape, look);
  // This ring swings between r + 7 and r + 11, so it stays clear of the selection ring at r + 5.
  if (marks.pilot)
    draw_ring(canvas, pose.position, r + 9.0f + 2.0f * std::sin(0.15f * clock), 36, PILOT_RING);
  if (marks.selected) draw_ring(canvas, pose.position, r + 5.0f, 24, SELECTION_RING);
}

}  // namespace tavimor::node
