// tq restore FILE FILE...: several saves onto the card in one run, each through the LOAD_SAVER
// button's flow (so each save is committed whole or not at all), after one free-space check up front
// that leaves out, untouched, the files the card has no room for; then a summary.

#include <filesystem>

#include "core/saves/ps2_room.h"
#include "core/saves/save_file_io.h"
#include "core/saves/saver_session.h"
#include "cli/batch.h"
#include "cli/interrupts.h"

namespace tq::cli {
namespace {

constexpr std::uintmax_t kPs1BlockBytes = 8192;
constexpr std::uintmax_t kPs1HeaderBytes = 128;

// PS1 save files carry their blocks after a header of at most one directory frame.
std::uintmax_t Ps1BlocksOf(std::uintmax_t file_bytes) {
  const std::uintmax_t body = file_bytes > kPs1HeaderBytes ? file_bytes - kPs1HeaderBytes : 0;
  return (body + kPs1BlockBytes - 1) / kPs1BlockBytes;
}

// The PS1 card's room, in blocks.
struct Ps1Room {
  std::uintmax_t free = 0;
  // The blocks of the save the file holds; its own size's when it cannot be read as a save.
  static std::uintmax_t NeedOf(const std::string& file, std::uintmax_t file_bytes) {
    const auto on_card = saves::LoadSaveForPs1Card(file);
    return Ps1BlocksOf(on_card ? on_card->bytes.size() : file_bytes);
  }
};

}  // namespace

int RestoreSeveral(Context& context, const std::vector<std::string>& files) {
  BatchSummary summary("restored");
  std::vector<std::pair<std::string, std::uintmax_t>> present;
  for (const std::string& file : files) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
      summary.LeftOut(file, "there is no such file");
      continue;
    }
    present.emplace_back(file, std::filesystem::file_size(file, error));
  }
  auto medium = context.OpenMedium();
  if (!medium) return context.Failed(medium.message());
  saves::SaverSession& session = **context.Session();

  std::vector<std::string> planned;
  if (session.Ps1CardChosen()) {
    Ps1Room room{static_cast<std::uintmax_t>(session.ps1Card().FreePS1Slots())};
    std::uintmax_t total = 0;
    for (const auto& [file, bytes] : present) {
      const std::uintmax_t need = Ps1Room::NeedOf(file, bytes);
      total += need;
      if (need > room.free) {
        summary.LeftOut(file, "needs " + std::to_string(need) + " blocks, " + std::to_string(room.free) +
                                  " left on the card");
        continue;
      }
      room.free -= need;
      planned.push_back(file);
    }
    context.terminal().Note("the files need " + std::to_string(total) + " blocks in all");
  } else {
    auto room = saves::Ps2RoomPlan::Of(session);
    if (!room) return context.Failed("the card's file system could not be read to plan the restore");
    context.terminal().Note(std::to_string(room->FreeBytes()) + " bytes free on the card");
    std::int64_t total = 0;
    for (const auto& [file, bytes] : present) {
      // A file of another tool's format takes the room of the save it holds, not its own size; one
      // that cannot be read as a save is left to the restore, which says why.
      const auto save = saves::LoadSaveForPs2Card(file);
      const auto clusters = save ? saves::SaveClusters(save->psu) : std::nullopt;
      if (!clusters) {
        planned.push_back(file);
        continue;
      }
      const saves::CatalogNode* old = session.catalog().FindSaverDirectory(save->name);
      const std::int64_t need = room->NeedBytes(*clusters);
      total += need;
      if (!room->Take(*clusters, old ? std::optional(saves::SaverClustersOnCard(session, *old)) : std::nullopt)) {
        summary.LeftOut(file, "needs " + std::to_string(need) + " bytes, " + std::to_string(room->FreeBytes()) +
                                  " left on the card");
        continue;
      }
      planned.push_back(file);
    }
    context.terminal().Note("the files need " + std::to_string(total) + " bytes in all");
  }

  for (const std::string& file : planned) {
    if (int signal = StopSignal(); signal != 0) {
      summary.LeftOut(file, std::string("stopped by ") + StopSignalName(signal) + " before this file");
      continue;
    }
    context.dialogs().AnswerFileDialogsWith(file);
    summary.Add(file, session.LoadSaver());
  }
  return summary.Report(context.terminal());
}

}  // namespace tq::cli
