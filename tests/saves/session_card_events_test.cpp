// The session owns the PS2 file system, the PS1 card and the raw card services side by side; the
// progress of the PS1 and raw-card work reaches the front end's one progress, and a PS1 scan fills the
// session's catalog.

#include <gtest/gtest.h>

#include "core/saves/saver_session.h"
#include "tests/support/card_bench.h"
#include "tests/support/scripted_dialogs.h"

namespace tq::saves {
namespace {

TEST(SessionCardEvents, Ps1ScanAndEraseReportToTheFrontEndsProgress) {
  tq::testing::CardBench bench;
  bench.InsertPs1Card();
  bench.InsertErasedSmartMedia(8192);
  bench.Start();
  link::VirtualClock clock;
  testing::ScriptedDialogs dialogs;
  SaverSession session(dialogs);
  // The session's component owns its own card-access object on the bench's link.
  ASSERT_TRUE(session.Initialise(bench.adapter(), clock, bench.workFolder().string() + "/").ok());

  int progress_events = 0;
  int last_max = 0;
  int last_process = 0;
  dialogs.progress().SetReceiver([&](std::int64_t done, std::int64_t total) {
    ++progress_events;
    last_max = static_cast<int>(total);
    last_process = static_cast<int>(done);
  });

  session.component().CardAccess().SelectCard(link::DetectedCard::PS1);
  ASSERT_TRUE(session.ps1Card().ScanPS1Card().ok());
  ASSERT_FALSE(session.catalog().Tree().empty());
  EXPECT_EQ(session.catalog().Tree().front().text, "PS1 Memory Card");
  EXPECT_GT(progress_events, 0);

  progress_events = 0;
  session.component().CardAccess().SelectCard(link::DetectedCard::SmartMedia);
  ASSERT_TRUE(session.rawCard().EraseCard().ok());
  EXPECT_GE(progress_events, 512) << "at least one progress event per erased block of a 4 MB card";
  EXPECT_EQ(last_max, 512);
  EXPECT_EQ(last_process, 512);
}

}  // namespace
}  // namespace tq::saves
