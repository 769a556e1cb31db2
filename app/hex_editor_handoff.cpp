#include "app/hex_editor_handoff.h"

#include "app/plain_hex_editor.h"

namespace tq::app {

HexEditorHandoff::HexEditorHandoff(QWidget* parent) : editor_(new PlainHexEditor(parent)) {}

bool HexEditorHandoff::Edit(const QString& path, const QString& caption) { return editor_->EditFile(path, caption); }

QWidget* HexEditorHandoff::window() const { return editor_; }

}  // namespace tq::app
