// The card operations on the virtual adapter: what the PC spends on them, the link's pauses aside
// (the virtual clock counts them without waiting).

#include <benchmark/benchmark.h>

#include <sstream>

#include "bench/bench_card.h"
#include "core/formats/psu.h"
#include "core/ps1/ps1_card.h"
#include "core/ps1/ps1_image.h"
#include "core/scene/saver_list.h"
#include "tools/demosaves/demo_saves.h"

namespace tq::bench {
namespace {

constexpr std::size_t kMegabyte = 1 << 20;

// A card filled with 256 KB saves until the next does not fit.
Ps2BenchCard& FullCard() {
  static Ps2BenchCard* card = [] {
    auto* full = new Ps2BenchCard;
    int saves = 0;
    while (full->Import(MakeSave("BASLUS-2" + std::to_string(10000 + saves) + "FULL", 256 * 1024))) ++saves;
    if (saves == 0) Fail("not one save fitted on the card");
    return full;
  }();
  return *card;
}

void BM_MountAndScanFullCard(benchmark::State& state) {
  Ps2BenchCard& card = FullCard();
  for (auto _ : state) card.Mount();
}
BENCHMARK(BM_MountAndScanFullCard)->Unit(benchmark::kMillisecond);

// The saver list as the desktop program builds it after a scan: each save's title from its icon.sys
// and a PC copy of its icon model, read across the link, on a card holding the demo saves.
void BM_SaverListOfDemoCard(benchmark::State& state) {
  Ps2BenchCard card;
  for (const tools::DemoSave& demo : tools::MakePs2DemoSaves()) {
    auto save = formats::psu::Read(demo.bytes);
    if (!save.ok() || !card.Import(*save)) Fail("the demo save " + demo.file_name + " did not go onto the card");
  }
  std::vector<scene::CatalogNode> catalog;
  std::uint32_t key = 0;
  card.fm().OnAddrootNode = [&](ps2fs::TfileIP& fileip) { catalog.push_back({++key, fileip, true}); };
  card.fm().OnAddChildNode = [&](ps2fs::TfileIP& fileip) { catalog.push_back({++key, fileip, false}); };
  card.Mount();
  const ps1::TPs1Card no_ps1_card(card.access());
  const scene::SaverListContext context{card.fm(), no_ps1_card, card.WorkFolder()};
  for (auto _ : state) {
    const scene::SaverList list = scene::BuildPs2SaverList(context, catalog);
    if (list.Count < 8 || list.entries.front().Title.empty()) Fail("the saver list lacks the demo saves");
  }
  state.counters["savers"] = static_cast<double>(scene::BuildPs2SaverList(context, catalog).Count);
}
BENCHMARK(BM_SaverListOfDemoCard)->Unit(benchmark::kMillisecond);

void BM_ImportSave1MB(benchmark::State& state) {
  Ps2BenchCard card;
  const formats::Ps2Save save = MakeSave("BASLUS-20001IMPORT", kMegabyte);
  for (auto _ : state) {
    if (!card.Import(save)) Fail("the import failed");
    state.PauseTiming();
    if (!card.fm().DeleteSaver(card.FindRoot(save.name)).ok()) Fail("the delete failed");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportSave1MB)->Unit(benchmark::kMillisecond);

void BM_ExportSave1MB(benchmark::State& state) {
  Ps2BenchCard card;
  const formats::Ps2Save save = MakeSave("BASLUS-20001EXPORT", kMegabyte);
  if (!card.Import(save)) Fail("the import failed");
  const ps2fs::TfileIP record = card.FindRoot(save.name);
  for (auto _ : state) {
    std::ostringstream out;
    if (!card.fm().ExportSaver(out, record).ok()) Fail("the export failed");
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(BM_ExportSave1MB)->Unit(benchmark::kMillisecond);

void BM_DeleteSave1MB(benchmark::State& state) {
  Ps2BenchCard card;
  const formats::Ps2Save save = MakeSave("BASLUS-20001DELETE", kMegabyte);
  for (auto _ : state) {
    state.PauseTiming();
    if (!card.Import(save)) Fail("the import failed");
    const ps2fs::TfileIP record = card.FindRoot(save.name);
    state.ResumeTiming();
    if (!card.fm().DeleteSaver(record).ok()) Fail("the delete failed");
  }
}
BENCHMARK(BM_DeleteSave1MB)->Unit(benchmark::kMillisecond);

class Ps1BenchCard {
 public:
  Ps1BenchCard() {
    bench_.InsertPs1Card();
    bench_.Start();
    // Opening reports a PS1 card as no card to mount; what matters is that the port holds one.
    (void)bench_.access().OpenCard();
    if (!bench_.access().HoldsPs1Card()) Fail("no PS1 card in the card port: " + bench_.access().LastOpenProblem());
  }
  link::TCardAccess& access() { return bench_.access(); }

 private:
  testing::CardBench bench_;
};

void BM_Ps1WholeCardRead(benchmark::State& state) {
  Ps1BenchCard card;
  for (auto _ : state) {
    auto read = ps1::ReadWholeCard(card.access(), {});
    if (!read.ok()) Fail(read.message());
    benchmark::DoNotOptimize(read->data());
  }
}
BENCHMARK(BM_Ps1WholeCardRead)->Unit(benchmark::kMillisecond);

void BM_Ps1WholeCardWrite(benchmark::State& state) {
  Ps1BenchCard card;
  const Bytes image = Pattern(formats::kPs1CardBytes, 7);
  for (auto _ : state) {
    if (auto written = ps1::WriteWholeCard(card.access(), image, {}); !written.ok()) Fail(written.message());
  }
}
BENCHMARK(BM_Ps1WholeCardWrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tq::bench
