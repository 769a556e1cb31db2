#pragma once
// UserDialogs for tests: answers every question from a script and records everything it was asked
// to show, in order, so a test can check a flow's exact texts and the order of its dialogs. A
// question the script has no answer for fails the test and is answered No (or Cancel).

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/saves/user_dialogs.h"

namespace tq::testing {

enum class DialogKind {
  ShowProgress,
  HideProgress,
  Inform,
  Confirm,
  AskYesNo,
  ShowMessage,
  Beep,
  OpenFile,
  SaveFile,
  ChooseSmartMediaType,
  HexEditor,
};

const char* DialogKindName(DialogKind kind);

struct DialogEvent {
  DialogKind kind;
  std::string text;  // the message; the chosen path for file dialogs; the caption for the hex editor
  friend bool operator==(const DialogEvent&, const DialogEvent&) = default;
};

class ScriptedDialogs final : public saves::UserDialogs {
 public:
  // The hex editor's part: may change the file at `path`; returns whether the user saved it.
  using HexEditorAction = std::function<bool(const std::string& path, const std::string& caption)>;
  using SmartMediaTypeAction = std::function<void(saves::TPCformatDlg& dialog)>;

  // ---- The script: answers are taken in order, one per question ----------------------------------
  void AnswerConfirm(bool yes) { confirms_.push_back(yes); }
  void AnswerYesNo(bool yes) { yes_nos_.push_back(yes); }
  // A file chosen in the next open (or save) dialog; nothing = the user cancels.
  void AnswerOpenFile(std::optional<std::string> path, int filter_index = 1);
  void AnswerSaveFile(std::optional<std::string> path, int filter_index = 1);
  void AnswerHexEditor(HexEditorAction action) { hex_editor_.push_back(std::move(action)); }
  void AnswerSmartMediaType(SmartMediaTypeAction action) { smart_media_.push_back(std::move(action)); }
  // Runs `action` at every move of the gauge, as a front end's receiver would (to press a Cancel
  // button at a chosen point, say).
  void WhenGaugeMoves(std::function<void(std::int64_t done, std::int64_t total)> action) {
    gauge_action_ = std::move(action);
  }
  // Every script answer was used.
  bool ScriptUsedUp() const;

  // ---- What was shown ----------------------------------------------------------------------------
  const std::vector<DialogEvent>& events() const { return events_; }
  // The texts of the events of one kind, in order.
  std::vector<std::string> Texts(DialogKind kind) const;
  std::vector<std::string> Informs() const { return Texts(DialogKind::Inform); }
  std::vector<std::string> Progress() const { return Texts(DialogKind::ShowProgress); }
  int Count(DialogKind kind) const;
  // One line per event, "inform: Saver backup complete.", for readable failure output.
  std::string Transcript() const;
  bool ProgressVisible() const { return progress_visible_; }
  const std::vector<saves::FileDialogRequest>& OpenRequests() const { return open_requests_; }
  const std::vector<saves::FileDialogRequest>& SaveRequests() const { return save_requests_; }
  // The gauge is moved far too often to log; the number of moves and the last position are kept.
  // The gauge shows position and total of the operation's range (its minimum at 0).
  int GaugeMoves() const { return gauge_moves_; }
  std::int64_t GaugeMax() const { return gauge_max_; }
  std::int64_t GaugePosition() const { return gauge_position_; }
  void ClearEvents() { events_.clear(); }

  // ---- UserDialogs -------------------------------------------------------------------------------
  void ShowProgress(const std::string& text) override;
  void HideProgress() override;
  ::tq::Progress& progress() override { return progress_; }
  void Inform(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  bool AskYesNo(saves::MessageKind kind, const std::string& text) override;
  void ShowMessage(saves::MessageKind kind, const std::string& text) override;
  void Beep() override;
  std::optional<saves::FileChoice> OpenFile(const saves::FileDialogRequest& request) override;
  std::optional<saves::FileChoice> SaveFile(const saves::FileDialogRequest& request) override;
  void ChooseSmartMediaType(saves::TPCformatDlg& dialog) override;
  bool EditInHexEditor(const std::string& path, const std::string& caption) override;

 private:
  std::optional<saves::FileChoice> NextFile(std::deque<std::optional<saves::FileChoice>>& answers,
                                            DialogKind kind);

  std::deque<bool> confirms_;
  std::deque<bool> yes_nos_;
  std::deque<std::optional<saves::FileChoice>> open_files_;
  std::deque<std::optional<saves::FileChoice>> save_files_;
  std::deque<HexEditorAction> hex_editor_;
  std::deque<SmartMediaTypeAction> smart_media_;

  std::vector<DialogEvent> events_;
  std::vector<saves::FileDialogRequest> open_requests_;
  std::vector<saves::FileDialogRequest> save_requests_;
  bool progress_visible_ = false;
  std::function<void(std::int64_t, std::int64_t)> gauge_action_;
  int gauge_moves_ = 0;
  std::int64_t gauge_max_ = 0;
  std::int64_t gauge_position_ = 0;
  ::tq::Progress progress_{[this](std::int64_t done, std::int64_t total) {
    ++gauge_moves_;
    gauge_max_ = total;
    gauge_position_ = done;
    if (gauge_action_) gauge_action_(done, total);
  }};
};

}  // namespace tq::testing
