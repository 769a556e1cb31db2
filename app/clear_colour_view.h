#pragma once
// A scene panel that draws only each frame's clear colour: it stands in for the 3D render widget,
// so the window, its timers and the card work run the same with or without it.

#include "app/scene_view.h"

namespace tq::app {

class ClearColourView final : public QWidget, public SceneView {
  Q_OBJECT
 public:
  explicit ClearColourView(QWidget* parent);
  QWidget* widget() override { return this; }
  void ShowFrame(const scene::FrameDescription& frame) override;
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

}  // namespace tq::app
