/*
 * Builds one FrameDescription from the scene state. The camera looks from the eye at the origin
 * with y up, and the projection is fixed. The light position and texts come from the inputs. Draw
 * items follow the stage: every known medium while media fly in or are chosen, the page's icons
 * while a page flies in or a save is chosen, and slot 0 alone once a save flies in or is opened.
 * All items share one world rotation, and the highlighted item is blended and followed by its
 * highlight passes.
 */
#include "core/scene/frame_builder.h"

#include <utility>

namespace tq::scene {
namespace {

constexpr Vec3 kOrigin{0.0f, 0.0f, 0.0f};
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};

// The four passes of the highlight on the plane at `point`, turned with the world like the item it
// belongs to. The plane stands at its point first and is then rotated with the world.
void AddHighlight(std::vector<DrawItem>& items, Vec3 point, const Matrix4& rotation,
                  int start_frame) {
  // Any start frame wraps into 0 to 9, negatives included: -1 gives (-1 + 10) % 10 = 9.
  int frame = ((start_frame % kShineFrameCount) + kShineFrameCount) % kShineFrameCount;
  const Matrix4 world = Multiply(Translation(point), rotation);
  for (int pass = 1; pass <= kShinePasses; ++pass) {
    DrawItem item;
    item.role = DrawRole::Highlight;
    item.mesh = MeshRef{MeshSource::HighlightPlane, 0, 0, HighlightPlaneVertices()};
    item.texture = TextureRef{TextureSource::ShineFrame, frame, {}};
    item.mode = RenderMode::Blended;
    item.material = ShineMaterial(pass);
    item.world = world;
    items.push_back(item);
    // Each pass shows the next shine picture, so a start of 8 gives frames 8, 9, 0, 1.
    frame = (frame + 1) % kShineFrameCount;
  }
}

DrawItem ItemOf(MeshRef mesh, TextureRef texture, bool highlighted, const Matrix4& rotation) {
  DrawItem item;
  item.mesh = mesh;
  item.texture = texture;
  // Only the highlighted item is blended; every other item is drawn opaque with the same white
  // material.
  item.mode = highlighted ? RenderMode::Blended : RenderMode::Plain;
  item.material = WhiteMaterial();
  // The world matrix is the shared rotation alone, with no translation of its own.
  item.world = rotation;
  return item;
}

void AddMedia(const SceneState& state, const Matrix4& rotation, int shine_start,
              std::vector<DrawItem>& items) {
  for (std::size_t i = 0; i < state.media.size(); ++i) {
    const Medium& medium = state.media[i];
    const auto kind = medium.kind();
    if (!kind) continue;  // no picture and no shape for a medium the scene does not know
    // A selected_medium outside 0 to media.size() - 1 matches no index, so no medium is
    // highlighted.
    const bool highlighted = static_cast<int>(i) == state.selected_medium;
    items.push_back(ItemOf(MeshRef{MeshSource::MediumBox, static_cast<int>(i), 0, medium.box},
                           TextureRef{TextureSource::MediumPicture, MediumPictureIndex(*kind), {}},
                           highlighted, rotation));
    if (highlighted)
      AddHighlight(items, MediumHighlightPoint(medium.position), rotation, shine_start);
  }
}

void AddIcon(const SceneState& state, int slot_index, bool highlighted, const Matrix4& rotation,
             int shine_start, std::vector<DrawItem>& items) {
  const IconSlot& slot = state.slots[static_cast<std::size_t>(slot_index)];
  const std::span<const IconVertex> vertices = slot.CurrentShapeVertices();
  // A save whose icon could not be read has nothing to draw, but keeps its highlight so the user
  // still sees which save is chosen.
  if (!vertices.empty()) {
    items.push_back(ItemOf(MeshRef{MeshSource::IconSlot, slot_index, slot.current_shape, vertices},
                           TextureRef{TextureSource::IconSlot, slot_index, slot.texture},
                           highlighted, rotation));
  }
  if (highlighted) AddHighlight(items, IconHighlightPoint(slot.position), rotation, shine_start);
}

}  // namespace

Matrix4 WorldRotation(const Angles& angles) {
  return Multiply(Multiply(RotationZ(angles.z), RotationX(angles.x)),
                  RotationY(angles.y + kRestAngleY));
}

Matrix4 SceneProjection() {
  Matrix4 p;
  p.at(0, 0) = 2.0f;
  p.at(1, 1) = 2.0f;
  p.at(2, 2) = 1.0f;
  p.at(2, 3) = 1.0f;
  p.at(3, 2) = -1.0f;
  return p;
}

Vec3 MediumHighlightPoint(const IconPosition& medium) {
  return {medium.x, medium.y - 0.25f, medium.z};
}

// An icon based at (1, 0, 3) gets its highlight at (1, 2, 5).
Vec3 IconHighlightPoint(const IconPosition& slot) { return {slot.x, slot.y + 2.0f, slot.z + 2.0f}; }

FrameDescription DescribeFrame(const SceneState& state, FrameInputs inputs) {
  FrameDescription frame;
  frame.view = LookAt(state.eye, kOrigin, kUp);
  frame.projection = SceneProjection();
  frame.light.position = inputs.light_position;
  frame.content_version = state.content_version;
  frame.texts = std::move(inputs.texts);
  frame.text_outline = kTextOutline;

  const Matrix4 rotation = WorldRotation(state.angles);
  switch (state.stage) {
    case Stage::MediaFlyIn:
    case Stage::ChooseMedium:
      AddMedia(state, rotation, inputs.shine_start_frame, frame.items);
      break;
    case Stage::PageFlyIn:
    case Stage::ChooseSave:
      // A page_count above kIconSlotCount is clipped to it. A page_selection outside the drawn
      // range highlights no icon.
      for (int i = 0; i < state.page_count && i < kIconSlotCount; ++i) {
        AddIcon(state, i, i == state.page_selection, rotation, inputs.shine_start_frame,
                frame.items);
      }
      break;
    case Stage::SaveFlyIn:
    case Stage::SaveOpened:
      // Only slot 0 is drawn here, never highlighted, whatever page_selection holds.
      AddIcon(state, 0, false, rotation, inputs.shine_start_frame, frame.items);
      break;
  }
  return frame;
}

}  // namespace tq::scene
