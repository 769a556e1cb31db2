// A PS1 save header copy and a built-in icon picture of any content: read or refused, never past the data.
#include <cstddef>
#include <cstdint>

#include "core/scene/icon_builtin.h"
#include "core/scene/icon_ps1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tq::scene::IconSlot slot;
  (void)tq::scene::ReadPs1Icon(tq::Bytes(data, size), slot, tq::scene::IconPosition{});
  tq::scene::IconSlot builtin;
  (void)tq::scene::ReadBuiltinIcon(tq::Bytes(data, size), builtin, tq::scene::IconPosition{});
  return 0;
}
