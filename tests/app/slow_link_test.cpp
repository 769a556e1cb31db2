// The window while the adapter takes its time: CLOSE's reset held by a slow adapter leaves the window
// drawing, and destroying the windows while card work runs returns once the work reaches its next
// safe point, also when the card thread waits for an answer from the window at that moment.

#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kBlockBytes = 528 * 16;

class SlowLinkTest : public DesktopTest {
 protected:
  // Runs the event loop, asking the window to paint every 50 ms, while card work runs.
  void KeepAskingForPaintsDuringCardWork() {
    while (main().cardWorkRunning()) {
      main().update();
      WaitUntil([] { return false; }, 50);
    }
  }

  // Every block of the card image is either erased or as it was: none was cut short.
  void ExpectEveryBlockErasedOrAsItWas(const std::vector<std::uint8_t>& before, int& erased) {
    const auto after = FileBytes(adapter_dir_ / "card-port.img");
    ASSERT_EQ(after.size(), before.size());
    erased = 0;
    for (std::size_t at = 0; at < after.size(); at += kBlockBytes) {
      const auto from = after.begin() + static_cast<std::ptrdiff_t>(at);
      const auto to = from + static_cast<std::ptrdiff_t>(kBlockBytes);
      if (std::equal(from, to, before.begin() + static_cast<std::ptrdiff_t>(at))) continue;
      ASSERT_TRUE(std::all_of(from, to, [](std::uint8_t b) { return b == 0xFF; })) << "block " << at / kBlockBytes;
      ++erased;
    }
  }
};

TEST_F(SlowLinkTest, TheWindowKeepsPaintingWhileClosesResetWaitsForASlowAdapter) {
  constexpr auto kTransferTime = 1500ms;
  StartProgramOn(adapter::AdapterChoice{.kind = adapter::AdapterChoice::Kind::Virtual,
                                        .folder = adapter_dir_.string(),
                                        .transfer_time = kTransferTime});
  auto* scan_panel = main().findChild<QWidget*>("SCANPanel");
  ASSERT_TRUE(WaitUntil([&] { return scan_panel->x() == 4; }, 3000));
  const auto packets = main().linkStats().packets;

  QElapsedTimer closing;
  closing.start();
  Click("CloseButton");
  EXPECT_TRUE(main().cardWorkRunning()) << "the reset did not go to the card thread";
  KeepAskingForPaintsDuringCardWork();
  EXPECT_TRUE(WaitUntil([this] { return !main().isVisible(); })) << "the window did not close after the reset";
  EXPECT_GE(closing.elapsed(), 1400) << "the adapter was not slow: the test shows nothing";
  EXPECT_GT(main().paintsDuringCardWork(), 10) << "the window did not paint while the reset waited";
  EXPECT_EQ(main().linkStats().packets, packets + 1) << "CLOSE sent no reset";
}

// The erase, slowed by the flash's erase time, runs for many seconds; the windows go part way.
TEST_F(SlowLinkTest, DestroyingTheWindowsDuringASlowEraseStopsItBetweenBlocksAndReturnsPromptly) {
  StartProgram(/*wall_clock_pauses=*/true);
  ScanMedia();
  OpenHighlightedMedium();
  const auto before = FileBytes(adapter_dir_ / "card-port.img");
  Answer(PressYes());  // Do You want to Erase PS2 MemoryCard ?
  Click("ERASEButton");
  TNotifybox& box = windows().progress();
  ASSERT_TRUE(WaitUntil([&] { return box.isVisible() && box.message() == "CARD ERASING..." && main().gauge()->value() > 5; },
                        20000))
      << "the erase never got going";

  const qint64 ms = MillisecondsOf([this] { DestroyWindows(); });
  EXPECT_LT(ms, 2000) << "destroying the windows waited for the whole erase";
  int erased = 0;
  ExpectEveryBlockErasedOrAsItWas(before, erased);
  EXPECT_GT(erased, 0);
  EXPECT_LT(static_cast<std::size_t>(erased), before.size() / kBlockBytes) << "the erase ran to its end";
}

// The card thread is held in a call to the window (the erase's question) that the window, itself
// destroying, will never answer: the call is given up as "no", and nothing on the card changes.
TEST_F(SlowLinkTest, DestroyingTheWindowsWhileTheCardThreadWaitsForAnAnswerReturns) {
  StartProgram();
  ScanMedia();
  OpenHighlightedMedium();
  const auto before = FileBytes(adapter_dir_ / "card-port.img");
  Click("ERASEButton");
  ASSERT_TRUE(main().cardWorkRunning());
  // No event is handled meanwhile: the question's call stays queued, and the card thread waits.
  std::this_thread::sleep_for(300ms);

  const qint64 ms = MillisecondsOf([this] { DestroyWindows(); });
  EXPECT_LT(ms, 2000);
  EXPECT_TRUE(shown().empty()) << "the question was shown after all: " << shown().front();
  EXPECT_TRUE(FileBytes(adapter_dir_ / "card-port.img") == before);
}

}  // namespace
}  // namespace tq::app::testing
