#include "core/media/journal_scope.h"

#include <filesystem>
#include <functional>

#include "core/link/card_file_medium.h"
#include "core/media/undo_file.h"

namespace tq::media {

JournalScope::JournalScope(link::TCardAccess& access, link::JournalMode mode, std::string command) : access_(access) {
  // Once the card changes, the undo file describes a card that is no more: were this command cut
  // off before it keeps its own undo, an undo of the command before would be put back over a card
  // half changed by this one.
  std::function<void()> before_first_write;
  if (!access_.WorkFolder().empty()) {
    before_first_write = [path = UndoFileOf(access_)] {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    };
  }
  access_.Journal().Begin(mode, std::move(command), std::move(before_first_write));
}

JournalScope::~JournalScope() {
  if (!finished_) (void)Finish();
}

std::string UndoFileOf(const link::TCardAccess& access) {
  return UndoFilePath(access.WorkFolder(), access.CardFile() ? access.CardFile()->Path() : std::string());
}

std::string JournalScope::Finish() {
  if (finished_) return {};
  finished_ = true;
  // A card file holds the command's changes only once they are flushed into it; the undo is kept
  // after that, so that it never describes a change the file does not have.
  const link::LinkStatus flushed = access_.FlushCardFile();
  const link::JournalEnd end = access_.Journal().Finish();
  // Without a working folder (a card access never set up) there is nowhere to keep anything.
  if (access_.WorkFolder().empty()) return flushed ? std::string() : flushed.message();
  const std::string path = UndoFileOf(access_);
  std::error_code error;
  if (!flushed) {
    card_file_failed_ = true;
    std::filesystem::remove(path, error);
    return flushed.message() + "; the card file may not hold this command's changes";
  }
  switch (end.kind) {
    case link::JournalEnd::Kind::Nothing:
      return {};
    case link::JournalEnd::Kind::NotUndoable:
      std::filesystem::remove(path, error);
      return end.problem.empty() ? std::string() : end.problem + "; this write cannot be undone";
    case link::JournalEnd::Kind::Undoable:
      if (auto saved = SaveUndoFile(path, end.record,
                                    [&](std::size_t index, std::span<std::uint8_t> out) {
                                      return end.ReadBefore(index, out);
                                    });
          !saved) {
        // An older undo file would now undo the wrong thing.
        std::filesystem::remove(path, error);
        return saved.message() + "; this write cannot be undone";
      }
      return {};
  }
  return {};
}

}  // namespace tq::media
