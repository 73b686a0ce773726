#pragma once
// The node's engine services over one engine object (the node's owner).

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "engine_binds.hpp"
#include "tavimor/node/engine_services.hpp"

namespace tavimor::extension {

// Our vertices and colours are the engine's values byte for byte, so whole
// arrays are copied at once.
// NOLINTBEGIN(misc-redundant-expression): the two sides are different types.
static_assert(sizeof(node::Vec2f) == sizeof(gdx::Vector2) &&
              alignof(node::Vec2f) == alignof(gdx::Vector2));
static_assert(sizeof(node::Colour) == sizeof(gdx::Color) &&
              alignof(node::Colour) == alignof(gdx::Color));
// NOLINTEND(misc-redundant-expression)

// A Packed*Array made and destroyed by the engine.
class EngineArray {
 public:
  explicit EngineArray(const PackedArrayBinds& binds) : binds_(&binds) {
    binds.make(&storage_, nullptr);
  }
  ~EngineArray() { binds_->destroy(&storage_); }
  EngineArray(const EngineArray&) = delete;
  EngineArray& operator=(const EngineArray&) = delete;

  // Resized, keeping the values that stay, and answers the engine's pointer
  // to its first value, which gives this array its own copy if another holds
  // it; null when empty.
  template <typename Value, typename OperatorIndex>
  Value* resize(std::size_t size, OperatorIndex operator_index) {
    const auto engine_size = static_cast<gdx::Int>(size);
    const gdx::ConstTypePtr arguments[] = {&engine_size};
    gdx::Int error = 0;
    binds_->resize(&storage_, arguments, &error, 1);
    size_ = size;
    first_ = size == 0 ? nullptr : operator_index(&storage_, 0);
    return static_cast<Value*>(first_);
  }

  // Written through that pointer: one copy instead of an append per value.
  template <typename Value, typename OperatorIndex>
  void fill(std::span<const Value> values, OperatorIndex operator_index) {
    Value* first = resize<Value>(values.size(), operator_index);
    if (!values.empty()) std::memcpy(first, values.data(), values.size_bytes());
  }

  [[nodiscard]] gdx::ConstTypePtr get() const { return &storage_; }
  // As the last resize left it.
  [[nodiscard]] const void* data() const { return first_; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  const PackedArrayBinds* binds_;
  gdx::PackedArrayStorage storage_{};
  void* first_ = nullptr;
  std::size_t size_ = 0;
};

// The frame is written straight into the engine arrays it is handed over in.
class GodotServices final : public node::EngineServices, public node::FrameStorage {
 public:
  // The binds must outlive the services.
  GodotServices(gdx::ObjectPtr owner, const EngineBinds& binds);

  [[nodiscard]] node::Vec2f viewport_size() const override;
  [[nodiscard]] std::optional<node::Vec2f> mouse_position() const override;
  [[nodiscard]] std::uint64_t ticks_msec() const override;
  void queue_redraw() override;

  [[nodiscard]] node::FrameStorage* frame_storage() override { return this; }
  node::FrameArrays resize(std::size_t vertices, std::size_t indices) override;
  void draw_triangles(std::span<const node::Vec2f> points, std::span<const node::Colour> colours,
                      std::span<const std::int32_t> indices) override;

 private:
  gdx::ObjectPtr owner_;
  const EngineBinds* binds_;
  // The engine registers it only after the extension's Scene level, so each
  // node asks for it when it is made.
  gdx::ObjectPtr rendering_server_;
  // Kept from frame to frame: the engine copies what it draws, so the next
  // frame refills the same room instead of allocating and clearing anew.
  EngineArray indices_;
  EngineArray points_;
  EngineArray colours_;
  const EngineArray no_uvs_;
  const EngineArray no_bones_;
  const EngineArray no_weights_;
};

}  // namespace tavimor::extension
