// An icon.sys copy of any content: its title and icon names read, never past the copy.
#include <cstddef>
#include <cstdint>

#include "core/scene/saver_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int kind = 1; kind <= 3; ++kind) (void)tq::scene::ReadIconSysCopy(tq::Bytes(data, size), kind);
  (void)tq::scene::FieldTextSkippingZeros(tq::Bytes(data, size));
  return 0;
}
