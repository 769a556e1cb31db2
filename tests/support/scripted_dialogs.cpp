/*
 * Plays the scripted UserDialogs. Each question takes the front of its own queue of answers, and
 * every call appends a DialogEvent, which Texts, Count and Transcript read back later. When a
 * queue is empty, the question still records its event, marks the running test failed through
 * ADD_FAILURE without stopping it, and answers No, Cancel or false. The SmartMedia type dialog is
 * instead left as it was. File dialogs also keep each request they receive.
 */
#include "tests/support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tq::testing {

// Used by Transcript and by failure messages; "?" covers a value outside the enumerators.
const char* DialogKindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::ShowProgress:
      return "progress";
    case DialogKind::HideProgress:
      return "hide progress";
    case DialogKind::Inform:
      return "inform";
    case DialogKind::Confirm:
      return "confirm";
    case DialogKind::AskYesNo:
      return "ask";
    case DialogKind::ShowMessage:
      return "message";
    case DialogKind::Beep:
      return "beep";
    case DialogKind::OpenFile:
      return "open file";
    case DialogKind::SaveFile:
      return "save file";
    case DialogKind::ChooseSmartMediaType:
      return "smartmedia type";
    case DialogKind::HexEditor:
      return "hex editor";
  }
  return "?";
}

void ScriptedDialogs::AnswerOpenFile(std::optional<std::string> path, int filter_index) {
  if (path) {
    // filter_index is kept with the path; no path scripts a cancel.
    open_files_.push_back(saves::FileChoice{*path, filter_index});
  } else {
    open_files_.push_back(std::nullopt);
  }
}

void ScriptedDialogs::AnswerSaveFile(std::optional<std::string> path, int filter_index) {
  if (path) {
    save_files_.push_back(saves::FileChoice{*path, filter_index});
  } else {
    save_files_.push_back(std::nullopt);
  }
}

bool ScriptedDialogs::ScriptUsedUp() const {
  // The gauge action and the recorded events play no part here.
  return confirms_.empty() && yes_nos_.empty() && open_files_.empty() && save_files_.empty() &&
         hex_editor_.empty() && smart_media_.empty();
}

std::vector<std::string> ScriptedDialogs::Texts(DialogKind kind) const {
  std::vector<std::string> texts;
  for (const auto& event : events_) {
    if (event.kind == kind) texts.push_back(event.text);
  }
  return texts;
}

int ScriptedDialogs::Count(DialogKind kind) const {
  int count = 0;
  for (const auto& event : events_) {
    if (event.kind == kind) ++count;
  }
  return count;
}

std::string ScriptedDialogs::Transcript() const {
  std::ostringstream out;
  for (const auto& event : events_) {
    out << DialogKindName(event.kind);
    // Events with empty text print only their kind.
    if (!event.text.empty()) out << ": " << event.text;
    out << '\n';
  }
  return out.str();
}

void ScriptedDialogs::ShowProgress(const std::string& text) {
  // Tracks only the most recent show or hide; repeated shows are not counted.
  progress_visible_ = true;
  events_.push_back({DialogKind::ShowProgress, text});
}

void ScriptedDialogs::HideProgress() {
  progress_visible_ = false;
  events_.push_back({DialogKind::HideProgress, ""});
}


void ScriptedDialogs::Inform(const std::string& text) { events_.push_back({DialogKind::Inform, text}); }

bool ScriptedDialogs::Confirm(const std::string& text) {
  // The event is recorded before the answer is taken, so an unscripted question still appears in
  // the transcript.
  events_.push_back({DialogKind::Confirm, text});
  if (confirms_.empty()) {
    ADD_FAILURE() << "unscripted question: " << text;
    return false;
  }
  const bool yes = confirms_.front();
  confirms_.pop_front();
  return yes;
}

// The MessageKind is ignored. These answers come from a queue separate from Confirm's, so a flow
// using both must script each one.
bool ScriptedDialogs::AskYesNo(saves::MessageKind, const std::string& text) {
  events_.push_back({DialogKind::AskYesNo, text});
  if (yes_nos_.empty()) {
    ADD_FAILURE() << "unscripted question: " << text;
    return false;
  }
  const bool yes = yes_nos_.front();
  yes_nos_.pop_front();
  return yes;
}

void ScriptedDialogs::ShowMessage(saves::MessageKind, const std::string& text) {
  events_.push_back({DialogKind::ShowMessage, text});
}

void ScriptedDialogs::Beep() { events_.push_back({DialogKind::Beep, ""}); }

// Shared by the open and save dialogs. The event's text is the chosen path, or empty for a cancel
// or an unscripted dialog.
std::optional<saves::FileChoice> ScriptedDialogs::NextFile(std::deque<std::optional<saves::FileChoice>>& answers,
                                                           DialogKind kind) {
  if (answers.empty()) {
    ADD_FAILURE() << "unscripted " << DialogKindName(kind) << " dialog";
    events_.push_back({kind, ""});
    return std::nullopt;
  }
  auto answer = answers.front();
  answers.pop_front();
  events_.push_back({kind, answer ? answer->path : std::string()});
  return answer;
}

std::optional<saves::FileChoice> ScriptedDialogs::OpenFile(const saves::FileDialogRequest& request) {
  // The request is kept even when no answer is scripted.
  open_requests_.push_back(request);
  return NextFile(open_files_, DialogKind::OpenFile);
}

std::optional<saves::FileChoice> ScriptedDialogs::SaveFile(const saves::FileDialogRequest& request) {
  save_requests_.push_back(request);
  return NextFile(save_files_, DialogKind::SaveFile);
}

void ScriptedDialogs::ChooseSmartMediaType(saves::TPCformatDlg& dialog) {
  events_.push_back({DialogKind::ChooseSmartMediaType, ""});
  if (smart_media_.empty()) {
    ADD_FAILURE() << "unscripted SmartMedia type dialog";
    return;  // the dialog model keeps its cancelled state
  }
  // The action is moved out before pop_front, which would destroy the front element.
  auto action = std::move(smart_media_.front());
  smart_media_.pop_front();
  action(dialog);
}

bool ScriptedDialogs::EditInHexEditor(const std::string& path, const std::string& caption) {
  // The caption is recorded; the path appears only in the failure message.
  events_.push_back({DialogKind::HexEditor, caption});
  if (hex_editor_.empty()) {
    ADD_FAILURE() << "unscripted hex editor for " << path;
    return false;
  }
  auto action = std::move(hex_editor_.front());
  hex_editor_.pop_front();
  return action(path, caption);
}

}  // namespace tq::testing
