#pragma once
// Everything the scene remembers between frames: the stage, the camera, the world angles, the
// light's path, the media and icon slots with their selections, the caption shown and the panels.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/scene/icon_box.h"
#include "core/scene/icon_slot.h"
#include "core/scene/medium_kind.h"
#include "core/scene/panels.h"
#include "core/scene/scene_math.h"

namespace tq::scene {

enum class Stage : std::uint16_t {
  MediaFlyIn = 0,
  ChooseMedium = 1,
  PageFlyIn = 2,
  ChooseSave = 3,
  SaveFlyIn = 4,
  SaveOpened = 5,
};

inline constexpr int kIconSlotCount = 6;  // one per page position
inline constexpr int kSaversPerPage = 6;
inline constexpr int kMaxMedia = 2;  // the card port and the SmartMedia slot
inline constexpr int kCaptionCount = 12;

// The world's rest angle about y: the models face the camera once turned half round.
inline constexpr float kRestAngleY = 3.1f;

// World rotation in radians, applied about z, then x, then y.
struct Angles {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Angles&, const Angles&) = default;
};

inline constexpr Angles kRestAngles{0.0f, kRestAngleY, 0.0f};

// A fly-in is over once the camera is this close: the media and the page at z = -20, the opened
// save at z = -12.
inline constexpr float kFlyInDoneEyeZ = -20.0f;
inline constexpr float kSaveFlyInDoneEyeZ = -12.0f;

// The light travels over a sphere; a and b are its two angles.
struct LightPath {
  float a = 0.0f;
  float b = 0.0f;
};

struct Medium {
  std::uint8_t code = 0;  // as detection reported it; see MediumKindFromCode
  IconPosition position;
  // The card shape, already placed; only built for a kind the scene knows.
  std::array<IconVertex, kBoxVertices> box{};
  std::optional<MediumKind> kind() const { return MediumKindFromCode(code); }
};

struct SceneState {
  Stage stage = Stage::MediaFlyIn;
  Vec3 eye{0.0f, 5.0f, -100.0f};  // the camera always looks at the origin, y up
  Angles angles = kRestAngles;
  LightPath light;

  std::vector<Medium> media;  // at most kMaxMedia, card port first
  int selected_medium = 0;
  std::optional<MediumKind> chosen_medium_kind;  // the medium opened with Enter

  std::array<IconSlot, kIconSlotCount> slots;
  int page_count = 0;      // icons on the page shown, 0 to 6
  int page_selection = 0;  // page-relative index of the highlighted icon

  int caption_index = 1;  // 1 to 12: the first of the two caption lines shown
  PanelState panels;

  // Raised whenever geometry or icon textures are rebuilt, so a renderer knows to upload again.
  std::uint64_t content_version = 0;
};

}  // namespace tq::scene
