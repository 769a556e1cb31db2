#pragma once
// Keys of the main window: the action list takes the arrow keys, Enter and Esc; the window itself
// takes the keys no action took (video modes, restart, close, angle reset, full screen).

#include <cstdint>
#include <optional>
#include <variant>

#include "core/scene/host_request.h"
#include "core/scene/input_actions.h"

namespace tq::scene {

enum class Key : std::uint8_t { Left, Right, Up, Down, Enter, Escape, F1, F2, F11, F12, R, Other };

struct KeyPress {
  Key key = Key::Other;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool AnyModifier() const { return alt || ctrl || shift; }
};

// The R key puts the world back to its rest angles; no host request is needed for it.
struct ResetAnglesCommand {
  friend bool operator==(ResetAnglesCommand, ResetAnglesCommand) = default;
};

// Where a key goes: an action, a request to the host, the angle reset, or nowhere.
using KeyRoute = std::variant<std::monostate, Action, HostRequest, ResetAnglesCommand>;

// An action's key is taken by the action whatever the stage, even when the action then does
// nothing there: Esc always means Return, so only F12 is left to close the window.
KeyRoute RouteKey(KeyPress press);

}  // namespace tq::scene
