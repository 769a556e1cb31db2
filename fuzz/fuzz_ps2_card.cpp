// A PS2 card whose first 128 pages hold any bytes: mounted, catalogued, its saver list built (icon.sys
// and icon copies included) and every saver exported, or refused, without hanging, crashing or
// writing past a buffer.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/saves/ps2_card_files.h"
#include "core/saves/saver_session.h"
#include "fuzz/fuzz_bench.h"
#include "fuzz/silent_dialogs.h"

namespace {

constexpr std::size_t kPageBytes = 528;
constexpr std::size_t kDataBytes = 512;
constexpr std::size_t kFuzzedPages = 128;

struct State {
  tq::fuzzing::FuzzBench bench;
  std::vector<std::uint8_t> formatted = bench.FormattedPs2Card();
  tq::fuzzing::SilentDialogs dialogs;
  tq::saves::SaverSession session{dialogs};
  State() {
    // Only one command component may hold the link: finishing the formatter's closes the pipes.
    bench.component().Finalise();
    bench.adapter().Connect();
    (void)session.Initialise(bench.adapter(), bench.clock(), bench.workFolder());
  }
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
  tq::saves::SaverSession& session = state.session;
  if (!session.Scan().ok()) __builtin_trap();
  if (!session.OpenMedium(tq::link::DetectedCard::PS2)) return 0;
  const std::string out = state.bench.file("export.psu");
  for (const auto& node : session.catalog().CatalogList()) {
    if (!node.fileip.isDir) continue;
    (void)tq::saves::ExportSaverToFile(session.component(), out, node.fileip);
    ::unlink(out.c_str());
  }
  return 0;
}
