#include "tavimor/node/canvas.hpp"

#include <cmath>

namespace tavimor::node {

// The hexcone conversion in single precision, step for step as the engine
// does it, so every component comes out bit for bit the same.
Colour hsv_colour(float hue, float saturation, float value) {
  if (saturation == 0.0f) return {value, value, value, 1.0f};
  const float h = std::fmod(hue * 6.0f, 6.0f);
  const float sector = std::floor(h);
  const float f = h - sector;
  const float p = value * (1.0f - saturation);
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  switch (static_cast<int>(sector)) {
    case 0:
      return {value, t, p, 1.0f};
    case 1:
      return {q, value, p, 1.0f};
    case 2:
      return {p, value, t, 1.0f};
    case 3:
      return {p, q, value, 1.0f};
    case 4:
      return {t, p, value, 1.0f};
    default:
      return {value, p, q, 1.0f};
  }
}

}  // namespace tavimor::node
