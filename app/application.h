#pragma once
// The program's windows, made once at start in their fixed order (the main window, the SmartMedia
// type dialog, CONFIG, the information dialog, the hex editor window, the progress box) and kept
// until exit; only the main window is shown at start.

#include <memory>
#include <string>

#include "app/config_dialog.h"
#include "app/hex_editor_handoff.h"
#include "app/main_window.h"
#include "app/message_dialog.h"
#include "app/progress_box.h"
#include "app/smart_media_type_dialog.h"

namespace tq::app {

// "TESSA QUILLON FOR PS2 (USB) ", with its trailing blank.
inline constexpr const char* kApplicationTitle = "TESSA QUILLON FOR PS2 (USB) ";

class AppWindows {
 public:
  AppWindows(WorkingFolders folders, adapter::AdapterChoice adapter);
  ~AppWindows();

  TMainForm& main() { return *main_; }
  PCformatWindow& smartMediaType() { return *smart_media_type_; }
  ToptForm& config() { return *config_; }
  TV_MessageDlg& information() { return *information_; }
  HexEditorHandoff& hexEditor() { return *hex_editor_; }
  TNotifybox& progress() { return *progress_; }

 private:
  // The main window owns the other windows as their parent; it goes last.
  std::unique_ptr<TMainForm> main_;
  PCformatWindow* smart_media_type_;
  ToptForm* config_;
  TV_MessageDlg* information_;
  std::unique_ptr<HexEditorHandoff> hex_editor_;
  TNotifybox* progress_;
};

}  // namespace tq::app
