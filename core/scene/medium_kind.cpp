/*
 * Maps detection codes to media kinds, and each kind to its display name and picture index.
 */
#include "core/scene/medium_kind.h"

namespace tq::scene {

std::optional<MediumKind> MediumKindFromCode(std::uint8_t code) {
  switch (code) {
    case 1:
      return MediumKind::Ps2Card;
    case 2:
      return MediumKind::Ps1Card;
    case 3:
      return MediumKind::SmartMedia;
    default:
      return std::nullopt;
  }
}

std::string_view MediumName(MediumKind kind) {
  switch (kind) {
    case MediumKind::Ps2Card:
      return "PS2 MEMORY CARD";
    case MediumKind::Ps1Card:
      return "PS1 MEMORY CARD";
    case MediumKind::SmartMedia:
      return "SMART MEDIA(TM) CARD";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

// Kinds 1 to 3 give indices 0 to 2, in the order of kMediumPictureFiles.
int MediumPictureIndex(MediumKind kind) { return static_cast<int>(kind) - 1; }

}  // namespace tq::scene
