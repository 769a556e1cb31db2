/*
 * Builds the raised, bevelled deep-blue frame that skinned dialogs place their controls on, set at
 * the parent's top-left with the given size.
 */
#include "app/skin_panel.h"

namespace tq::app {

QFrame* AddSkinPanel(QWidget* parent, int width, int height) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(3);
  panel->setGeometry(0, 0, width, height);
  // The background must be auto-filled for the Window colour to paint the panel; Light and Dark
  // colour the raised bevel.
  panel->setAutoFillBackground(true);
  QPalette colours = panel->palette();
  colours.setColor(QPalette::Window, QColor(0x20, 0x28, 0x60));
  colours.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
  colours.setColor(QPalette::Light, QColor(0x70, 0x80, 0xC8));
  colours.setColor(QPalette::Dark, QColor(0x08, 0x0C, 0x28));
  panel->setPalette(colours);
  return panel;
}

}  // namespace tq::app
