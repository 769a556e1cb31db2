/*
 * Manages an icon slot's shape buffers and state. A loader calls PrepareIconSlot and then fills
 * each shape through ShapeVerticesForWriting; on failure it calls ClearIconSlot instead. Clearing
 * keeps the allocated buffers so that later loads reuse them.
 */
#include "core/scene/icon_slot.h"

#include <cassert>

namespace tq::scene {

std::span<const IconVertex> IconSlot::ShapeVertices(std::uint32_t shape) const {
  // Gives an empty span instead of asserting, so drawing code may ask for any shape.
  if (!loaded || shape >= shape_count || !IsAllocated(shape)) return {};
  return std::span<const IconVertex>(shape_buffers[shape]->vertices.data(), vertex_count);
}

void PrepareIconSlot(IconSlot& slot, IconPosition position, std::uint32_t shape_count,
                     std::uint32_t vertex_count) {
  // Checked only in builds where assert is active.
  assert(shape_count <= kMaxIconShapes && vertex_count <= kMaxShapeVertices);
  slot.position = position;
  slot.shape_count = shape_count;
  slot.vertex_count = vertex_count;
  slot.current_shape = 0;
  slot.loaded = true;
  slot.texture.assign(kIconTextureBytes, 0);
  for (std::uint32_t s = 0; s < shape_count; ++s) {
    // A reused buffer keeps its old vertices until the loader overwrites them.
    if (!slot.shape_buffers[s]) slot.shape_buffers[s] = std::make_unique<ShapeBuffer>();
  }
}

void ClearIconSlot(IconSlot& slot) {
  slot.loaded = false;
  slot.current_shape = 0;
  slot.shape_count = 0;
  slot.vertex_count = 0;
  slot.texture.assign(kIconTextureBytes, 0);
  slot.texture_kind = IconTextureKind::None;
}

std::span<IconVertex> ShapeVerticesForWriting(IconSlot& slot, std::uint32_t shape) {
  assert(shape < slot.shape_count && slot.IsAllocated(shape));
  return std::span<IconVertex>(slot.shape_buffers[shape]->vertices.data(), slot.vertex_count);
}

}  // namespace tq::scene
