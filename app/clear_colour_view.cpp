/*
 * Fills the whole panel with the latest frame's clear colour, starting from a default
 * FrameDescription's colour; MakeSceneView hands this view out as the scene panel.
 */
#include "app/clear_colour_view.h"

#include <QPainter>

namespace tq::app {

ClearColourView::ClearColourView(QWidget* parent) : QWidget(parent) {
  const scene::FrameDescription empty;
  colour_ = QColor(empty.clear_colour.red, empty.clear_colour.green, empty.clear_colour.blue);
  // fillRect covers the full rect, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClearColourView::ShowFrame(const scene::FrameDescription& frame) {
  const QColor colour(frame.clear_colour.red, frame.clear_colour.green, frame.clear_colour.blue);
  // Unchanged colours schedule no repaint, so frames repeating the same colour cost nothing.
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

void ClearColourView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colour_);
}

SceneView* MakeSceneView(QWidget* parent) { return new ClearColourView(parent); }

}  // namespace tq::app
