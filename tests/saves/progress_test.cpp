// The one progress type: how the component's progress events reach it, and a stop asked for from
// another thread, as the desktop program's Cancel button does while a flow runs on its worker thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/common/progress.h"
#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

struct EventCase {
  const char* name;
  int Max, Min, process;
  bool cancelled;
  bool isbreak_before;
  std::int64_t done, total;
  bool isbreak_after;
};

class ProgressEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(ProgressEvents, CarryTheRangeAndTheStop) {
  const EventCase& c = GetParam();
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  Progress progress([&](std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); });
  if (c.cancelled) progress.Cancel();
  int Max = c.Max, Min = c.Min, process = c.process;
  bool isbreak = c.isbreak_before;
  ProgressEvent(progress)(Max, Min, process, isbreak);
  EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{c.done, c.total}}));
  EXPECT_EQ(isbreak, c.isbreak_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressEvents,
    ::testing::Values(EventCase{"FromZero", 40, 0, 3, false, false, 3, 40, false},
                      EventCase{"RangeNotFromZero", 10, 2, 5, false, false, 3, 8, false},
                      // A stop the operation already asked for is not taken back by the gauge.
                      EventCase{"EarlierStopStays", 14, 0, 1, false, true, 1, 14, true},
                      EventCase{"CancelStops", 1024, 0, 7, true, false, 7, 1024, true}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr const char* kPs2BlockErase = "send 8c67";

int ErasePackets(const std::vector<std::string>& trace) {
  int count = 0;
  for (const auto& line : trace) count += line.rfind(kPs2BlockErase, 0) == 0 ? 1 : 0;
  return count;
}

TEST_F(SaverSessionTest, CancelFromAnotherThreadStopsTheEraseBetweenBlocks) {
  session_.component().CardAccess().SelectCard(link::DetectedCard::PS2);
  dialogs_.WhenGaugeMoves([this](std::int64_t done, std::int64_t) {
    if (done != 3) return;
    std::thread cancel_button([this] { dialogs_.progress().Cancel(); });
    cancel_button.join();
  });
  dialogs_.AnswerYesNo(true);
  const FlowOutcome stopped = session_.Erase();
  EXPECT_EQ(stopped.end, FlowOutcome::End::Cancelled) << stopped.reason;
  EXPECT_EQ(ErasePackets(bench_.TakeTrace()), 3);
  // The user is told the card is only partly erased.
  ASSERT_EQ(stopped.shown.size(), 1u);
  EXPECT_EQ(stopped.shown[0], stopped.reason);

  // The stop belonged to that erase: the next one runs to the end.
  std::int64_t furthest = 0;
  std::int64_t blocks = 0;
  dialogs_.WhenGaugeMoves([&](std::int64_t done, std::int64_t total) {
    furthest = std::max(furthest, done);
    blocks = std::max(blocks, total);
  });
  dialogs_.AnswerYesNo(true);
  const FlowOutcome erased = session_.Erase();
  EXPECT_TRUE(erased.done()) << erased.reason;
  EXPECT_EQ(ErasePackets(bench_.TakeTrace()), blocks);
  EXPECT_EQ(furthest, blocks);
}

}  // namespace
}  // namespace tq::saves::testing
