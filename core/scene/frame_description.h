#pragma once
// One frame as data: everything a renderer needs to draw it, in order, with every state spelled
// out, so the renderer decides nothing. Vertex and texel spans point into the scene and stay valid
// until the scene next changes (the next input, timer tick, host start or frame).
//
// Drawing a frame: apply `device`; clear to `clear_colour` and the depth buffer to `clear_depth`;
// set `view`, `projection` and `light` (plus the white ambient light); then for each item in
// order: the render states of its mode (RenderStatesOf), its material, its texture (or none), its
// world matrix, and its vertices as a triangle list. Then write `texts` over the picture and
// present. With no device, or when drawing cannot begin, skip the items but still write the texts
// and present. Upload geometry and icon textures again whenever `content_version` changes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene/icon_slot.h"
#include "core/scene/icon_texture.h"
#include "core/scene/scene_math.h"
#include "core/scene/text_line.h"

namespace tq::scene {

struct ColourF {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 1.0f;
  friend bool operator==(const ColourF&, const ColourF&) = default;
};

struct Material {
  ColourF diffuse;
  ColourF ambient;
  ColourF specular;
  ColourF emissive;
  float specular_power = 0.0f;
  friend bool operator==(const Material&, const Material&) = default;
};

// Diffuse, ambient and specular white, no emission, specular power 40.
Material WhiteMaterial();
// Highlight pass p (1 to 4): black diffuse and ambient, a blue-white glow that grows with p.
Material ShineMaterial(int pass);

// The two ways an item is drawn.
enum class RenderMode : std::uint8_t {
  Plain,    // opaque: back faces culled, depth written
  Blended,  // the highlighted item and its highlight: added on top, seen from both sides
};

enum class BlendFactor : std::uint8_t { SourceAlpha };
// Which triangles are not drawn, by their winding as seen on the screen.
enum class CullMode : std::uint8_t { None, CounterClockwise };

struct RenderStates {
  bool alpha_blending;
  BlendFactor source_factor;
  BlendFactor destination_factor;
  bool depth_writes;
  CullMode cull;
};
RenderStates RenderStatesOf(RenderMode mode);

// Set once per host start and kept for every frame.
struct DeviceSettings {
  bool gouraud_shading = true;
  bool solid_fill = true;
  bool dither = true;
  bool specular = true;
  bool depth_test = true;  // less-or-equal against a depth buffer cleared to 1.0
  Rgb ambient_light{255, 255, 255};
  // Texture stage 0: colour = texture x diffuse, linear minification and magnification.
  bool modulate_texture_with_diffuse = true;
  bool linear_filtering = true;
};

enum class MeshSource : std::uint8_t {
  MediumBox,       // index = medium
  IconSlot,        // index = slot, shape = the slot's current shape
  HighlightPlane,  // the 2 x 2 plane the highlight is drawn on
};

struct MeshRef {
  MeshSource source = MeshSource::MediumBox;
  int index = 0;
  std::uint32_t shape = 0;
  std::span<const IconVertex> vertices;  // a triangle list, 3 vertices per triangle
};

enum class TextureSource : std::uint8_t {
  None,
  MediumPicture,  // index 0 to 2: kMediumPictureFiles
  IconSlot,       // index 0 to 5: the slot's texture, `texels`
  ShineFrame,     // index 0 to 9: ShineFrameFile(index)
};

struct TextureRef {
  TextureSource source = TextureSource::None;
  int index = 0;
  // For an icon slot: 128 x 128 texels of red, green, blue, rows from the top.
  std::span<const std::uint8_t> texels;
};

inline constexpr int kShineFrameCount = 10;
inline constexpr int kShinePasses = 4;
// "bin/shine0.bmp" to "bin/shine9.bmp" in the working folder.
std::string ShineFrameFile(int frame);

// The highlight plane: x and y from -1 to 1 at z = 0, facing the camera, the whole picture on it.
std::span<const IconVertex> HighlightPlaneVertices();

enum class DrawRole : std::uint8_t { Item, Highlight };

struct DrawItem {
  DrawRole role = DrawRole::Item;
  MeshRef mesh;
  TextureRef texture;
  RenderMode mode = RenderMode::Plain;
  Material material;
  Matrix4 world;
};

struct LightDescription {
  int index = 1;
  Vec3 position;
  ColourF colour{1.0f, 1.0f, 1.0f, 1.0f};  // diffuse and specular
  float range = 1000.0f;
  float constant_attenuation = 1.0f;
};

struct FrameDescription {
  Rgb clear_colour{0x30, 0x00, 0x80};
  float clear_depth = 1.0f;
  DeviceSettings device;
  // Row-vector matrices (see scene_math.h). The projection maps depth to 0 (near, z = 1) .. 1
  // (far), as clip space with a 0..1 depth range expects.
  Matrix4 view;
  Matrix4 projection;
  LightDescription light;
  std::vector<DrawItem> items;  // drawn in this order
  // Written over the finished scene, in this order: the two caption lines, then the information.
  // They are drawn after every item with the depth test off, so no model ever hides a letter, and
  // each glyph is ringed with `text_outline` so a bright model behind it does not wash it out.
  std::vector<TextLine> texts;
  std::optional<Rgb> text_outline;
  std::uint64_t content_version = 0;
};

}  // namespace tq::scene
