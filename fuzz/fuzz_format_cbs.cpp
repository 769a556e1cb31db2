// A ".cbs" of any content: read or refused with a reason; what is read writes back the same. The
// input past the header is also taken as plain zlib data (encrypted here), so inflating is fuzzed
// beyond what the RC4 layer lets through.
#include <vector>

#include "core/formats/cbs.h"
#include "fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tq::formats;
  auto same = [](const Ps2Save& a, const Ps2Save& b) { return a == b; };
  tq::fuzzing::CheckReader(tq::Bytes(data, size), cbs::Read, cbs::Write, same);
  if (size > 0x128) {
    std::vector<std::uint8_t> encrypted(data, data + size);
    cbs::Crypt(tq::MutableBytes(encrypted).subspan(0x128));
    tq::fuzzing::CheckReader(tq::Bytes(encrypted), cbs::Read, cbs::Write, same);
  }
  return 0;
}
