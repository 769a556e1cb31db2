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

  // Ends the journal. Empty when all went well; else why the write cannot be undone, for the user.
  std::string Finish();

 private:
  link::TCardAccess& access_;
  bool finished_ = false;
};

}  // namespace tq::media
