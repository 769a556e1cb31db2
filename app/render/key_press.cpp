/*
 * Turns a Qt key event into the scene's KeyPress: KeyOf picks one of the scene's keys from the Qt
 * key code, and the Alt, Ctrl and Shift modifiers are copied over as separate flags.
 */
#include "app/render/key_press.h"

#include <QKeyEvent>

namespace tq::render {
namespace {

scene::Key KeyOf(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Left: return scene::Key::Left;
    case Qt::Key_Right: return scene::Key::Right;
    case Qt::Key_Up: return scene::Key::Up;
    case Qt::Key_Down: return scene::Key::Down;
    // The main Return key and the keypad's Enter both become Enter.
    case Qt::Key_Return:
    case Qt::Key_Enter: return scene::Key::Enter;
    case Qt::Key_Escape: return scene::Key::Escape;
    case Qt::Key_F1: return scene::Key::F1;
    case Qt::Key_F2: return scene::Key::F2;
    case Qt::Key_F11: return scene::Key::F11;
    case Qt::Key_F12: return scene::Key::F12;
    // Qt reports "r" and "R" both as Key_R; Shift shows up only in the shift flag.
    case Qt::Key_R: return scene::Key::R;
    default: return scene::Key::Other;
  }
}

}  // namespace

scene::KeyPress KeyPressOf(const QKeyEvent& event) {
  scene::KeyPress press;
  press.key = KeyOf(event.key());
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  press.alt = modifiers.testFlag(Qt::AltModifier);
  press.ctrl = modifiers.testFlag(Qt::ControlModifier);
  press.shift = modifiers.testFlag(Qt::ShiftModifier);
  return press;
}

}  // namespace tq::render
