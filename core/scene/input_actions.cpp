#include "core/scene/input_actions.h"

#include <algorithm>

#include "core/scene/media_boxes.h"

namespace tq::scene {
namespace {

bool ChoosingMedium(const SceneState& state) {
  return state.stage == Stage::MediaFlyIn || state.stage == Stage::ChooseMedium;
}

bool ChoosingSave(const SceneState& state) {
  return state.stage == Stage::PageFlyIn || state.stage == Stage::ChooseSave;
}

int MediaCount(const SceneState& state) { return static_cast<int>(state.media.size()); }

// The page's row length; 0 when the page has a single row, which Up and Down leave alone.
int RowStep(const SceneState& state) {
  if (!ChoosingSave(state) || state.page_count <= 2) return 0;
  return state.page_count < 5 ? 2 : 3;
}

HostRequests OpenMedium(SceneState& state, MediaBrowser& browser) {
  const auto kind = state.media[static_cast<std::size_t>(state.selected_medium)].kind();
  // A medium detection could not name cannot be catalogued; picking it does nothing.
  if (!kind) return {};
  state.chosen_medium_kind = kind;
  const bool ps1 = *kind == MediumKind::Ps1Card;
  state.panels.ps1_card_buttons = ps1;
  state.panels.card_format_buttons = !ps1;
  state.panels.card_image_buttons = !ps1;
  browser.OpenMedium(*kind);
  state.stage = Stage::PageFlyIn;
  return {HostRequest::Restart};
}

HostRequests OpenSave(SceneState& state, MediaBrowser& browser) {
  browser.SetChosenIndex(browser.SaverSummary().page_start + state.page_selection);
  state.stage = Stage::SaveFlyIn;
  return {HostRequest::Restart};
}

}  // namespace

void MoveLeft(SceneState& state) {
  if (ChoosingMedium(state) && state.selected_medium > 0) --state.selected_medium;
  if (ChoosingSave(state) && state.page_selection > 0) --state.page_selection;
}

void MoveRight(SceneState& state) {
  if (ChoosingMedium(state) && state.selected_medium < MediaCount(state) - 1) {
    ++state.selected_medium;
  }
  if (ChoosingSave(state) && state.page_selection < state.page_count - 1) ++state.page_selection;
}

void MoveUp(SceneState& state) {
  const int step = RowStep(state);
  if (step > state.page_selection) {
    state.page_selection = std::min(state.page_selection + step, state.page_count - 1);
  }
}

void MoveDown(SceneState& state) {
  const int step = RowStep(state);
  if (step > 0 && step <= state.page_selection) state.page_selection -= step;
}

HostRequests Enter(SceneState& state, MediaBrowser& browser) {
  if (state.stage == Stage::ChooseMedium && state.selected_medium >= 0 &&
      state.selected_medium < MediaCount(state)) {
    return OpenMedium(state, browser);
  }
  if (state.stage == Stage::ChooseSave && state.page_count > 0 && state.page_selection >= 0 &&
      state.page_selection < state.page_count) {
    return OpenSave(state, browser);
  }
  return {};
}

HostRequests Return(SceneState& state) {
  if (state.stage == Stage::ChooseSave && state.selected_medium < MediaCount(state)) {
    state.stage = Stage::MediaFlyIn;
    state.panels.saver_list_panel = false;
    return {HostRequest::Restart};
  }
  if (state.stage == Stage::SaveOpened && state.page_selection < state.page_count) {
    state.stage = Stage::PageFlyIn;
    state.panels.saver_panel = false;
    return {HostRequest::Restart};
  }
  return {};
}

HostRequests Perform(Action action, SceneState& state, MediaBrowser& browser) {
  switch (action) {
    case Action::MoveLeft:
      MoveLeft(state);
      return {};
    case Action::MoveRight:
      MoveRight(state);
      return {};
    case Action::MoveUp:
      MoveUp(state);
      return {};
    case Action::MoveDown:
      MoveDown(state);
      return {};
    case Action::Enter:
      return Enter(state, browser);
    case Action::Return:
      return Return(state);
  }
  return {};
}

HostRequests ShowDetectedMedia(SceneState& state, std::span<const std::uint8_t> detected_codes) {
  SetDetectedMedia(state, detected_codes);
  state.stage = Stage::MediaFlyIn;
  // The operations of the list and of an opened save belong to the card read before the scan; the
  // card in the slot may be another one now.
  state.panels.saver_list_panel = false;
  state.panels.saver_panel = false;
  return {HostRequest::Restart};
}

HostRequests ShowRebuiltList(SceneState& state) {
  state.stage = Stage::PageFlyIn;
  // A rebuilt list has chosen its first entry again; the opened save's buttons must not act on it
  // while the page flies in.
  state.panels.saver_panel = false;
  return {HostRequest::Restart};
}

HostRequests ShowMovedPage(SceneState& state) {
  state.page_selection = 0;
  return {HostRequest::Restart};
}

}  // namespace tq::scene
