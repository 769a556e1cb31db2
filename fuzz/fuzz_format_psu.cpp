// A ".psu" of any content: read or refused with a reason; what is read writes back the same.
#include "core/formats/psu.h"
#include "fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tq::formats;
  tq::fuzzing::CheckReader(tq::Bytes(data, size), psu::Read, psu::Write,
                           [](const Ps2Save& a, const Ps2Save& b) { return a == b; });
  return 0;
}
