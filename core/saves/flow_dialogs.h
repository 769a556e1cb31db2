#pragma once
// The user dialogs as the flows see them: every call goes on to the front end's dialogs, and the texts
// of the information and message dialogs are kept while a flow runs, so that its outcome can carry
// what the user was told whichever front end did the telling.

#include <string>
#include <vector>

#include "core/saves/flow_outcome.h"
#include "core/saves/user_dialogs.h"

namespace tq::saves {

class FlowDialogs final : public UserDialogs {
 public:
  explicit FlowDialogs(UserDialogs& front_end) : front_end_(front_end) {}

  // A flow begins; a flow started inside another one (a rescan inside a delete) adds to the outer
  // flow's texts.
  void BeginFlow();
  // The flow ended with `outcome`: it is returned with the texts shown since its BeginFlow.
  FlowOutcome EndFlow(FlowOutcome outcome);

  void ShowProgress(const std::string& text) override { front_end_.ShowProgress(text); }
  void HideProgress() override { front_end_.HideProgress(); }
  Progress& progress() override { return front_end_.progress(); }
  void Inform(const std::string& text) override;
  bool Confirm(const std::string& text) override { return front_end_.Confirm(text); }
  bool AskYesNo(MessageKind kind, const std::string& text) override { return front_end_.AskYesNo(kind, text); }
  void ShowMessage(MessageKind kind, const std::string& text) override;
  void Beep() override { front_end_.Beep(); }
  std::optional<FileChoice> OpenFile(const FileDialogRequest& request) override { return front_end_.OpenFile(request); }
  std::optional<FileChoice> SaveFile(const FileDialogRequest& request) override { return front_end_.SaveFile(request); }
  void ChooseSmartMediaType(TPCformatDlg& dialog) override { front_end_.ChooseSmartMediaType(dialog); }
  bool EditInHexEditor(const std::string& path, const std::string& caption) override {
    return front_end_.EditInHexEditor(path, caption);
  }

 private:
  UserDialogs& front_end_;
  std::vector<std::string> shown_;
  int depth_ = 0;
};

}  // namespace tq::saves
