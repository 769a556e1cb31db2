#include "cli/terminal_dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "cli/context.h"
#include "core/saves/file_filters.h"
#include "core/saves/pc_format_dialog.h"

namespace tq::cli {

std::string TerminalText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    shown += text[i];
  }
  return shown;
}

bool TerminalDialogs::Showed(std::string_view text) const {
  return std::find(shown_.begin(), shown_.end(), text) != shown_.end();
}

void TerminalDialogs::ShowProgress(const std::string& text) {
  if (text == progress_caption_) return;
  terminal_.EndProgress();
  progress_caption_ = text;
  terminal_.Note(TerminalText(text));
}

void TerminalDialogs::HideProgress() {
  terminal_.EndProgress();
  progress_caption_.clear();
}

void TerminalDialogs::DrawBar(std::int64_t done, std::int64_t total) {
  terminal_.Progress(progress_caption_.empty() ? gauge_caption_ : progress_caption_, done, total);
}

void TerminalDialogs::Inform(const std::string& text) {
  shown_.push_back(text);
  terminal_.EndProgress();
  terminal_.Print(TerminalText(text));
}

bool TerminalDialogs::Confirm(const std::string& text) {
  return terminal_.Confirm(TerminalText(text));
}

bool TerminalDialogs::AskYesNo(saves::MessageKind, const std::string& text) { return Confirm(text); }

void TerminalDialogs::ShowMessage(saves::MessageKind, const std::string& text) { Inform(text); }

void TerminalDialogs::Beep() {
  // A bell in a file or a pipe is only noise.
  if (terminal_.ErrorIsTerminal()) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

std::optional<saves::FileChoice> TerminalDialogs::AnswerFileDialog(const saves::FileDialogRequest& request) {
  if (!file_) return std::nullopt;
  // The platform's dialogs add the default extension to a name typed without one, unless such a
  // name is a format of its own; a file that is there under the name typed is that file.
  std::string path = *file_;
  std::error_code error;
  if (!request.default_extension.empty() && !request.no_extension_is_a_format &&
      std::filesystem::path(path).extension().empty() && !std::filesystem::is_regular_file(path, error)) {
    path += request.default_extension;
  }
  return saves::FileChoice{path, saves::FilterIndexFor(path, request)};
}

std::optional<saves::FileChoice> TerminalDialogs::OpenFile(const saves::FileDialogRequest& request) {
  return AnswerFileDialog(request);
}

std::optional<saves::FileChoice> TerminalDialogs::SaveFile(const saves::FileDialogRequest& request) {
  return AnswerFileDialog(request);
}

void TerminalDialogs::ChooseSmartMediaType(saves::TPCformatDlg& dialog) {
  if (template_name_) {
    const auto& types = saves::kSmartMediaTypes;
    const auto chosen = std::find_if(types.begin(), types.end(),
                                     [&](const saves::SmartMediaType& type) { return type.template_name == *template_name_; });
    if (chosen == types.end()) {
      // The command line only lets the four names through; anything else cancels like the CANCEL button.
      dialog.PressCancel();
      terminal_.Error("no SmartMedia type uses the template '" + *template_name_ + "'");
      return;
    }
    dialog.ClickRadio(static_cast<int>(chosen - types.begin()));
  } else if (dialog.TemplateName().empty()) {
    // The card's size has no template; OK would only end in "Missing file " and the folder's name.
    dialog.PressCancel();
    terminal_.Error("no template is made for this SmartMedia card's size; choose one with --template");
    return;
  }
  const int index = dialog.CheckedIndex();
  if (index >= 0) {
    terminal_.Note(std::string(saves::TPCformatDlg::kCaption) + ": " +
                   std::string(saves::kSmartMediaTypes[static_cast<std::size_t>(index)].caption));
  }
  dialog.PressOk();
}

bool TerminalDialogs::EditInHexEditor(const std::string&, const std::string&) { return false; }

}  // namespace tq::cli
