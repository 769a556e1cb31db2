#pragma once
// The user dialogs of the saver flows on a terminal. tq runs one flow per command: the progress box
// becomes a line and a bar on stderr, the information dialog a printed line, a question is asked at the
// prompt or answered by --yes, and the file dialogs are answered with the FILE the command was given.
// How the flow ended decides the exit code (flow_exit.h), not what it showed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/interrupts.h"
#include "cli/terminal.h"
#include "core/saves/user_dialogs.h"

namespace tq::cli {

class TerminalDialogs final : public saves::UserDialogs {
 public:
  explicit TerminalDialogs(Terminal& terminal) : terminal_(terminal) {}

  // The path the open and save dialogs answer with; without one they are cancelled. The filter is the
  // one whose pattern matches the path's extension (the first when none does).
  void AnswerFileDialogsWith(std::string path) { file_ = std::move(path); }
  // The SmartMedia template the type dialog takes ("pcf16M.bin"); without one it keeps the
  // preselection made from the card's size.
  void AnswerTypeDialogWith(std::string template_name) { template_name_ = std::move(template_name); }

  // The caption of the progress bar while the flow shows no progress box (the erase and the PC format
  // only move the gauge). The bar is drawn from progress().
  void SetGaugeCaption(std::string caption) { gauge_caption_ = std::move(caption); }

  // Whether the information or message dialog has shown `text` (so a detail is not printed twice).
  bool Showed(std::string_view text) const;

  void ShowProgress(const std::string& text) override;
  void HideProgress() override;
  Progress& progress() override { return bar_; }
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
  std::optional<saves::FileChoice> AnswerFileDialog(const saves::FileDialogRequest& request);
  void DrawBar(std::int64_t done, std::int64_t total);

  Terminal& terminal_;
  std::optional<std::string> file_;
  std::optional<std::string> template_name_;
  std::string progress_caption_;
  std::string gauge_caption_;
  // Card work runs on tq's one thread, so the bar is drawn straight from the receiver. The card work
  // reports at each point where it may stop, so that is where a stop signal becomes a stop request.
  Progress bar_{[this](std::int64_t done, std::int64_t total) {
    if (StopSignal() != 0) bar_.Cancel();
    DrawBar(done, total);
  }};
  std::vector<std::string> shown_;
};

// The dialogs' texts break lines with "\r\n"; a terminal wants "\n".
std::string TerminalText(const std::string& text);

}  // namespace tq::cli
