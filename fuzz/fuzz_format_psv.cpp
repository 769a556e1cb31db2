// A ".psv" of any content, read as a PS2 and as a PS1 export: read or refused with a reason; what is
// read writes back (signed) the same.
#include "core/formats/psv.h"
#include "fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tq::formats;
  const tq::Bytes input(data, size);
  tq::fuzzing::CheckReader(input, psv::ReadPs2, psv::WritePs2, [](const Ps2Save& a, const Ps2Save& b) { return a == b; });
  tq::fuzzing::CheckReader(input, psv::ReadPs1, psv::WritePs1,
                           [](const Ps1Save& a, const Ps1Save& b) { return a.blocks == b.blocks && a.Name() == b.Name(); });
  return 0;
}
