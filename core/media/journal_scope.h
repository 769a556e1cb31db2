#pragma once
// One command's write journal, from its start to its end: at the end an undoable write replaces the
// undo file of the working folder, a write that cannot be undone (erase, format, image write)
// removes it, and a command that wrote nothing leaves it for the write before.

#include <string>

#include "core/link/card_access.h"

namespace tq::media {

class JournalScope {
 public:
  JournalScope(link::TCardAccess& access, link::JournalMode mode, std::string command);
  ~JournalScope();
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;

  // Ends the journal, first flushing a card file's changes into it. Empty when all went well; else
  // why the write cannot be undone, or why the card file may not hold it, for the user.
  std::string Finish();
  // Finish could not flush a card file: the command's changes may be lost.
  bool card_file_failed() const { return card_file_failed_; }

 private:
  link::TCardAccess& access_;
  bool finished_ = false;
  bool card_file_failed_ = false;
};

// The undo file of the card `access` works on: the adapter's card, or its card file.
std::string UndoFileOf(const link::TCardAccess& access);

}  // namespace tq::media
