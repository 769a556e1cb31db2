#pragma once
// The media the adapter can hold, by the code its detection reports for each slot.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tq::scene {

enum class MediumKind : std::uint8_t {
  Ps2Card = 1,
  Ps1Card = 2,
  SmartMedia = 3,  // a SmartMedia card holding a PS2 card image
};

// Detection reports codes 1 to 3; any other code is no medium the scene knows how to show.
std::optional<MediumKind> MediumKindFromCode(std::uint8_t code);

// The name the information text gives the medium.
std::string_view MediumName(MediumKind kind);

// The medium pictures, one per kind, in the working folder; image i of the medium texture list.
inline constexpr std::string_view kMediumPictureFiles[] = {"bin/ps2mtxt.bmp", "bin/ps1mtxt2.bmp",
                                                           "bin/smt3.bmp"};
int MediumPictureIndex(MediumKind kind);

}  // namespace tq::scene
