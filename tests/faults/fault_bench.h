#pragma once
// The bench of the fault sweeps: a virtual adapter in a temporary folder, the file-manager component
// on it through a guarded link with the PS1 card and the raw card services beside it, the PC folder that holds the operations' input files, and helpers that
// put cards with saves into the adapter.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/link/clock.h"
#include "core/media/raw_card_service.h"
#include "core/ps1/ps1_card.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "tests/faults/fault_sweep.h"
#include "tests/faults/guarded_transport.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"

namespace tq::faults {

template <class StatusType>
OperationOutcome OutcomeOf(const StatusType& status) {
  return {status.ok(), status.ok() ? std::string() : status.message()};
}

class FaultBench : public ::testing::Test {
 protected:
  static constexpr std::size_t kPageRecord = 528;
  static constexpr std::size_t kPs2BlockBytes = 16 * kPageRecord;

  void SetUp() override;
  void TearDown() override;

  // Plugs the adapter in and initialises the component on it (insert the cards first).
  void StartComponent();

  // The operations' input files live here; the sweep checks they stay as they were.
  std::string PcFile(const std::string& name) const;
  // Files that only set the card up.
  std::string SetupFile(const std::string& name) const;

  // Formats the card of the component's card kind with a time stamp chosen by `seconds`.
  void FormatCard(std::int64_t seconds);
  // Imports a save made from `sweep` onto the card of the component's card kind.
  void ImportSetupSaver(const ps2fs::fstest::SaverContents& saver);
  // Programs every erased block of a flash image with a pattern, as on a card whose saves were
  // deleted long ago: erasing or formatting it then changes every block, not just the used ones.
  // `with_ecc` gives the pages the spare bytes a PS2 card computes (SmartMedia keeps FFh there).
  void FillErasedBlocksWithStaleData(const std::string& image, int pages_per_block, bool with_ecc);
  // Every entry of the card after a scan: root entries by name, entries of a save as "SAVE/NAME".
  std::map<std::string, ps2fs::TfileIP> ScanEntries();

  // What the program's own file-system check (`tq check`) finds on the card beyond lost clusters,
  // the one leftover a cut may leave: each a line for the sweep's violations.
  std::vector<std::string> CheckFindingsBeyondLostClusters();

  // A sweep over the card image `image`, watching the PC and working folders.
  SweepSetup BaseSetup(const std::string& operation, const std::string& image, std::size_t block_bytes,
                          std::size_t page_bytes) const;
  CardSaves ReadPs2Saves();
  CardSaves ReadPs1Saves();
  // Runs the sweep, records it for the table and fails the test on every violation it found.
  void Sweep(const SweepSetup& sweep);

  testing::CardBench bench_;
  GuardedTransport link_{bench_.adapter()};
  link::VirtualClock clock_{testing::CardBench::kStartMs};
  ps2fs::TPS2MFMSYS fm_;
  ps1::TPs1Card ps1_{fm_.CardAccess()};
  media::TRawCardService raw_{fm_.CardAccess()};
  std::filesystem::path pc_dir_;
  std::filesystem::path setup_dir_;
  std::filesystem::path scratch_dir_;
};

}  // namespace tq::faults
