// A ".max" of any content (its CRC may be 0, "not set", so the stream itself gets fuzzed): read or
// refused with a reason; what is read writes back the same. The input also goes through LZARI as
// plain data, which must come back unchanged.
#include <cstdlib>

#include "core/formats/lzari.h"
#include "core/formats/max.h"
#include "fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tq::formats;
  const tq::Bytes input(data, size);
  tq::fuzzing::CheckReader(input, max::Read, max::Write, [](const Ps2Save& a, const Ps2Save& b) { return a == b; });
  if (size <= 4096) {
    const auto decoded = lzari::Decode(lzari::Encode(input), size);
    if (!decoded || !std::equal(decoded->begin(), decoded->end(), data)) std::abort();
  }
  (void)lzari::Decode(input, size * 4);
  return 0;
}
