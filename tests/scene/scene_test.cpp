// The scene as the front end drives it: host starts, frames, timer ticks, keys and clicks, with a
// host that carries out the scene's requests the way the render host does.
#include "core/scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/scene/scene_test_browser.h"

namespace tq::scene {
namespace {

using testing::FakeBrowser;
using testing::TempFolder;

// Pairs a Scene with a fake browser and a temporary working folder. The value 1234 fixes the shine
// flicker, so scenes built with it can be compared frame by frame.
class SceneTest : public ::testing::Test {
 protected:
  // Restarting runs the stage setup, as the host's after-start event does; other requests are
  // only recorded.
  void Carry(const HostRequests& requests) {
    for (HostRequest r : requests) {
      carried.push_back(r);
      if (r == HostRequest::Restart) {
        const auto problems = scene.OnHostStarted();
        // Checking here makes an icon load failure during any stage setup fail the test that
        // triggered it.
        EXPECT_TRUE(problems.empty());
      }
    }
  }
  FrameDescription Frames(int n) {
    FrameDescription last;
    // Runs n single-step frames and keeps only the last description, for example to carry a fly-in
    // through 32 frames.
    for (int i = 0; i < n; ++i) last = scene.NextFrame();
    return last;
  }
  void Press(Key key, bool alt = false) {
    KeyPress press;
    press.key = key;
    press.alt = alt;
    Carry(scene.OnKey(press));
  }
  std::vector<std::string> InfoTexts(const FrameDescription& frame) {
    std::vector<std::string> texts;
    // Texts 0 and 1 are the two caption lines, so the info panel's lines start at index 2.
    for (std::size_t i = 2; i < frame.texts.size(); ++i) texts.push_back(frame.texts[i].text);
    return texts;
  }

  TempFolder work;
  FakeBrowser browser;
  // Members are built in declaration order, so work and browser exist before the scene that refers
  // to them.
  Scene scene{browser, work.path(), 1234};
  HostRequests carried;
};

TEST_F(SceneTest, FromScanToAnOpenedSaveAndBack) {
  browser.SetSavers(8);
  testing::GiveIcons(browser, work);
  const std::vector<std::uint8_t> detected = {1};

  // Detection asks for a restart, and Carry answers it by running the media fly-in setup.
  Carry(scene.OnMediaDetected(detected));
  FrameDescription frame = Frames(32);
  EXPECT_EQ(frame.items.size(), 5u);  // the card and its four shine passes
  // After 32 frames the fly-in has finished, and the stage timer settles it into ChooseMedium.
  scene.OnStageTimer();
  EXPECT_EQ(scene.state().stage, Stage::ChooseMedium);
  EXPECT_EQ(InfoTexts(scene.NextFrame()), std::vector<std::string>{"PS2 MEMORY CARD"});

  Press(Key::Enter);
  EXPECT_EQ(browser.opened, std::vector<MediumKind>{MediumKind::Ps2Card});
  EXPECT_EQ(scene.state().stage, Stage::PageFlyIn);
  // Eight saves from page start 0 fill a first page of six.
  EXPECT_EQ(scene.state().page_count, 6);
  Frames(32);
  scene.OnStageTimer();
  EXPECT_EQ(scene.state().stage, Stage::ChooseSave);
  EXPECT_TRUE(scene.state().panels.saver_list_panel);

  // Right moves from icon 0 to icon 1, and Up moves one row of three higher, to icon 4.
  Press(Key::Right);
  Press(Key::Up);
  EXPECT_EQ(scene.state().page_selection, 4);
  frame = scene.NextFrame();
  // Icon 4 is the fifth save, with title SAVE5 and code 1000 + 5; eight saves on pages of six make
  // two pages.
  const std::vector<std::string> page = {"PS2 MEMORY CARD", "7997K bytes Free",  "8 savers",
                                         "SAVE5",           "CODE: BESLES-1005", "Page 1 of 2"};
  EXPECT_EQ(InfoTexts(frame), page);

  Press(Key::Enter);
  // Enter hands the highlighted index to the browser before the save flies in.
  EXPECT_EQ(browser.chosen, std::vector<std::int32_t>{4});
  EXPECT_EQ(scene.state().stage, Stage::SaveFlyIn);
  Frames(18);
  scene.OnStageTimer();
  EXPECT_EQ(scene.state().stage, Stage::SaveOpened);
  EXPECT_EQ(scene.state().panels, (PanelState{false, true, false, true, true}));
  frame = scene.NextFrame();
  ASSERT_GE(frame.texts.size(), 7u);
  EXPECT_EQ(frame.texts[3].text, "SAVE5");
  // The size follows from the fake's 1024 bytes times 5 for the fifth save.
  EXPECT_EQ(frame.texts[6].text, "Size 5K bytes");

  Press(Key::Escape);
  // Escape from the opened save returns to the page and hides the save's panel; a second Escape
  // returns to the media.
  EXPECT_EQ(scene.state().stage, Stage::PageFlyIn);
  EXPECT_FALSE(scene.state().panels.saver_panel);
  Frames(32);
  scene.OnStageTimer();
  Press(Key::Escape);
  EXPECT_EQ(scene.state().stage, Stage::MediaFlyIn);
  EXPECT_FALSE(scene.state().panels.saver_list_panel);
  // Five restarts: detection, medium opened, save chosen, and the two returns.
  EXPECT_EQ(carried, HostRequests(5, HostRequest::Restart));
}

struct WindowKeyCase {
  Key key;
  bool alt;
  HostRequest request;
};

class WindowKeyTest : public ::testing::TestWithParam<WindowKeyCase> {};

TEST_P(WindowKeyTest, KeysNoActionTakesGoToTheHost) {
  const WindowKeyCase& c = GetParam();
  KeyPress press;
  press.key = c.key;
  press.alt = c.alt;
  // Keys that no scene action takes pass to the host as window requests. Alt+Enter is one of them,
  // while plain Enter is an action.
  EXPECT_EQ(RouteKey(press), KeyRoute(c.request));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeyTest,
    ::testing::Values(WindowKeyCase{Key::F1, false, HostRequest::NextVideoMode},
                      WindowKeyCase{Key::F2, false, HostRequest::PreviousVideoMode},
                      WindowKeyCase{Key::F11, false, HostRequest::RestartIfWindowed},
                      WindowKeyCase{Key::F12, false, HostRequest::Close},
                      WindowKeyCase{Key::Enter, true, HostRequest::ToggleFullScreen}));

TEST(KeyRouteTest, ActionsTakeTheirKeysAndModifiersLeaveThemAlone) {
  EXPECT_EQ(RouteKey({Key::Escape}), KeyRoute(Action::Return));
  EXPECT_EQ(RouteKey({Key::Enter}), KeyRoute(Action::Enter));
  EXPECT_EQ(RouteKey({Key::Down}), KeyRoute(Action::MoveDown));
  // R maps to a command rather than to an action.
  EXPECT_EQ(RouteKey({Key::R}), KeyRoute(ResetAnglesCommand{}));
  // A set modifier that an action does not expect leaves the key unrouted, as do Alt+F1 and Enter
  // with both flags set.
  EXPECT_EQ(RouteKey({Key::Left, false, true}), KeyRoute());
  EXPECT_EQ(RouteKey({Key::F1, true}), KeyRoute());
  EXPECT_EQ(RouteKey({Key::Enter, true, true}), KeyRoute());
}

TEST_F(SceneTest, RKeyPutsTheWorldBackAtRest) {
  const std::vector<std::uint8_t> detected = {2};
  Carry(scene.OnMediaDetected(detected));
  Frames(5);
  // Five fly-in frames move the angles away from rest, so the reset can be seen.
  ASSERT_NE(scene.state().angles, kRestAngles);
  Press(Key::R);
  EXPECT_EQ(scene.state().angles, kRestAngles);
  // R asks nothing of the host: the only restart is the one from detection.
  EXPECT_EQ(carried, HostRequests{HostRequest::Restart});
}

TEST_F(SceneTest, CaptionsComeFirstAndMoveOnWithTheCaptionTimer) {
  // With nothing detected, the frame still starts with the two caption lines.
  FrameDescription frame = scene.NextFrame();
  ASSERT_GE(frame.texts.size(), 2u);
  EXPECT_EQ(frame.texts[0].text, scene.captions().Entry(1));
  EXPECT_EQ(frame.texts[1].text, scene.captions().Entry(2));
  // Eleven ticks move the first line from entry 1 to entry 12, and the second line, one entry
  // further on, wraps back to entry 1.
  for (int i = 0; i < 11; ++i) scene.OnCaptionTimer();
  frame = scene.NextFrame();
  EXPECT_EQ(frame.texts[0].text, scene.captions().Entry(12));
  EXPECT_EQ(frame.texts[1].text, scene.captions().Entry(1));
}

TEST_F(SceneTest, ShineFlickerFollowsTheSeed) {
  const std::vector<std::uint8_t> detected = {1};
  Carry(scene.OnMediaDetected(detected));
  FakeBrowser other_browser;
  // The twin has the same value but its own browser, and its restart is carried out by hand.
  Scene twin(other_browser, work.path(), 1234);
  twin.OnMediaDetected(detected);
  twin.OnHostStarted();
  std::vector<int> starts;
  for (int i = 0; i < 20; ++i) {
    const FrameDescription a = scene.NextFrame();
    const FrameDescription b = twin.NextFrame();
    ASSERT_EQ(a.items.size(), 5u);
    // Item 1 is the first shine pass, and its texture index must match frame for frame between the
    // two scenes.
    EXPECT_EQ(a.items[1].texture.index, b.items[1].texture.index);
    starts.push_back(a.items[1].texture.index);
  }
  // Guards against a constant texture, which would make the match above trivial.
  EXPECT_NE(std::count(starts.begin(), starts.end(), starts[0]), 20) << "the shine never flickers";
}

// A frame drawn at a lower rate takes the steps of the frames it stands for: after it the light,
// the camera and the turn of an opened save stand where as many single frames would have left them.
TEST_F(SceneTest, AFrameOfSeveralStepsLeavesTheSceneWhereAsManyFramesWould) {
  browser.SetSavers(1);
  testing::GiveIcons(browser, work);
  const std::vector<std::uint8_t> detected = {1};
  // A copy, so both scenes read the same saves and icon files but record their calls apart.
  FakeBrowser twin_browser = browser;
  Scene twin(twin_browser, work.path(), 1234);
  // Runs one step on both scenes. The twin's restarts are answered directly, because Carry serves
  // only `scene`.
  auto both = [&](auto act) {
    Carry(act(scene, browser));
    for (HostRequest r : act(twin, twin_browser)) {
      if (r == HostRequest::Restart) twin.OnHostStarted();
    }
  };
  auto same_place = [&](const char* where) {
    EXPECT_EQ(scene.state().eye.z, twin.state().eye.z) << where;
    EXPECT_EQ(scene.state().angles.y, twin.state().angles.y) << where;
    EXPECT_EQ(scene.state().light.a, twin.state().light.a) << where;
    EXPECT_EQ(scene.state().light.b, twin.state().light.b) << where;
  };
  both([&](Scene& s, FakeBrowser&) { return s.OnMediaDetected(detected); });
  // Four frames of three steps each against twelve single frames.
  for (int i = 0; i < 4; ++i) {
    (void)scene.NextFrame(3);
    for (int j = 0; j < 3; ++j) (void)twin.NextFrame();
  }
  same_place("media flying in");
  // Drives both scenes in lock step until the stage timer moves them on.
  while (scene.state().stage != Stage::ChooseMedium) {
    (void)scene.NextFrame();
    (void)twin.NextFrame();
    scene.OnStageTimer();
    twin.OnStageTimer();
  }
  both([&](Scene& s, FakeBrowser&) { return s.Perform(Action::Enter); });
  while (scene.state().stage != Stage::ChooseSave) {
    (void)scene.NextFrame();
    (void)twin.NextFrame();
    scene.OnStageTimer();
    twin.OnStageTimer();
  }
  both([&](Scene& s, FakeBrowser&) { return s.Perform(Action::Enter); });
  while (scene.state().stage != Stage::SaveOpened) {
    (void)scene.NextFrame();
    (void)twin.NextFrame();
    scene.OnStageTimer();
    twin.OnStageTimer();
  }
  const float turn_before = scene.state().angles.y;
  (void)scene.NextFrame(6);
  for (int j = 0; j < 6; ++j) (void)twin.NextFrame();
  same_place("an opened save turning");
  EXPECT_NEAR(scene.state().angles.y - turn_before, 0.06f, 1e-4f);
}

// Fly-ins are drawn at the full rate, one step a frame; settled stages less often with the steps
// they stand for (a still page least often, a turning save often enough to turn smoothly), and at
// half their rate while the window is not the active one.
TEST(FramePace, FlyInsAtTheFullRateSettledStagesSlowerWithTheSameSpeed) {
  const struct {
    Stage stage;
    bool active;
    FramePace pace;
  } cases[] = {
      {Stage::MediaFlyIn, true, kFullRate},     {Stage::PageFlyIn, false, kFullRate},
      {Stage::SaveFlyIn, true, kFullRate},      {Stage::ChooseMedium, true, kStillRate},
      {Stage::ChooseSave, true, kStillRate},    {Stage::SaveOpened, true, kTurningRate},
      {Stage::ChooseSave, false, {160, 10}},    {Stage::SaveOpened, false, {96, 6}},
  };
  // {160, 10} is a settled rate drawn half as often, with each frame carrying twice the steps.
  for (const auto& c : cases) {
    const FramePace pace = PaceOf(c.stage, c.active);
    EXPECT_EQ(pace, c.pace) << static_cast<int>(c.stage) << " " << c.active;
    // Every pace keeps the motion's speed: as many steps a millisecond as at the full rate.
    EXPECT_EQ(pace.interval_ms * kFullRate.steps_per_frame, pace.steps_per_frame * kFullRate.interval_ms);
  }
}

TEST_F(SceneTest, PsOneCardShowsItsFreeBlocksAndNoTime) {
  browser.SetSavers(1);
  browser.summary.total_size = 8192;
  testing::GiveIcons(browser, work);
  const std::vector<std::uint8_t> detected = {2};
  Carry(scene.OnMediaDetected(detected));
  Frames(32);
  scene.OnStageTimer();
  Press(Key::Enter);
  // Opening this card kind shows its own buttons, not the formatting ones.
  EXPECT_TRUE(scene.state().panels.ps1_card_buttons);
  EXPECT_FALSE(scene.state().panels.card_format_buttons);
  Frames(32);
  scene.OnStageTimer();
  EXPECT_EQ(InfoTexts(scene.NextFrame())[1], "112K bytes Free");
  Carry(scene.OnMouseDown({174, 100}));  // on the highlighted icon: opens it
  // A single click on the highlighted icon's place goes straight to SaveFlyIn.
  EXPECT_EQ(scene.state().stage, Stage::SaveFlyIn);
  Frames(18);
  scene.OnStageTimer();
  // With no update time for this card, every field of the time line is a placeholder.
  EXPECT_EQ(InfoTexts(scene.NextFrame())[3], "Update Time ----/--/-- --:--:--");
}

}  // namespace
}  // namespace tq::scene
