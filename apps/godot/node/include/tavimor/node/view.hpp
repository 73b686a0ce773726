#pragma once
// The view between world units and the node's own pixels: the 2000-unit dish
// fills the node's area (the viewport's size unless the game sets another)
// less a 40-pixel margin on each side at zoom 1, each axis scaled on its own,
// so an area that is not square stretches the world.

#include "tavimor/node/engine_services.hpp"

namespace tavimor::node {

inline constexpr float WORLD_SPAN = 2000.0f;
inline constexpr float VIEW_MARGIN = 40.0f;

struct ViewTransform {
  Vec2f viewport;  // the area's size
  Vec2f camera_center;
  float zoom = 1.0f;

  [[nodiscard]] Vec2f to_screen(Vec2f world) const;
  [[nodiscard]] Vec2f to_world(Vec2f screen) const;
  // World units covered by a screen offset; an axis of zero scale covers none.
  [[nodiscard]] Vec2f world_offset(Vec2f screen_offset) const;
};

}  // namespace tavimor::node
