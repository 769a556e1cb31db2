#pragma once
// The six actions of the main window (arrow keys, Enter, Esc and the "enter" and "Backward"
// buttons), and the card-side events that move the scene: a scan, a rebuilt list, a new page.

#include <cstdint>
#include <span>

#include "core/scene/host_request.h"
#include "core/scene/media_browser.h"
#include "core/scene/scene_state.h"

namespace tq::scene {

enum class Action : std::uint8_t { MoveLeft, MoveRight, MoveUp, MoveDown, Enter, Return };

// Left and right step through the media (stages 0 and 1) or the page (stages 2 and 3).
void MoveLeft(SceneState& state);
void MoveRight(SceneState& state);
// Up and down step a whole row of the page (2 icons a row up to 4 icons, 3 beyond), stages 2 and
// 3 only, pages of more than 2 icons only. Up from the bottom row may land on the last icon.
void MoveUp(SceneState& state);
void MoveDown(SceneState& state);

// Stage 1: opens the highlighted medium and flies its first page in. Stage 3: opens the
// highlighted save. Elsewhere nothing.
HostRequests Enter(SceneState& state, MediaBrowser& browser);
// Stage 3 back to the media, stage 5 back to the page. Elsewhere nothing.
HostRequests Return(SceneState& state);

HostRequests Perform(Action action, SceneState& state, MediaBrowser& browser);

// SCAN found these media (detection codes, card port first): fly them in.
HostRequests ShowDetectedMedia(SceneState& state, std::span<const std::uint8_t> detected_codes);
// The saver list was rebuilt after a change to the card: fly the page in again.
HostRequests ShowRebuiltList(SceneState& state);
// PREV or NEXT moved the page window (they act in stage 3 only; the caller checks): lay the new
// page out, its first icon highlighted.
HostRequests ShowMovedPage(SceneState& state);

}  // namespace tq::scene
