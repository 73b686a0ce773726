#pragma once
// The node's engine services over one engine object (the node's owner).

#include <cstdint>
#include <optional>
#include <span>

#include "engine_binds.hpp"
#include "tavimor/node/engine_services.hpp"

namespace tavimor::extension {

// An engine value held in storage of ours: made empty by the engine with the
// owner, destroyed by it with the owner. Binds: its `make` and `destroy`.
template <typename Storage, typename Binds>
class EngineValue {
 public:
  explicit EngineValue(const Binds& binds) : binds_(&binds) { binds.make(&storage_, nullptr); }
  ~EngineValue() { binds_->destroy(&storage_); }
  EngineValue(const EngineValue&) = delete;
  EngineValue& operator=(const EngineValue&) = delete;

 protected:
  const Binds* binds_;
  Storage storage_{};
};

// A PackedByteArray made and destroyed by the engine.
class EngineBytes : public EngineValue<gdx::PackedArrayStorage, PackedArrayBinds> {
 public:
  using EngineValue::EngineValue;

  // Resized, keeping the bytes that stay, and answers the engine's pointer to
  // the first, which gives this array its own copy if another holds it; null
  // when empty.
  std::uint8_t* resize(std::size_t size);

  [[nodiscard]] gdx::TypePtr get() { return &storage_; }
  // As the last resize left it.
  [[nodiscard]] const std::uint8_t* data() const { return first_; }

 private:
  std::uint8_t* first_ = nullptr;
};

// Each frame is handed over as the surface of a mesh of the node's own, in
// the engine's packed layout: two floats per vertex, a colour of four bytes,
// indices of two bytes or four. The engine takes a mesh as it is, where a
// triangle array costs it a pass over every point. Vertices and indices are
// written straight into the arrays the surface is made of.
class GodotServices final : public node::EngineServices, public node::FrameStorage {
 public:
  // The binds must outlive the services.
  GodotServices(gdx::ObjectPtr owner, const EngineBinds& binds);
  ~GodotServices() override;
  GodotServices(const GodotServices&) = delete;
  GodotServices& operator=(const GodotServices&) = delete;

  [[nodiscard]] node::Vec2f viewport_size() const override;
  [[nodiscard]] std::optional<node::Vec2f> mouse_position() const override;
  [[nodiscard]] std::uint64_t ticks_msec() const override;
  void queue_redraw() override;
  void report_error(std::string_view method, std::string_view problem) override;

  [[nodiscard]] node::FrameStorage* frame_storage() override { return this; }
  node::FrameArrays resize(std::size_t vertices, std::size_t indices) override;
  void draw_triangles(std::span<const node::Vec2f> points,
                      std::span<const node::PackedColour> colours,
                      std::span<const std::int32_t> indices) override;

 private:
  void add_surface(std::size_t vertex_count, std::size_t index_count);

  gdx::ObjectPtr owner_;
  const EngineBinds* binds_;
  // The engine registers it only after the extension's Scene level, so each
  // node asks for it when it is made.
  gdx::ObjectPtr rendering_server_;
  gdx::Rid mesh_{};
  // Kept from frame to frame, so the next frame refills the same room
  // instead of allocating anew.
  EngineBytes vertices_;
  EngineBytes colours_;
  EngineBytes indices_;
};

}  // namespace tavimor::extension
