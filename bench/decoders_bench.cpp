// Icon loading and the save-file decoders: the CPU work between the card and the screen or the file.

#include <benchmark/benchmark.h>

#include "bench/bench_card.h"
#include "core/common/bytes.h"
#include "core/formats/cbs.h"
#include "core/formats/max.h"
#include "core/formats/psu.h"
#include "core/scene/icon_model.h"
#include "core/scene/icon_rle.h"
#include "core/scene/icon_slot.h"
#include "tools/demosaves/demo_saves.h"

namespace tq::bench {
namespace {

// The demo saves' model icons, the first with a plain texture and the first with a run-length one.
struct DemoIcons {
  Bytes plain;
  Bytes run_length;
};

// Built once, on the first call, from a static local: every file of every demo save is read, and
// the first icon of each texture kind is kept. Fail is called if a demo save does not parse or if
// either kind is never found.
const DemoIcons& Icons() {
  static const DemoIcons icons = [] {
    DemoIcons found;
    for (const tools::DemoSave& demo : tools::MakePs2DemoSaves()) {
      auto save = formats::psu::Read(demo.bytes);
      if (!save.ok()) Fail(demo.file_name + ": " + save.message());
      for (const formats::Ps2File& file : save->files) {
        // Files shorter than a model header are skipped before byte 8 is tested for the run-length
        // bit.
        if (file.name != "icon.ico" || file.data.size() < sizeof(scene::IconModelHeader)) continue;
        const bool run_length = (file.data[8] & scene::kRunLengthTextureBit) != 0;
        Bytes& slot = run_length ? found.run_length : found.plain;
        // Only the first icon of each kind is kept; later ones leave the slot as it is.
        if (slot.empty()) slot = file.data;
      }
    }
    if (found.plain.empty() || found.run_length.empty()) Fail("the demo saves lack a plain or a run-length icon");
    return found;
  }();
  return icons;
}

// The slot is reused on every iteration, and DoNotOptimize on its texture keeps the load from
// being dropped. Throughput counts the icon file's bytes.
void LoadIcon(benchmark::State& state, const Bytes& file) {
  scene::IconSlot slot;
  for (auto _ : state) {
    if (!scene::ReadIconModel(file, slot, {}).ok()) Fail("a demo icon did not load");
    benchmark::DoNotOptimize(slot.texture.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
void BM_IconLoadPlainTexture(benchmark::State& state) { LoadIcon(state, Icons().plain); }
void BM_IconLoadRunLengthTexture(benchmark::State& state) { LoadIcon(state, Icons().run_length); }
BENCHMARK(BM_IconLoadPlainTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconLoadRunLengthTexture)->Unit(benchmark::kMicrosecond);

// A whole texture's worth of runs: repeats of 48 texels alternating with 16 literal texels.
Bytes RunLengthStream() {
  Bytes stream;
  auto word = [&](std::uint16_t value) {
    stream.push_back(static_cast<std::uint8_t>(value));
    stream.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  // The loop steps 64 texels at a time over 128 × 128 = 16384 texels, so it makes 256 groups. Each
  // group holds 3 + 16 = 19 words, or 38 bytes, for 9728 bytes in all.
  for (int texels = 0; texels < 128 * 128; texels += 64) {
    word(48);
    word(static_cast<std::uint16_t>(0x7C00 | texels));
    // 65536 - 16 is -16 in sixteen bits, the count word for the 16 literal texels after it.
    word(static_cast<std::uint16_t>(65536 - 16));
    for (int i = 0; i < 16; ++i) word(static_cast<std::uint16_t>(texels + i * 33));
  }
  return stream;
}

void BM_RunLengthDecode(benchmark::State& state) {
  const Bytes stream = RunLengthStream();
  std::vector<std::uint8_t> texture(scene::kIconTextureBytes);
  for (auto _ : state) {
    if (!scene::DecodeRunLengthTexture(stream, texture).ok()) Fail("the run-length stream was refused");
    benchmark::DoNotOptimize(texture.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_RunLengthDecode)->Unit(benchmark::kMicrosecond);

// A 1 MB save as games write them: stretches of structured data between stretches of noise.
formats::Ps2Save CompressibleSave() {
  formats::Ps2Save save = MakeSave("BASLUS-20001DECODE", 0);
  Bytes& data = save.files[0].data;
  const Bytes noise = Pattern(1 << 20, 3);
  // 1 MiB is appended in 4096-byte stretches. Even stretches hold i / 64 cut to a byte, with each
  // value repeated 64 times; odd stretches copy the noise.
  for (std::size_t i = 0; i < noise.size(); ++i) data.push_back((i / 4096) % 2 ? noise[i] : static_cast<std::uint8_t>(i / 64));
  return save;
}

// Write runs once, outside the timed loop, so only Read is measured.
template <auto Read, auto Write>
void Decode(benchmark::State& state) {
  const Bytes file = Write(CompressibleSave());
  for (auto _ : state) {
    auto save = Read(file);
    if (!save.ok()) Fail(save.message());
    benchmark::DoNotOptimize(save->files.data());
  }
  // Throughput is counted as the 1 MiB of appended save data, whatever the format's file size. The
  // file_bytes counter shows that encoded size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (1 << 20)));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
void BM_MaxRead1MB(benchmark::State& state) { Decode<formats::max::Read, formats::max::Write>(state); }
void BM_CbsRead1MB(benchmark::State& state) { Decode<formats::cbs::Read, formats::cbs::Write>(state); }
void BM_PsuRead1MB(benchmark::State& state) { Decode<formats::psu::Read, formats::psu::Write>(state); }
BENCHMARK(BM_MaxRead1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CbsRead1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsuRead1MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tq::bench
