// A save file of any content imported onto a formatted card: created or refused, and a refused file
// leaves the card mountable.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_bench.h"

namespace {
struct State {
  tq::fuzzing::FuzzBench bench;
  std::vector<std::uint8_t> formatted = bench.FormattedPs2Card();
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static State state;
  tq::fuzzing::WriteAll(state.bench.cardPortImage(), state.formatted.data(), state.formatted.size());
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  tq::ps2fs::TPS2MFMSYS& component = state.bench.Start();
  component.CardAccess().SelectCard(tq::link::DetectedCard::PS2);
  if (!component.ScanPS2Card().ok()) __builtin_trap();
  tq::ps2fs::TfileIP root;
  const bool imported = component.ImportSaver(in, root).ok();
  // Whatever happened, the card must still mount.
  if (!component.ScanPS2Card().ok()) __builtin_trap();
  (void)imported;
  return 0;
}
