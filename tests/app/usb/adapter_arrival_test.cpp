// The window on the real USB transport, with the emulated adapter plugged in while the program runs.
// The adapter is slow to enumerate: its four string descriptor requests each wait out their 1 s
// time-out. The window keeps painting meanwhile, the "USB" label follows the arrival, and the windows
// can be destroyed while the descriptors are still being read.

#include <QTest>

#include <algorithm>
#include <chrono>

#include "tests/app/desktop_fixture.h"
#include "tools/usbemu/emulated_adapter.h"

namespace tq::app::testing {
namespace {
using namespace std::chrono_literals;

// The arrival reads four string descriptors, 1 s each when the adapter does not answer.
constexpr qint64 kSlowArrivalMs = 3500;

class AdapterArrivalTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    auto emulator = usbemu::EmulatedAdapter::Create(adapter_dir_.string());
    if (!emulator) GTEST_SKIP() << emulator.message();
    emulator_ = std::move(*emulator);
    emulator_->LeaveDescriptorRequestsUnanswered(true);
  }
  void TearDown() override {
    // The windows close their handle on the device before the emulator goes.
    DesktopTest::TearDown();
    emulator_.reset();
  }

  void StartOnUsb() {
    StartProgramOn(adapter::AdapterChoice{.kind = adapter::AdapterChoice::Kind::Usb, .folder = {}});
    ASSERT_FALSE(main().usbLabel()->isVisible()) << "an adapter was found before one was plugged in";
  }

  std::unique_ptr<usbemu::EmulatedAdapter> emulator_;
};

TEST_F(AdapterArrivalTest, TheWindowKeepsPaintingWhileASlowAdapterArrives) {
  StartOnUsb();
  QElapsedTimer arriving;
  arriving.start();
  ASSERT_EQ(emulator_->Plug(), "");

  // The window is asked to paint every 20 ms; each turn of the event loop is timed.
  const int paints_before = main().paints();
  qint64 longest_stall_ms = 0;
  QElapsedTimer since_last_turn;
  since_last_turn.start();
  bool arrived = false;
  while (!arrived && arriving.elapsed() < 15000) {
    longest_stall_ms = std::max(longest_stall_ms, since_last_turn.restart());
    arrived = main().usbLabel()->isVisible();
    main().update();
    QTest::qWait(20);
  }
  const int paints = main().paints() - paints_before;
  const qint64 arrival_ms = arriving.elapsed();

  ASSERT_TRUE(arrived) << "the label did not show the plugged-in adapter";
  EXPECT_GE(arrival_ms, kSlowArrivalMs) << "the descriptor requests were answered: the test shows nothing";
  EXPECT_LT(longest_stall_ms, 400) << "the event loop stood still while the adapter arrived";
  EXPECT_GT(paints, 50) << "the window did not paint while the adapter arrived";
  // Unanswered strings leave the adapter nameless, but usable: SCAN reaches the card.
  Click("SCANButton");
  WaitForCardWork();
  EXPECT_TRUE(WaitUntil([this] { return main().sceneState().stage == scene::Stage::ChooseMedium; }))
      << "the arrived adapter could not be used";
}

TEST_F(AdapterArrivalTest, DestroyingTheWindowsWhileTheAdapterArrivesDoesNotHang) {
  StartOnUsb();
  ASSERT_EQ(emulator_->Plug(), "");
  // The poll takes the arrival within half a second; its descriptor reads then run for 4 s.
  QTest::qWait(1000);
  ASSERT_FALSE(main().usbLabel()->isVisible()) << "the arrival was over before the windows went";

  const qint64 ms = MillisecondsOf([this] { DestroyWindows(); });
  // The descriptor reads cannot be stopped half way; what is left of them is waited for, no more.
  EXPECT_LT(ms, 4000);
}

}  // namespace
}  // namespace tq::app::testing
