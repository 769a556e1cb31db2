// PS1 single saves of any content (".ps1"/".mcs", 54-byte header, raw) and the recognising reader
// of every format: read or refused with a reason; what is read writes back the same.
#include "core/formats/ps1_save_formats.h"
#include "core/formats/save_files.h"
#include "fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tq::formats;
  const tq::Bytes input(data, size);
  auto same = [](const Ps1Save& a, const Ps1Save& b) { return a.blocks == b.blocks && a.Name() == b.Name(); };
  tq::fuzzing::CheckReader(input, mcs::Read, mcs::Write, same);
  tq::fuzzing::CheckReader(input, ps1_header54::Read, ps1_header54::Write, same);
  auto raw_read = [](tq::Bytes bytes) { return raw_ps1_save::Read(bytes, "BASLUS-00067DRAX00.srm"); };
  tq::fuzzing::CheckReader(input, raw_read, raw_ps1_save::Write, same);
  for (const char* name : {"x.psu", "x.max", "x.ps1", "x.mcb", "x"}) {
    const auto loaded = ReadSave(input, name);
    if (!loaded && loaded.message().empty()) std::abort();
  }
  return 0;
}
