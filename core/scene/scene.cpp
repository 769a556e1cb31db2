/*
 * Passes each host, timer, key, mouse and card event on to the stage machine, the stage setup, the
 * key routing and the click and list handlers, all working on the one SceneState the scene owns.
 * The MediaBrowser is read here only for saver data and is otherwise handed on to those functions.
 * Each frame first steps the light and camera, then joins the caption lines and the info text into
 * one FrameDescription.
 */
#include "core/scene/scene.h"

#include <algorithm>
#include <utility>

#include "core/scene/frame_builder.h"
#include "core/scene/frame_motion.h"
#include "core/scene/info_text.h"
#include "core/scene/stage_machine.h"
#include "core/scene/stage_setup.h"

namespace tq::scene {

Scene::Scene(MediaBrowser& browser, std::filesystem::path work_folder, std::uint32_t random_seed)
    : browser_(browser), work_folder_(std::move(work_folder)), random_(random_seed) {}

std::vector<IconLoadProblem> Scene::OnHostStarted() {
  return SetUpStage(state_, browser_, work_folder_);
}

FrameDescription Scene::NextFrame(int steps) {
  FrameInputs inputs;
  // A steps value of 0 or less still advances one frame; the light position kept is the one from
  // the last step.
  for (int step = 0; step < std::max(1, steps); ++step) {
    inputs.light_position = AdvanceLight(state_.light);
    AdvanceCamera(state_);
  }
  // A fresh shine start frame is drawn for every frame, uniform over 0 to kShineFrameCount - 1, so
  // the same seed gives the same flicker sequence.
  inputs.shine_start_frame = std::uniform_int_distribution<int>(0, kShineFrameCount - 1)(random_);
  inputs.texts = Texts();
  return DescribeFrame(state_, std::move(inputs));
}

std::vector<TextLine> Scene::Texts() const {
  // Caption lines come first in the result and the info text lines follow them.
  const auto captions = captions_.LinesShown(state_.caption_index);
  std::vector<TextLine> texts(captions.begin(), captions.end());

  InfoTextInputs info;
  info.stage = state_.stage;
  info.media_count = static_cast<int>(state_.media.size());
  // An index outside the media, for example when no medium was detected and the count is 0, leaves
  // the medium kind unset.
  if (state_.selected_medium >= 0 && state_.selected_medium < info.media_count) {
    info.selected_medium_kind =
        state_.media[static_cast<std::size_t>(state_.selected_medium)].kind();
  }
  info.ps1_card_chosen = state_.chosen_medium_kind == MediumKind::Ps1Card;
  // The browser is asked for saver data only in the two stages that show the saver list or an
  // opened save.
  if (state_.stage == Stage::ChooseSave || state_.stage == Stage::SaveOpened) {
    info.savers = browser_.SaverSummary();
    info.card_page_record_bytes = browser_.CardPageRecordBytes();
    // The entry to describe is chosen from the summary just read, so the summary has to be fetched
    // before this call.
    info.saver = browser_.Saver(DescribedEntryNumber(state_, info.savers));
  }
  const std::vector<TextLine> lines = DescribeInfoText(info);
  texts.insert(texts.end(), lines.begin(), lines.end());
  return texts;
}

void Scene::OnCaptionTimer() { CaptionTimerTick(state_); }

void Scene::OnStageTimer() { StageTimerTick(state_); }

HostRequests Scene::Perform(Action action) { return tq::scene::Perform(action, state_, browser_); }

HostRequests Scene::OnKey(KeyPress press) {
  const KeyRoute route = RouteKey(press);
  // An action runs as if performed directly, a host request is handed back alone, and the angle
  // reset changes the state without asking the host for anything.
  if (const auto* action = std::get_if<Action>(&route)) return Perform(*action);
  if (const auto* request = std::get_if<HostRequest>(&route)) return {*request};
  if (std::holds_alternative<ResetAnglesCommand>(route)) state_.angles = kRestAngles;
  return {};
}

HostRequests Scene::OnMouseDown(PanelPoint point) { return ClickScene(state_, browser_, point); }

HostRequests Scene::OnMediaDetected(std::span<const std::uint8_t> detected_codes) {
  return ShowDetectedMedia(state_, detected_codes);
}

HostRequests Scene::OnSaverListRebuilt() { return ShowRebuiltList(state_); }

HostRequests Scene::OnPageMoved() { return ShowMovedPage(state_); }

}  // namespace tq::scene
