#pragma once
// Each living cell drawn as a small animated organism whose look follows its
// state: size from energy and body, hue from species, outline and appendages
// from locomotion, dots for organelles and pigment, rings for senses, the
// pilot and the selection. Lengths are screen pixels and ignore the zoom.

#include <cstdint>
#include <vector>

#include "tavimor/node/canvas.hpp"
#include "tavimor/node/node_state.hpp"

namespace tavimor::node {

// What drawing reads of one living cell, with the defaults of a cell missing
// from a store.
struct CellLook {
  EntityId id = 0;
  Vec2i position;
  std::int64_t energy = 0;
  std::uint64_t species = 0;
  std::uint8_t mode = genome::NO_LOCOMOTION_MODE;
  std::uint16_t limbs = 0;
  std::uint16_t organelles = 0;
  std::uint8_t symmetry = 2;
  std::int32_t speed = 0;
  std::int32_t body = 0;
  std::int32_t pigment = 0;
  std::uint32_t pattern_seed = 0;
  std::int32_t sense_reach = 0;
};

// One per living cell, in ascending id.
std::vector<CellLook> gather_cell_looks(const CellWorld& world);

// Where a cell is drawn this frame, between its snapshot and its current state.
struct CellPose {
  Vec2f position;
  float heading = 0.0f;
};

// Interpolated from the snapshot; a cell missing from it stands where it is.
CellPose interpolate_pose(const NodeState& state, const ViewTransform& view, const CellLook& look,
                          float fraction);

// Share of a tick interval held in the accumulator, 0 to 1.
float interpolation_fraction(double tick_accumulator, std::int64_t speed_multiplier);

// The shorter turn from `from` to `to`, carried a fraction of the way.
float interpolate_heading(float from, float to, float fraction);

float cell_radius(std::int64_t energy, std::int32_t body);

struct CellMarks {
  bool pilot = false;
  bool selected = false;
};

// `clock` is the world tick: cells animate with the simulation, not real time.
void draw_cell(Canvas& canvas, const CellLook& look, CellPose pose, float clock, CellMarks marks);

}  // namespace tavimor::node
