#pragma once
// User dialogs that show nothing and answer no: the fuzz targets drive the saver session without a user.

#include "core/saves/user_dialogs.h"

namespace tq::fuzzing {

class SilentDialogs final : public saves::UserDialogs {
 public:
  void ShowProgress(const std::string&) override {}
  void HideProgress() override {}
  Progress& progress() override { return progress_; }
  void Inform(const std::string&) override {}
  bool Confirm(const std::string&) override { return false; }
  bool AskYesNo(saves::MessageKind, const std::string&) override { return false; }
  void ShowMessage(saves::MessageKind, const std::string&) override {}
  void Beep() override {}
  std::optional<saves::FileChoice> OpenFile(const saves::FileDialogRequest&) override { return std::nullopt; }
  std::optional<saves::FileChoice> SaveFile(const saves::FileDialogRequest&) override { return std::nullopt; }
  void ChooseSmartMediaType(saves::TPCformatDlg&) override {}
  bool EditInHexEditor(const std::string&, const std::string&) override { return false; }

 private:
  Progress progress_;
};

}  // namespace tq::fuzzing
