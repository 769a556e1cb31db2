/*
 * Sets up the benchmarks' PS2 card: formats an erased card in the bench's adapter, then starts the
 * file manager over the recording transport and clock. Benchmarks rescan, import saves and find a
 * save's root record by name; any set-up failure ends the process through Fail with exit code 2.
 */
#include "bench/bench_card.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/formats/psu.h"
#include "core/ps2fs/ps2_format.h"

namespace tq::bench {

void Fail(const std::string& what) {
  std::fprintf(stderr, "benchmark set-up failed: %s\n", what.c_str());
  std::exit(2);
}

Bytes Pattern(std::size_t count, std::uint32_t seed) {
  Bytes bytes(count);
  // The seed is mixed once, then each byte takes the top eight bits of a fresh step, so equal
  // count and seed repeat the bytes.
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

formats::Ps2Save MakeSave(const std::string& name, std::size_t bytes) {
  formats::Ps2Save save;
  save.name = name;
  formats::Ps2File file;
  file.name = "DATA";
  // The seed is the name's length plus the size, so saves of equal name length and size carry
  // identical data.
  file.data = Pattern(bytes, static_cast<std::uint32_t>(name.size() + bytes));
  save.files.push_back(std::move(file));
  return save;
}

Ps2BenchCard::Ps2BenchCard() {
  bench_.InsertErasedPs2Card();
  bench_.Start();
  auto& access = bench_.access();
  if (!access.OpenCard()) Fail(access.LastOpenProblem());
  ps2fs::FormatOptions options;
  options.format_time.year = 2026;
  if (auto formatted = ps2fs::FormatPs2Card(access, options); !formatted.ok()) Fail(formatted.message());
  access.CloseCard();
  if (auto started = fm_.Initialise(transport_, clock_, bench_.workFolder().string()); !started.ok()) {
    Fail(started.message());
  }
}

void Ps2BenchCard::Mount() {
  if (auto scanned = fm_.ScanPS2Card(); !scanned.ok()) Fail(scanned.message());
}

bool Ps2BenchCard::Import(const formats::Ps2Save& save) {
  const Bytes psu = formats::psu::Write(save);
  std::istringstream in(std::string(psu.begin(), psu.end()));
  // Rescanning before the import gives the file manager the card's current contents.
  Mount();
  ps2fs::TfileIP root = ps2fs::TfileIP::Root();
  return fm_.ImportSaver(in, root).ok();
}

ps2fs::TfileIP Ps2BenchCard::FindRoot(const std::string& name) {
  ps2fs::TfileIP found;
  bool seen = false;
  // The scan reports each root through OnAddrootNode; the handler is swapped for the scan and
  // restored, keeping the first present root with the matching name.
  auto saved = fm_.OnAddrootNode;
  fm_.OnAddrootNode = [&](ps2fs::TfileIP& fileip) {
    if (!seen && fileip.name == name && !fileip.absent) {
      found = fileip;
      seen = true;
    }
  };
  Mount();
  fm_.OnAddrootNode = saved;
  if (!seen) Fail("no save named " + name + " on the card");
  return found;
}

}  // namespace tq::bench
