#pragma once
// A card in the virtual adapter for the benchmarks: a formatted 8 MB PS2 card with the file-manager
// component on the adapter's link, or a PS1 card; and saves made to order.

#include <cstdint>
#include <string>
#include <vector>

#include "core/formats/save_model.h"
#include "core/link/link_recorder.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "tests/support/card_bench.h"

namespace tq::bench {

using Bytes = std::vector<std::uint8_t>;

// `count` bytes that differ per seed (compressors get no free ride from runs of one byte).
Bytes Pattern(std::size_t count, std::uint32_t seed);

// A save named `name` of one file of `bytes` bytes, and its ".psu" bytes.
formats::Ps2Save MakeSave(const std::string& name, std::size_t bytes);

class Ps2BenchCard {
 public:
  Ps2BenchCard();
  // Fails loudly: a benchmark on a card that did not come up measures nothing.
  void Mount();
  // Imports a ".psu" written to the bench's folder; returns false when the card is full.
  bool Import(const formats::Ps2Save& save);
  ps2fs::TfileIP FindRoot(const std::string& name);
  std::string File(const std::string& name) { return bench_.temp().file(name); }
  ps2fs::TPS2MFMSYS& fm() { return fm_; }
  link::TCardAccess& access() { return bench_.access(); }
  // The bench's work folder, ending in a separator.
  std::string WorkFolder() { return bench_.workFolder().string() + "/"; }

 private:
  testing::CardBench bench_;
  link::RecordingTransport transport_{bench_.adapter(), bench_.recorder()};
  link::RecordingClock clock_{bench_.clock(), bench_.recorder()};
  ps2fs::TPS2MFMSYS fm_;
};

// Stops the program with a message: for set-up steps that must not fail.
[[noreturn]] void Fail(const std::string& what);

}  // namespace tq::bench
