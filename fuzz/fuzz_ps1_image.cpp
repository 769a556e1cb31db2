// ".mem" and ".pss" whole-card images of any content: written to the card or refused before it is
// touched.
#include <cstdint>

#include "core/ps1/ps1_image.h"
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
  tq::ps2fs::TPS2MFMSYS& component = state.bench.Start();
  component.CardAccess().SelectCard(tq::link::DetectedCard::PS1);
  for (const char* name : {"input.mem", "input.pss"}) {
    // Each kind starts from the fresh card, so a refusal is judged against what it was given.
    tq::fuzzing::WriteAll(state.bench.cardPortImage(), state.fresh.data(), state.fresh.size());
    (void)component.CardAccess().OpenCard();
    const std::string path = state.bench.file(name);
    tq::fuzzing::WriteAll(path, data, size);
    const auto kind = std::string(name).ends_with(".mem") ? tq::ps1::Ps1ImageKind::Mem : tq::ps1::Ps1ImageKind::Pss;
    const bool written = tq::saves::CopyImageFileToCard(component.CardAccess(), path, kind, {}).ok();
    if (!written && tq::fuzzing::ReadAll(state.bench.cardPortImage()) != state.fresh) __builtin_trap();
  }
  return 0;
}
