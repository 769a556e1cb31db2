/*
 * Holds one TMiniEdForm made with the given parent; Edit passes path and caption straight to its
 * EditFile, and window returns that form.
 */
#include "app/hex_editor_handoff.h"

#include "app/hexedit/mini_ed_form.h"

namespace tq::app {

HexEditorHandoff::HexEditorHandoff(QWidget* parent) : editor_(new hexedit::TMiniEdForm(parent)) {}

bool HexEditorHandoff::Edit(const QString& path, const QString& caption) { return editor_->EditFile(path, caption); }

QWidget* HexEditorHandoff::window() const { return editor_; }

}  // namespace tq::app
