/*
 * Maps points between world and screen, each axis on its own. Both directions go through the same
 * per-axis scale, the pixels that WORLD_SPAN takes up, so to_world undoes to_screen up to rounding
 * while that scale is not zero.
 */
#include "tavimor/node/view.hpp"

namespace tavimor::node {
namespace {

float scale(float viewport_extent, float zoom) {
  return (viewport_extent - 2.0f * VIEW_MARGIN) * zoom;
}

float to_screen_axis(float world, float camera, float extent, float k) {
  return (world - camera) / WORLD_SPAN * k + extent * 0.5f;
}

float world_offset_axis(float offset, float k) {
  // The scale is 0 at zoom 0 or when the viewport is exactly two margins wide; the offset is then
  // 0 and to_world answers the camera centre instead of dividing by zero.
  return k == 0.0f ? 0.0f : offset * WORLD_SPAN / k;
}

}  // namespace

Vec2f ViewTransform::to_screen(Vec2f world) const {
  return {to_screen_axis(world.x, camera_center.x, viewport.x, scale(viewport.x, zoom)),
          to_screen_axis(world.y, camera_center.y, viewport.y, scale(viewport.y, zoom))};
}

Vec2f ViewTransform::world_offset(Vec2f screen_offset) const {
  return {world_offset_axis(screen_offset.x, scale(viewport.x, zoom)),
          world_offset_axis(screen_offset.y, scale(viewport.y, zoom))};
}

Vec2f ViewTransform::to_world(Vec2f screen) const {
  const Vec2f offset = world_offset({screen.x + viewport.x * -0.5f, screen.y + viewport.y * -0.5f});
  return {camera_center.x + offset.x, camera_center.y + offset.y};
}

}  // namespace tavimor::node
