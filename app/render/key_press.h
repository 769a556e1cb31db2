#pragma once
// A Qt key event in the scene's terms.

#include "core/scene/window_keys.h"

class QKeyEvent;

namespace tq::render {

// Keys the scene does not know come out as Key::Other with their modifiers.
scene::KeyPress KeyPressOf(const QKeyEvent& event);

}  // namespace tq::render
