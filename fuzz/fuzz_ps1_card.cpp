// A PS1 card of any content: scanned and every save exported, or refused; then a ".ps1" file made of
// the same bytes is imported onto a fresh card.
#include <algorithm>
#include <cstdint>

#include "core/saves/ps1_card_files.h"
#include "fuzz/fuzz_bench.h"

namespace {
struct State {
  tq::fuzzing::FuzzBench bench;
  std::vector<std::uint8_t> fresh = tq::vadapter::FormattedPs1Card();
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static State state;
  std::vector<std::uint8_t> card = state.fresh;
  std::copy_n(data, std::min(size, card.size()), card.begin());
  tq::fuzzing::WriteAll(state.bench.cardPortImage(), card.data(), card.size());
  tq::ps2fs::TPS2MFMSYS& component = state.bench.Start();
  component.CardAccess().SelectCard(tq::link::DetectedCard::PS1);
  tq::ps1::TPs1Card& ps1 = state.bench.ps1Card();
  if (ps1.ScanPS1Card().ok()) {
    const std::string out = state.bench.file("export.ps1");
    for (int slot : ps1.PS1SaverSlots()) {
      (void)tq::saves::ExportPs1SaverToFile(ps1, out, slot);
      ::unlink(out.c_str());
    }
  }

  tq::fuzzing::WriteAll(state.bench.cardPortImage(), state.fresh.data(), state.fresh.size());
  const std::string saver = state.bench.file("input.ps1");
  tq::fuzzing::WriteAll(saver, data, size);
  if (!ps1.ScanPS1Card().ok()) __builtin_trap();
  (void)tq::saves::ImportPs1SaverFromFile(ps1, saver);
  return 0;
}
