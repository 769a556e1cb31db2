// A PS2 icon model file of any content: read into a slot or refused, never past the file.
#include <cstddef>
#include <cstdint>

#include "core/scene/icon_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tq::scene::IconSlot slot;
  (void)tq::scene::ReadIconModel(tq::Bytes(data, size), slot, tq::scene::IconPosition{});
  return 0;
}
