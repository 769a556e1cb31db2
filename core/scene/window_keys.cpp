/*
 * Turns a key press into exactly one route. A key with no modifier goes to its action if it has
 * one, and otherwise to the window's keys. With modifiers, only Alt+Enter leads anywhere.
 */
#include "core/scene/window_keys.h"

namespace tq::scene {
namespace {

std::optional<Action> ActionOfKey(Key key) {
  switch (key) {
    case Key::Left:
      return Action::MoveLeft;
    case Key::Right:
      return Action::MoveRight;
    case Key::Up:
      return Action::MoveUp;
    case Key::Down:
      return Action::MoveDown;
    case Key::Enter:
      return Action::Enter;
    case Key::Escape:
      return Action::Return;
    // F1, F2, F11, F12, R and Other get no action here, so WindowKey decides them.
    default:
      return std::nullopt;
  }
}

KeyRoute WindowKey(Key key) {
  switch (key) {
    case Key::F1:
      return HostRequest::NextVideoMode;
    case Key::F2:
      return HostRequest::PreviousVideoMode;
    case Key::F11:
      return HostRequest::RestartIfWindowed;
    case Key::F12:
      return HostRequest::Close;
    case Key::R:
      return ResetAnglesCommand{};
    default:
      // A key neither table takes, including Key::Other, goes nowhere.
      return std::monostate{};
  }
}

}  // namespace

KeyRoute RouteKey(KeyPress press) {
  // Action shortcuts carry no modifier; Alt+Enter is the window's full-screen key, not Select.
  if (!press.AnyModifier()) {
    if (const auto action = ActionOfKey(press.key)) return *action;
    return WindowKey(press.key);
  }
  // Alt has to be the only modifier: Ctrl+Alt+Enter, Shift+Enter or a modified arrow key such as
  // Shift+Left all go nowhere.
  if (press.alt && !press.ctrl && !press.shift && press.key == Key::Enter) {
    return HostRequest::ToggleFullScreen;
  }
  return std::monostate{};
}

}  // namespace tq::scene
