// tq restore FILE FILE...: several saves onto the card in one run, each through the LOAD_SAVER
// button's flow (so each save is committed whole or not at all), after one free-space check up front
// that leaves out, untouched, the files the card has no room for; then a summary.

#include <filesystem>

#include "core/saves/save_file_io.h"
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

// What the card has room for, in the unit its saves are counted in (bytes, or PS1 blocks).
struct Room {
  std::uintmax_t free = 0;
  bool ps1 = false;
  std::uintmax_t NeedOf(std::uintmax_t file_bytes) const { return ps1 ? Ps1BlocksOf(file_bytes) : file_bytes; }
  // A PS2 save must be smaller than the free space, as the load flow's own test demands.
  bool Fits(std::uintmax_t need) const { return ps1 ? need <= free : need < free; }
  std::string Unit() const { return ps1 ? " blocks" : " bytes"; }
};

// The size of the save in the card's layout; the file's own size when it cannot be read as a save.
std::uintmax_t BytesOnCard(const std::string& file, std::uintmax_t file_bytes, bool ps1) {
  if (ps1) {
    const auto on_card = saves::LoadSaveForPs1Card(file);
    return on_card ? on_card->bytes.size() : file_bytes;
  }
  const auto on_card = saves::LoadSaveForPs2Card(file);
  return on_card ? on_card->psu.size() : file_bytes;
}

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

  Room room;
  room.ps1 = session.Ps1CardChosen();
  if (room.ps1) {
    room.free = static_cast<std::uintmax_t>(session.ps1Card().FreePS1Slots());
  } else {
    const std::int64_t free = session.CardCapacityBytes() - session.catalog().CardUsedBytes();
    room.free = free > 0 ? static_cast<std::uintmax_t>(free) : 0;
  }
  std::vector<std::string> planned;
  std::uintmax_t total = 0;
  for (const auto& [file, bytes] : present) {
    // A file of another tool's format takes the room of the save it holds, not its own size.
    const std::uintmax_t need = room.NeedOf(BytesOnCard(file, bytes, room.ps1));
    total += need;
    if (!room.Fits(need)) {
      summary.LeftOut(file, "needs " + std::to_string(need) + room.Unit() + ", " + std::to_string(room.free) +
                                " left on the card");
      continue;
    }
    room.free -= need;
    planned.push_back(file);
  }
  context.terminal().Note("the files need " + std::to_string(total) + room.Unit() + " in all");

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
