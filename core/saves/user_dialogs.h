#pragma once
// Everything the saver flows ask of the user, as one interface. The desktop program implements it with
// its windows, tq with a terminal, and the tests with a script that records what was shown. The flows
// never talk to a screen themselves.

#include <optional>
#include <string>
#include <vector>

#include "core/common/progress.h"

namespace tq::saves {

class TPCformatDlg;

// One entry of a file dialog's type list: "PS2 SINGLE RECORD(.psu)" with "*.psu".
struct FileFilter {
  std::string description;
  std::string pattern;
};

struct FileDialogRequest {
  std::vector<FileFilter> filters;
  std::string default_extension;  // ".psu"; added when the user types a name without one
  std::string initial_folder;     // empty: the dialog's own choice
  // A name without extension names a format of its own (a raw PS1 save): a dialog that takes names
  // as typed (tq's) adds nothing to it.
  bool no_extension_is_a_format = false;
  // Open dialogs: one filter matching every format the flow reads, offered first, before the
  // format filters (and a dialog of the desktop adds one for all files after them). A file picked
  // under it counts as picked under the format filter its extension names (FilterIndexFor).
  std::optional<FileFilter> all_readable = std::nullopt;
};

struct FileChoice {
  std::string path;
  int filter_index = 1;  // 1-based, as the dialogs number their filters
};

// The platform's message dialogs come in kinds that change their icon and sound.
enum class MessageKind { Information, Warning };

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  // The modeless progress box: a second call replaces the text; Hide makes it go away.
  virtual void ShowProgress(const std::string& text) = 0;
  virtual void HideProgress() = 0;
  // The main window's progress gauge, moved by the card operations (see core/common/progress.h for
  // the threads it is called on), and the user's wish to stop the operation that runs.
  virtual Progress& progress() = 0;

  // The information dialog: a message and OK.
  virtual void Inform(const std::string& text) = 0;
  // A Yes/No question of the question kind; only Yes counts as yes.
  virtual bool Confirm(const std::string& text) = 0;
  // The platform's message dialog of `kind` with Yes and No; only Yes counts as yes.
  virtual bool AskYesNo(MessageKind kind, const std::string& text) = 0;
  // The platform's message dialog of `kind` with the one button OK.
  virtual void ShowMessage(MessageKind kind, const std::string& text) = 0;
  virtual void Beep() = 0;

  // The standard open and save dialogs; nothing when the user cancels.
  virtual std::optional<FileChoice> OpenFile(const FileDialogRequest& request) = 0;
  virtual std::optional<FileChoice> SaveFile(const FileDialogRequest& request) = 0;

  // Shows the SmartMedia type choice modally; the dialog model keeps the choice and the OK/cancel
  // result.
  virtual void ChooseSmartMediaType(TPCformatDlg& dialog) = 0;

  // Hands `path` to the hex editor with the window caption `caption`; returns whether the user saved
  // the file there.
  virtual bool EditInHexEditor(const std::string& path, const std::string& caption) = 0;
};

}  // namespace tq::saves
