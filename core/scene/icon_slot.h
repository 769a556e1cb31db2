#pragma once
// One page position of the scene: the geometry of the icon loaded there (one vertex buffer per
// shape, the shapes being the animation frames of the geometry) and its 128 x 128 RGB texture,
// ready for a renderer to upload. Vertices are stored already placed in the scene.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tq::scene {

inline constexpr std::uint32_t kMaxIconShapes = 256;      // shape buffers per slot
inline constexpr std::uint32_t kMaxShapeVertices = 4096;  // vertices per shape buffer
inline constexpr int kIconTextureSide = 128;              // texels across and down
inline constexpr std::size_t kIconTextureBytes =
    static_cast<std::size_t>(kIconTextureSide) * kIconTextureSide * 3;

// The vertex layout the renderer draws: position, normal, one texture coordinate pair.
struct IconVertex {
  float x, y, z;
  float nx, ny, nz;
  float tu, tv;
};
static_assert(sizeof(IconVertex) == 32);

struct ShapeBuffer {
  std::array<IconVertex, kMaxShapeVertices> vertices;
};
static_assert(sizeof(ShapeBuffer) == 131072);

// Where the texture of a loaded icon came from, for tools that describe an icon.
enum class IconTextureKind : std::uint8_t {
  None,           // nothing loaded
  Plain,          // 16-bit texels stored uncompressed in the model file
  RunLength,      // 16-bit texels stored run-length coded in the model file
  VertexColours,  // an untextured model: painted from its vertex colours
  Ps1Frames,      // a PS1 save's icon frames
  Builtin,        // the built-in icon's picture
};

// Where an icon stands in the scene; added to every vertex it is built from.
struct IconPosition {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct IconSlot {
  IconPosition position;
  bool loaded = false;
  std::uint32_t current_shape = 0;
  std::uint32_t shape_count = 0;
  std::uint32_t vertex_count = 0;  // per shape; every 3 consecutive vertices form one triangle
  // A buffer is made the first time a load needs that shape number and is reused by later loads, so
  // paging through saves does not allocate again.
  std::array<std::unique_ptr<ShapeBuffer>, kMaxIconShapes> shape_buffers;
  // Red, green, blue per texel, rows of 128 texels from the top.
  std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(kIconTextureBytes, 0);
  IconTextureKind texture_kind = IconTextureKind::None;

  bool IsAllocated(std::uint32_t shape) const {
    return shape < kMaxIconShapes && shape_buffers[shape] != nullptr;
  }
  // The vertices to draw for a shape; empty for a shape the loaded icon does not have.
  std::span<const IconVertex> ShapeVertices(std::uint32_t shape) const;
  std::span<const IconVertex> CurrentShapeVertices() const { return ShapeVertices(current_shape); }
};

// Starts a load: sets the placement and counts, marks the slot loaded, blackens the texture (parts
// an icon does not paint must not show the previous save's picture) and makes the missing shape
// buffers. The counts must already be within kMaxIconShapes and kMaxShapeVertices.
void PrepareIconSlot(IconSlot& slot, IconPosition position, std::uint32_t shape_count,
                     std::uint32_t vertex_count);

// Leaves the slot showing nothing: no shapes, no vertices, a black texture. Used when a load fails,
// so the slot never shows a part of the save loaded there before.
void ClearIconSlot(IconSlot& slot);

// The writable vertices of one shape of a prepared slot.
std::span<IconVertex> ShapeVerticesForWriting(IconSlot& slot, std::uint32_t shape);

}  // namespace tq::scene
