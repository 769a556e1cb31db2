// A PS2 card whose first 128 pages hold any bytes: mounted, catalogued and every saver exported, or
// refused, without hanging, crashing or writing past a buffer.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_bench.h"

namespace {

constexpr std::size_t kPageBytes = 528;
constexpr std::size_t kDataBytes = 512;
constexpr std::size_t kFuzzedPages = 128;

struct State {
  tq::fuzzing::FuzzBench bench;
  std::vector<std::uint8_t> formatted = bench.FormattedPs2Card();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static State state;
  // The input's bytes replace the data of the first pages of a freshly formatted card.
  std::vector<std::uint8_t> head(state.formatted.begin(), state.formatted.begin() + kFuzzedPages * kPageBytes);
  for (std::size_t i = 0; i < std::min(size, kFuzzedPages * kDataBytes); ++i) {
    head[i / kDataBytes * kPageBytes + i % kDataBytes] = data[i];
  }
  {
    std::fstream image(state.bench.cardPortImage(), std::ios::binary | std::ios::in | std::ios::out);
    image.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  }
  tq::ps2fs::TPS2MFMSYS& component = state.bench.Start();
  std::vector<tq::ps2fs::TfileIP> savers;
  component.OnAddrootNode = [&](tq::ps2fs::TfileIP& entry) {
    if (entry.isDir && !entry.absent && entry.name != "." && entry.name != "..") savers.push_back(entry);
  };
  component.CardAccess().SelectCard(tq::link::DetectedCard::PS2);
  if (!component.ScanPS2Card().ok()) return 0;
  const std::string out = state.bench.file("export.psu");
  for (const auto& saver : savers) {
    (void)component.ExportSaver(out, saver);
    ::unlink(out.c_str());
  }
  return 0;
}
