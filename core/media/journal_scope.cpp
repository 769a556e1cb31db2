#include "core/media/journal_scope.h"

#include <filesystem>
#include <functional>

#include "core/media/undo_file.h"

namespace tq::media {

JournalScope::JournalScope(link::TCardAccess& access, link::JournalMode mode, std::string command) : access_(access) {
  // Once the card changes, the undo file describes a card that is no more: were this command cut
  // off before it keeps its own undo, an undo of the command before would be put back over a card
  // half changed by this one.
  std::function<void()> before_first_write;
  if (!access_.WorkFolder().empty()) {
    before_first_write = [path = UndoFilePath(access_.WorkFolder())] {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    };
  }
  access_.Journal().Begin(mode, std::move(command), std::move(before_first_write));
}

JournalScope::~JournalScope() {
  if (!finished_) (void)Finish();
}

std::string JournalScope::Finish() {
  if (finished_) return {};
  finished_ = true;
  const link::JournalEnd end = access_.Journal().Finish();
  // Without a working folder (a card access never set up) there is nowhere to keep anything.
  if (access_.WorkFolder().empty()) return {};
  const std::string path = UndoFilePath(access_.WorkFolder());
  std::error_code error;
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
