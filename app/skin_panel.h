#pragma once
// The look shared by the skinned dialogs: a raised, bevelled panel in the window's deep blue.

#include <QFrame>

namespace tq::app {

// A panel filling `parent`, bevel width 3, light text on deep blue.
QFrame* AddSkinPanel(QWidget* parent, int width, int height);

}  // namespace tq::app
