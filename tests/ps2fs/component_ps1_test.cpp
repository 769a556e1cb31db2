// The component's PS1 and raw-card operations reach the front end through the component's own events.

#include <gtest/gtest.h>

#include "core/ps2fs/tps2mfmsys.h"
#include "tests/support/card_bench.h"

namespace tq::ps2fs {
namespace {

TEST(ComponentPs1, ScanAndEraseReportThroughTheComponentsHandlers) {
  testing::CardBench bench;
  bench.InsertPs1Card();
  bench.InsertErasedSmartMedia(8192);
  bench.Start();
  link::VirtualClock clock;
  TPS2MFMSYS component;
  // The component owns its own card-access object on the bench's link.
  ASSERT_TRUE(component.Initialise(bench.adapter(), clock, bench.workFolder().string()).ok());

  int main_nodes = 0;
  std::vector<int> root_slots;
  int progress_events = 0;
  int last_max = 0;
  int last_process = 0;
  component.OnPS1MainNode = [&](int, ps1::TPs1FileitemRec&) { ++main_nodes; };
  component.OnPS1rootNode = [&](int index, ps1::TPs1FileitemRec&) { root_slots.push_back(index); };
  component.Onbarprocess = [&](int& Max, int&, int& process, bool&) {
    ++progress_events;
    last_max = Max;
    last_process = process;
  };

  component.CardAccess().SelectCard(link::DetectedCard::PS1);
  ASSERT_TRUE(component.ScanPS1Card().ok());
  EXPECT_EQ(main_nodes, 1);
  EXPECT_EQ(root_slots.size(), 15u);
  EXPECT_GT(progress_events, 0);

  // Handlers set after construction are the ones that fire.
  progress_events = 0;
  component.CardAccess().SelectCard(link::DetectedCard::SmartMedia);
  ASSERT_TRUE(component.EraseCard().ok());
  EXPECT_GE(progress_events, 512) << "at least one progress event per erased block of a 4 MB card";
  EXPECT_EQ(last_max, 512);
  EXPECT_EQ(last_process, 512);
}

}  // namespace
}  // namespace tq::ps2fs
