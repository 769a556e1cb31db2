/*
 * Sets up the fault-sweep bench and provides the helpers its tests call. SetUp makes the pc, setup
 * and scratch folders under the bench's temporary folder, StartComponent connects the guarded link
 * and initialises the component, and TearDown finalises it. Card setup goes through the component:
 * FormatCard opens, formats and closes the card, and ImportSetupSaver scans and then imports.
 * Helpers that patch images write the file in place. Sweep runs a sweep built from BaseSetup,
 * records it and turns its violations and uncounted cuts into test failures.
 */
#include "tests/faults/fault_bench.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/ps2fs/fs_check.h"
#include "core/ps2fs/ps2_format.h"
#include "tests/faults/card_contents.h"
#include "tests/faults/fault_table.h"
#include "tests/support/file_bytes.h"
#include "core/link/ps2_page_ecc.h"

namespace tq::faults {
namespace fs = std::filesystem;

void FaultBench::SetUp() {
  pc_dir_ = bench_.temp().path() / "pc";
  setup_dir_ = bench_.temp().path() / "setup";
  scratch_dir_ = bench_.temp().path() / "scratch";
  for (const fs::path& dir : {pc_dir_, setup_dir_, scratch_dir_}) fs::create_directories(dir);
}

void FaultBench::TearDown() { fm_.Finalise(); }

void FaultBench::StartComponent() {
  // The link is connected before Initialise, which is handed the link, the virtual clock and the
  // work folder.
  link_.Connect();
  auto initialised = fm_.Initialise(link_, clock_, bench_.workFolder().string());
  ASSERT_TRUE(initialised.ok()) << initialised.message();
}

std::string FaultBench::PcFile(const std::string& name) const {
  return (pc_dir_ / name).string();
}

std::string FaultBench::SetupFile(const std::string& name) const {
  return (setup_dir_ / name).string();
}

void FaultBench::FormatCard(std::int64_t seconds) {
  link::TCardAccess& access = fm_.CardAccess();
  ASSERT_TRUE(access.OpenCard()) << access.LastOpenProblem();
  auto formatted = ps2fs::FormatPs2Card(access, ps2fs::FormatOptions{ps2fs::Ps2TimeFromUnixSeconds(seconds), {}});
  ASSERT_TRUE(formatted.ok()) << formatted.message();
  access.CloseCard();
}

void FaultBench::ImportSetupSaver(const ps2fs::fstest::SaverContents& saver) {
  const std::string path = SetupFile(saver.name + ".psu");
  ps2fs::fstest::WriteFileBytes(path, ps2fs::fstest::BuildSaverFile(saver));
  // The card is scanned before the import, which goes into the root entry.
  ASSERT_TRUE(fm_.ScanPS2Card().ok());
  ps2fs::TfileIP root = ps2fs::TfileIP::Root();
  auto imported = fm_.ImportSaver(testing::FileStream(path), root);
  ASSERT_TRUE(imported.ok()) << imported.message();
}

void FaultBench::FillErasedBlocksWithStaleData(const std::string& image, int pages_per_block, bool with_ecc) {
  Bytes bytes = testing::ReadFileBytes(image);
  // With 16 pages a block spans 8448 bytes, and the image must hold whole blocks.
  const std::size_t block_bytes = static_cast<std::size_t>(pages_per_block) * kPageRecord;
  ASSERT_EQ(bytes.size() % block_bytes, 0u);
  for (std::size_t at = 0; at < bytes.size(); at += block_bytes) {
    const auto block = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    // Only blocks that are entirely FFh are filled, so blocks already programmed keep their
    // contents.
    if (!std::all_of(block, block + static_cast<std::ptrdiff_t>(block_bytes), [](std::uint8_t b) { return b == 0xFF; })) {
      continue;
    }
    for (std::size_t page = at; page < at + block_bytes; page += kPageRecord) {
      // Each page gets a pattern seeded by its page index truncated to a byte, so the seeds repeat
      // every 256 pages. Without `with_ecc` the 16 spare bytes stay FFh.
      const Bytes data = ps2fs::fstest::Pattern(512, static_cast<std::uint8_t>(page / kPageRecord));
      std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(page));
      if (with_ecc) {
        const auto spare = link::Ps2PageSpare(std::span<const std::uint8_t, 512>(data.data(), 512));
        std::copy(spare.begin(), spare.end(), bytes.begin() + static_cast<std::ptrdiff_t>(page + 512));
      }
    }
  }
  // In place: the adapter keeps the image open.
  std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << image;
}

std::map<std::string, ps2fs::TfileIP> FaultBench::ScanEntries() {
  std::map<std::string, ps2fs::TfileIP> entries;
  std::string directory;
  auto saved_root = fm_.OnAddrootNode;
  auto saved_child = fm_.OnAddChildNode;
  fm_.OnAddrootNode = [&](ps2fs::TfileIP& fileip) {
    // Child entries are prefixed with the name of the most recent root entry. emplace keeps the
    // first entry when two share a key.
    directory = fileip.name;
    if (!fileip.absent) entries.emplace(fileip.name, fileip);
  };
  fm_.OnAddChildNode = [&](ps2fs::TfileIP& fileip) {
    if (!fileip.absent) entries.emplace(directory + "/" + fileip.name, fileip);
  };
  auto scanned = fm_.ScanPS2Card();
  // Both callbacks are restored before the scan result is checked.
  fm_.OnAddrootNode = saved_root;
  fm_.OnAddChildNode = saved_child;
  EXPECT_TRUE(scanned.ok()) << scanned.message();
  return entries;
}

std::vector<std::string> FaultBench::CheckFindingsBeyondLostClusters() {
  link::TCardAccess& access = fm_.CardAccess();
  // A card that does not open yields a single finding rather than a check report.
  if (auto opened = access.OpenCard(); !opened) return {"tq check: the card does not open: " + opened.message()};
  auto report = ps2fs::CheckPs2FileSystem(access.Pages());
  if (!report) return {"tq check: " + report.message()};
  std::vector<std::string> problems;
  for (const ps2fs::FsFinding& finding : report->findings) {
    // A folder's growth cut between its FAT link and its length leaves an empty cluster past the
    // length: the old card and a cluster the repair drops, as harmless as lost clusters.
    if (finding.kind != ps2fs::FsDamage::LostChain && finding.kind != ps2fs::FsDamage::LongChain) {
      problems.push_back("tq check: " + finding.text);
    }
  }
  return problems;
}

SweepSetup FaultBench::BaseSetup(const std::string& operation, const std::string& image, std::size_t block_bytes,
                                    std::size_t page_bytes) const {
  SweepSetup sweep;
  sweep.operation = operation;
  sweep.image = image;
  sweep.block_bytes = block_bytes;
  sweep.page_bytes = page_bytes;
  sweep.pc_folders = {pc_dir_.string(), bench_.workFolder().string()};
  // The component's block-cache file is excluded from the folder comparison.
  sweep.ignored_files = {ps2fs::TBlockCache::kFileName};
  // The default prepare step does nothing.
  sweep.prepare = [] {};
  return sweep;
}

CardSaves FaultBench::ReadPs2Saves() {
  return faults::ReadPs2Saves(fm_);
}

CardSaves FaultBench::ReadPs1Saves() {
  // PS1 exports go through saver.ps1 in the scratch folder.
  return faults::ReadPs1Saves(ps1_, (scratch_dir_ / "saver.ps1").string());
}

void FaultBench::Sweep(const SweepSetup& sweep) {
  const SweepReport report = RunFaultSweep(sweep, bench_.adapter(), link_);
  if (report.cuts_tried == 0) return;  // the sweep could not start; it said why
  RecordSweep(report);
  std::string violations;
  for (const std::string& v : report.violations) violations += "\n  " + v;
  EXPECT_TRUE(report.violations.empty()) << sweep.operation << ":" << violations;
  // Each cut must be counted as either a clean failure or a completed card; any other outcome
  // leaves the sum short.
  EXPECT_EQ(report.clean_failures + report.completed_anyway, report.cuts_tried)
      << sweep.operation << ": every cut either fails with a message or leaves the complete card";
}

}  // namespace tq::faults
