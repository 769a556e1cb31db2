#pragma once
// Failures of reading a save's icon. An icon file comes from a memory card and is outside input:
// any count in it may be wrong, so the readers refuse a file rather than trust it.

#include <cstdint>

#include "core/common/result.h"

namespace tq::scene {

enum class IconError : std::uint8_t {
  CannotOpen,       // the icon file (or the built-in icon picture) could not be opened or read
  TooLarge,         // the file is far larger than any icon a memory card can hold
  TooShort,         // the file ends before a field that its own header announces
  TooManyShapes,    // the model declares no shape at all, or more shapes than a slot can hold
  TooManyVertices,  // the model declares more vertices per shape than a shape buffer can hold
  CorruptTexture,   // the run-length texture runs past its own byte count
};

using IconStatus = Status<IconError>;

}  // namespace tq::scene
