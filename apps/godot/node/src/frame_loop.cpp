/*
 * Converts frame time into a limited number of simulation ticks, pointer and script input into
 * integer pairs for the pilot, and eases the camera towards a target. The tick accumulator belongs
 * to the caller and must be the same variable each frame, since unspent time is carried in it.
 */
#include "tavimor/node/frame_loop.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavimor::node {
namespace {

constexpr float EASING = 0.08f;
constexpr Vec2f WORLD_CENTRE{1000.0f, 1000.0f};
constexpr float OVERVIEW_ZOOM = 1.0f;
constexpr float FOLLOW_ZOOM = 2.5f;

// Saturating like a checked cast: NaN and negatives give 0.
std::uint32_t whole_ticks(double due) {
  // The 32-bit maximum is exact as a double, so any value below it fits the cast.
  constexpr auto most = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
  // Negated so that NaN, which fails the comparison, also leaves here.
  if (!(due >= 1.0)) return 0;
  return due >= most ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(due);
}

std::int32_t dish_coordinate(float world) {
  // std::clamp would pass NaN through, and casting NaN to an integer is undefined.
  if (std::isnan(world)) return 0;
  return static_cast<std::int32_t>(
      std::clamp(world, 0.0f, static_cast<float>(world::cell_stage::DISH_SIZE)));
}

float eased(float from, float to) { return from + (to - from) * EASING; }

}  // namespace

std::uint32_t schedule_ticks(double& accumulator, double delta, std::int64_t ticks_per_second) {
  accumulator += delta;
  if (ticks_per_second < 2) {
    // Below 2 ticks per second one tick runs per full second and the rest is dropped: 2.7 gives
    // one tick and leaves 0.
    if (accumulator < 1.0) return 0;
    accumulator = 0.0;
    return 1;
  }
  const double interval = 1.0 / static_cast<double>(ticks_per_second);
  const std::uint32_t due = whole_ticks(accumulator / interval);
  const std::uint32_t run = std::min(due, MAX_TICKS_PER_FRAME);
  // Time is paid for just the ticks run, so ticks over the cap stay due. At 10 per second, 0.25 s
  // runs 2 ticks and leaves 0.05 if the cap allows 2.
  accumulator -= interval * static_cast<double>(run);
  return run;
}

Vec2i pilot_target(const ViewTransform& view, Vec2f pointer) {
  const Vec2f world = view.to_world(pointer);
  return {dish_coordinate(world.x), dish_coordinate(world.y)};
}

Vec2i script_intent(Vec2f direction) {
  const float largest = std::max(std::abs(direction.x), std::abs(direction.y));
  if (!std::isfinite(largest) || largest == 0.0f) return {};
  // The larger component lands in [2^14, 2^15): whole, and far inside the
  // world's 32-bit products.
  int exponent = 0;
  // For (3, -4) the exponent is 3, so both are scaled by 2^12, giving (12288, -16384).
  std::frexp(largest, &exponent);
  const auto scaled = [&](float component) {
    return static_cast<std::int32_t>(std::ldexp(component, 15 - exponent));
  };
  return {scaled(direction.x), scaled(direction.y)};
}

void ease_camera(NodeState& state, std::optional<Vec2i> followed_position) {
  if (state.manual_camera) return;
  const Vec2f target = followed_position ? Vec2f{static_cast<float>(followed_position->x),
                                                 static_cast<float>(followed_position->y)}
                                         : WORLD_CENTRE;
  const float target_zoom = followed_position ? FOLLOW_ZOOM : OVERVIEW_ZOOM;
  // A call closes 8% of the remaining gap: from 0 towards 1000 it gives 80, then 153.6.
  state.camera_center = {eased(state.camera_center.x, target.x),
                         eased(state.camera_center.y, target.y)};
  state.zoom = eased(state.zoom, target_zoom);
}

}  // namespace tavimor::node
