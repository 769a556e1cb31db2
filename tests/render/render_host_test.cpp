// The render host as the window uses it: starts and stops, paced frames, the scene's host requests
// carried out in order, keys and clicks handed to the frame source, and the video modes.
#include "app/render/render_host.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

#include "app/render/key_press.h"
#include "core/scene/frame_builder.h"
#include "tests/render/render_test_support.h"
#include "tests/scene/icon_test_files.h"

namespace tq::render {
namespace {

using scene::HostRequest;
using scene::testing::TempFolder;

// A frame source that records what the host hands it. It counts starts and frames, keeps every
// step count, key, click and window-active flag, and answers each key and click with whatever
// `reply` holds at that moment. A test picks the host's next requests by setting `reply` before it
// sends an event.
class RecordingSource : public FrameSource {
 public:
  void OnHostStarted() override { ++starts; }
  // Each frame is built fresh: it looks from (0, 5, -20) at the origin with y up, under the scene
  // projection. It carries the current `texts`, so changing `texts` while the host runs shows in
  // the next frame, which the tooltip test relies on.
  scene::FrameDescription NextFrame(int steps) override {
    ++frames;
    step_counts.push_back(steps);
    scene::FrameDescription frame;
    frame.view = scene::LookAt({0.0f, 5.0f, -20.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    frame.projection = scene::SceneProjection();
    frame.texts = texts;
    return frame;
  }
  // The same `reply` comes back for every key until a test assigns a new one; clicks below do the
  // same.
  scene::HostRequests OnKey(scene::KeyPress press) override {
    keys.push_back(press);
    return reply;
  }
  scene::HostRequests OnMouseDown(scene::PanelPoint point) override {
    clicks.push_back(point);
    return reply;
  }

  int starts = 0;
  int frames = 0;
  std::vector<scene::KeyPress> keys;
  std::vector<scene::PanelPoint> clicks;
  scene::HostRequests reply;
  std::vector<scene::TextLine> texts;
  std::vector<int> step_counts;
  // Full rate by default; the pacing test replaces it before each Start.
  scene::FramePace pace = scene::kFullRate;
  // Pace is const but still records what it was asked, so `active_asked` is mutable.
  scene::FramePace Pace(bool window_active) const override {
    active_asked.push_back(window_active);
    return pace;
  }
  mutable std::vector<bool> active_asked;
};

// Runs the event loop for `ms` milliseconds, or until `done` holds.
bool Spin(int ms, const std::function<bool()>& done = [] { return false; }) {
  // Events are handled in slices of at most 10 ms, and `done` is checked after each slice. It is
  // checked once more after time runs out, so a condition that turns true in the last slice still
  // counts. With the default `done`, Spin just pumps events for `ms` and returns false.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (done()) return true;
  }
  return done();
}

class RenderHostTest : public ::testing::Test {
 protected:
  // The scene pictures are written before the host is shown. SetUp then waits up to 2 s for a
  // valid context and a renderer name, and nothing is drawn before these exist. `work` and
  // `source` are declared before `host`, so they are built before it and destroyed after it.
  void SetUp() override {
    testing::WriteScenePictures(work.path());
    host.resize(scene::kOutputPanelWidth, scene::kOutputPanelHeight);
    host.show();
    ASSERT_TRUE(Spin(2000, [&] { return host.isValid() && !host.RendererName().isEmpty(); }));
  }
  // Gives queued events, such as a frame already on its way or a resize, 100 ms to be handled.
  void Wait() { Spin(100); }

  TempFolder work;
  RecordingSource source;
  RenderHost host{source, work.path()};
  // The spies come after `host` in declaration order, so they connect to a host that is already
  // built.
  QSignalSpy close_requests{&host, &RenderHost::closeRequested};
  QSignalSpy spare_panel_hides{&host, &RenderHost::sparePanelHideRequested};
};

// A shown host that was never started gets no frames for 150 ms. After Stop, one Wait lets a frame
// already queued land before the count is taken.
TEST_F(RenderHostTest, DrawsNothingUntilStartedAndRunsTheStageSetupAfterEveryStart) {
  Spin(150);
  EXPECT_EQ(source.frames, 0);
  EXPECT_EQ(source.starts, 0);
  EXPECT_TRUE(host.Problems().empty());

  host.Start();
  EXPECT_TRUE(host.IsRunning());
  EXPECT_EQ(source.starts, 1);
  EXPECT_TRUE(Spin(2000, [&] { return source.frames >= 3; }));

  host.Stop();
  Wait();
  const int frames_when_stopped = source.frames;
  Spin(200);
  EXPECT_EQ(source.frames, frames_when_stopped);

  host.Start();
  EXPECT_EQ(source.starts, 2);
}

// Frames come from a timer, so the event loop is free between them: in half a second about 30
// frames, not hundreds.
TEST_F(RenderHostTest, FramesArePacedAndLeaveTheEventLoopFree) {
  host.Start();
  Spin(100);
  const int before = source.frames;
  QElapsedTimer clock;
  clock.start();
  Spin(500);
  // At most one frame per interval plus 3 for timer slack. For example, 510 ms elapsed at a 17 ms
  // interval allows 33 frames.
  const double allowed = static_cast<double>(clock.elapsed()) / RenderHost::kFrameIntervalMs + 3;
  EXPECT_GE(source.frames - before, 3);
  EXPECT_LE(source.frames - before, allowed);
  // Every frame taken from the source is counted as drawn.
  EXPECT_EQ(host.FramesDrawn(), source.frames);
}

// Titles and codes may be squeezed to fit their lines: the panel's tooltip holds them whole, and
// only them, and follows the frames.
TEST_F(RenderHostTest, ThePanelsTooltipHoldsTheWholeTitleAndCode) {
  const scene::Rgb yellow{255, 255, 0};
  // The cyan page line is neither a title nor a code, so it must stay out of the tooltip. The two
  // yellow lines are joined by a newline, and the Shift-JIS title appears decoded.
  source.texts = {{"Page 1 of 2", {0, 255, 255}, 250, 257, scene::Charset::Ansi},
                  {"\x83\x5A\x81\x5B\x83\x75", yellow, 4, 237, scene::Charset::ShiftJis, 30},
                  {"CODE: BESLES-1001", yellow, 4, 257, scene::Charset::ShiftJis, 238}};
  host.Start();
  EXPECT_TRUE(Spin(2000, [&] { return host.toolTip() == QString::fromUtf8("セーブ\nCODE: BESLES-1001"); }))
      << host.toolTip().toStdString();
  // Keeping only the page line must empty the tooltip on a later frame.
  source.texts.resize(1);
  EXPECT_TRUE(Spin(2000, [&] { return host.toolTip().isEmpty(); })) << host.toolTip().toStdString();
}

// The frame source sets the pace: the timer follows its interval, and each frame is asked for the
// steps the source gives with it.
TEST_F(RenderHostTest, FramesComeAtThePaceOfTheFrameSource) {
  for (const scene::FramePace pace : {scene::kFullRate, scene::kTurningRate, scene::kStillRate}) {
    SCOPED_TRACE(pace.interval_ms);
    source.pace = pace;
    // Each pass starts the host again after the previous Stop, so the new pace is in force.
    host.Start();
    Spin(200);
    const int before = source.frames;
    // Cleared after the 200 ms warm-up, so only frames at this pace are checked; every entry must
    // equal the pace's steps per frame.
    source.step_counts.clear();
    QElapsedTimer clock;
    clock.start();
    Spin(600);
    const double expected = static_cast<double>(clock.elapsed()) / pace.interval_ms;
    EXPECT_LE(source.frames - before, expected + 3);
    // The lower bound is a third of the expected count, for slow machines. For example, 600 ms at
    // a 50 ms interval expects 12, so 4 to 15 frames pass.
    EXPECT_GE(source.frames - before, expected / 3);
    ASSERT_FALSE(source.step_counts.empty());
    EXPECT_EQ(std::count(source.step_counts.begin(), source.step_counts.end(), pace.steps_per_frame),
              static_cast<std::ptrdiff_t>(source.step_counts.size()));
    host.Stop();
    Wait();
  }
}

// A running host draws nothing while its window is hidden or minimised, and takes up its frames
// again when the window is back.
TEST_F(RenderHostTest, NoFramesWhileTheWindowIsHiddenOrMinimised) {
  const struct {
    const char* name;
    std::function<void(QWidget&)> away;
    std::function<void(QWidget&)> back;
  } cases[] = {
      {"hidden", [](QWidget& w) { w.hide(); }, [](QWidget& w) { w.show(); }},
      {"minimised", [](QWidget& w) { w.showMinimized(); }, [](QWidget& w) { w.showNormal(); }},
  };
  host.Start();
  ASSERT_TRUE(Spin(2000, [&] { return source.frames >= 3; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.away(host);
    Spin(100);  // a frame already on its way may still land
    const int frames_away = source.frames;
    Spin(500);
    EXPECT_EQ(source.frames, frames_away);
    // Hiding pauses drawing without stopping the host.
    EXPECT_TRUE(host.IsRunning());
    c.back(host);
    EXPECT_TRUE(Spin(2000, [&] { return source.frames >= frames_away + 3; })) << "no frames after coming back";
  }
}

// The depth buffer is off after Start. One Restart turns it on, runs the stage setup a second time
// and asks once for the spare panel to be hidden.
TEST_F(RenderHostTest, TheDepthBufferComesOnAtTheFirstRestart) {
  host.Start();
  EXPECT_FALSE(host.DepthBufferOn());
  host.Carry({HostRequest::Restart});
  EXPECT_TRUE(host.DepthBufferOn());
  EXPECT_TRUE(host.IsRunning());
  EXPECT_EQ(source.starts, 2);
  EXPECT_EQ(spare_panel_hides.count(), 1);
}

// Requests are carried out in order: a close request while running only stops the host; the next
// one asks the window to close.
TEST_F(RenderHostTest, CarriesRequestsOutInOrder) {
  const struct {
    bool running;
    scene::HostRequests requests;
    bool running_after;
    int starts;
    int close_requests;
  } cases[] = {
      {true, {HostRequest::Close}, false, 0, 0},
      {false, {HostRequest::Close}, false, 0, 1},
      {true, {HostRequest::Close, HostRequest::Close}, false, 0, 1},
      {false, {HostRequest::Restart}, true, 1, 0},
      {false, {HostRequest::RestartIfWindowed}, false, 0, 0},
      {true, {HostRequest::RestartIfWindowed}, true, 1, 0},
      {true, {HostRequest::Close, HostRequest::Restart}, true, 1, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    if (c.running) host.Start();
    // Reset after Start, so only setups caused by Carry are counted; the spy is cleared for the
    // same reason.
    source.starts = 0;
    close_requests.clear();
    host.Carry(c.requests);
    EXPECT_EQ(host.IsRunning(), c.running_after) << "case " << i;
    EXPECT_EQ(source.starts, c.starts) << "case " << i;
    EXPECT_EQ(close_requests.count(), c.close_requests) << "case " << i;
    // Returns the host to stopped, so every row begins from the state it names.
    host.Stop();
  }
}

TEST_F(RenderHostTest, ResizingTheRunningHostInItsPanelStartsItAgain) {
  // A resize while stopped must not start the host.
  host.resize(300, 200);
  Wait();
  EXPECT_EQ(source.starts, 0) << "a stopped host stays stopped";
  host.Start();
  host.resize(scene::kOutputPanelWidth, scene::kOutputPanelHeight);
  Wait();
  // One start from Start and one from the restart the resize causes.
  EXPECT_EQ(source.starts, 2);
  EXPECT_TRUE(host.IsRunning());
}

TEST_F(RenderHostTest, VideoModesStepThroughFullScreenAndBackToTheWindow) {
  const std::vector<VideoMode> modes = host.VideoModes();
  ASSERT_GE(modes.size(), 2u) << "the windowed mode and the display's";
  EXPECT_TRUE(modes[0].windowed);

  // Index 0 is the windowed mode, so the next mode is the first full-screen one.
  host.Carry({HostRequest::NextVideoMode});
  EXPECT_EQ(host.CurrentVideoMode(), 1);
  EXPECT_TRUE(host.IsFullScreen());
  // The widget's own full-screen state follows asynchronously, so the test spins for it.
  EXPECT_TRUE(Spin(2000, [&] { return host.isFullScreen(); }));

  host.Carry({HostRequest::PreviousVideoMode});
  EXPECT_EQ(host.CurrentVideoMode(), 0);
  EXPECT_FALSE(host.IsFullScreen());

  // Previous from 0 wraps round to the last mode.
  host.Carry({HostRequest::PreviousVideoMode});
  EXPECT_EQ(host.CurrentVideoMode(), static_cast<int>(modes.size()) - 1);
  host.Carry({HostRequest::ToggleFullScreen});
  EXPECT_FALSE(host.IsFullScreen());
  // Leaving full screen brings the widget back to the panel's size.
  EXPECT_TRUE(Spin(2000, [&] { return host.size() == QSize(scene::kOutputPanelWidth,
                                                            scene::kOutputPanelHeight); }));
}

TEST_F(RenderHostTest, KeysAndClicksGoToTheFrameSourceAndTheirRequestsAreCarriedOut) {
  source.reply = {HostRequest::Restart};
  // Alt+Return reaches the source as Enter with alt set, and its Restart reply starts the host.
  QKeyEvent alt_enter(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
  QCoreApplication::sendEvent(&host, &alt_enter);
  ASSERT_EQ(source.keys.size(), 1u);
  EXPECT_EQ(source.keys[0].key, scene::Key::Enter);
  EXPECT_TRUE(source.keys[0].alt);
  EXPECT_TRUE(host.IsRunning());

  QKeyEvent other(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier);
  QCoreApplication::sendEvent(&host, &other);
  EXPECT_EQ(source.keys.size(), 1u) << "keys the scene does not know stay with the widget";

  // Of two Closes, the first stops the running host and the second sends one close request.
  source.reply = {HostRequest::Close, HostRequest::Close};
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(120, 45), QPointF(120, 45), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&host, &click);
  ASSERT_EQ(source.clicks.size(), 1u);
  EXPECT_EQ(source.clicks[0].x, 120);
  EXPECT_EQ(source.clicks[0].y, 45);
  EXPECT_FALSE(host.IsRunning());
  EXPECT_EQ(close_requests.count(), 1);
}

// A host given an empty folder is only shown, never started. Once it has a renderer name it lists
// 13 missing pictures, and the first names bin/ps2mtxt.bmp under that folder.
TEST(RenderHostPictures, AHostWithoutItsPicturesSaysWhichAreMissing) {
  TempFolder empty;
  RecordingSource source;
  RenderHost host(source, empty.path());
  host.show();
  ASSERT_TRUE(Spin(2000, [&] { return !host.RendererName().isEmpty(); }));
  const auto problems = host.Problems();
  ASSERT_EQ(problems.size(), 13u) << "three medium pictures and ten highlight frames";
  EXPECT_NE(problems[0].find((empty.path() / "bin/ps2mtxt.bmp").string()), std::string::npos);
}

// The 8-bit and 4-bit modes are dropped. The windowed mode leads, and the rest keep their given
// order: 16 then 32 bits.
TEST(VideoModes, PaletteModesAreNeverOfferedAndTheWindowedModeComesFirst) {
  const VideoMode windowed{true, 348, 281, 24, nullptr};
  const std::vector<VideoMode> screens = {{false, 640, 480, 8, nullptr},
                                          {false, 1280, 1024, 16, nullptr},
                                          {false, 1920, 1080, 32, nullptr},
                                          {false, 320, 200, 4, nullptr}};
  const auto modes = OfferedVideoModes(windowed, screens);
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_TRUE(modes[0].windowed);
  EXPECT_EQ(modes[1].bits_per_pixel, 16);
  EXPECT_EQ(modes[2].bits_per_pixel, 32);
}

TEST(VideoModes, StepsWrapRoundAtBothEnds) {
  const struct {
    int current, count, next, previous;
  } cases[] = {{0, 3, 1, 2}, {2, 3, 0, 1}, {0, 1, 0, 0}, {1, 2, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(NextVideoMode(c.current, c.count), c.next) << c.current << " of " << c.count;
    EXPECT_EQ(PreviousVideoMode(c.current, c.count), c.previous) << c.current << " of " << c.count;
  }
}

TEST(KeyPresses, QtKeysBecomeTheScenesKeysWithTheirModifiers) {
  const struct {
    int qt_key;
    Qt::KeyboardModifiers modifiers;
    scene::Key key;
    bool alt, ctrl, shift;
  } cases[] = {
      {Qt::Key_Left, Qt::NoModifier, scene::Key::Left, false, false, false},
      {Qt::Key_Enter, Qt::KeypadModifier, scene::Key::Enter, false, false, false},
      {Qt::Key_Return, Qt::AltModifier, scene::Key::Enter, true, false, false},
      {Qt::Key_Escape, Qt::NoModifier, scene::Key::Escape, false, false, false},
      {Qt::Key_F2, Qt::ShiftModifier, scene::Key::F2, false, false, true},
      {Qt::Key_F11, Qt::NoModifier, scene::Key::F11, false, false, false},
      {Qt::Key_R, Qt::ControlModifier, scene::Key::R, false, true, false},
      {Qt::Key_Space, Qt::NoModifier, scene::Key::Other, false, false, false},
  };
  for (const auto& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.qt_key, c.modifiers);
    const scene::KeyPress press = KeyPressOf(event);
    EXPECT_EQ(press.key, c.key) << c.qt_key;
    EXPECT_EQ(press.alt, c.alt) << c.qt_key;
    EXPECT_EQ(press.ctrl, c.ctrl) << c.qt_key;
    EXPECT_EQ(press.shift, c.shift) << c.qt_key;
  }
}

}  // namespace
}  // namespace tq::render
