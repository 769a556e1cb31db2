#pragma once
// The PS1 card's saves: the slot table and the operations on it (scan, import and export in the ".ps1"
// layout, delete), and the ".pss" whole-card transfers. Changes reach the card frame by frame at once;
// there is no cache. The card takes and gives bytes and streams; PC files are opened above it. The
// saver session owns one beside the PS2 file-manager component.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/link/card_access.h"
#include "core/ps1/card_service_error.h"
#include "core/ps1/card_service_events.h"
#include "core/ps1/ps1_directory.h"

namespace tq::ps1 {

class TPs1Card {
 public:
  explicit TPs1Card(link::TCardAccess& access, TCardServiceEvents events = {});

  TCardServiceEvents& events() { return events_; }
  // Where the operations count their steps and look for a stop request; none by default.
  void SetProgress(Progress* progress);
  const TPs1SlotTable& slots() const { return table_; }
  const TPs1FileitemRec& slot(int s) const { return table_.Items.at(static_cast<std::size_t>(s)); }

  // Reads the 15 directory frames (and each save's header frame) into the slot table, then
  // fires OnPS1MainNode and OnPS1rootNode for every slot. Progress 0 to 14; a stop request ends it,
  // and no node events fire.
  CardServiceStatus ScanPS1Card();

  // Writes the save of a ".ps1" file into the first free slots, in the states 51h, 52h ... 52h, 53h
  // (a single block is 51h). Every block is checked to fit before anything is written; the data
  // blocks go first and the directory frames last, the first block's last, so an interrupted import
  // leaves no half save in the directory. `file` holds the bytes of such a file (the save-file formats
  // make them from any PS1 save file); `source` names it in messages.
  CardServiceStatus ImportPS1Saver(Bytes file, const std::string& source);

  // Writes the save that starts at `slot` to `out` in the ".ps1" layout: the directory frame as the
  // card holds it, then the save's whole blocks in chain order. Nothing is written unless the whole
  // save was read.
  CardServiceStatus ExportPS1Saver(std::ostream& out, int slot);
  // The bytes of that ".ps1" file.
  CardServiceResult<std::vector<std::uint8_t>> ReadPS1Saver(int slot);

  // Marks every block of the save whose first directory frame is `frame` (slot + 1) deleted (A1h,
  // A2h, A3h for 51h, 52h, 53h), with fresh check bytes. The data blocks are not touched.
  CardServiceStatus DeletePS1Saver(int frame);

  // The first slot from `slot` upward that is not in use; false when none is left.
  bool FindFreePS1Slot(int& slot) const;
  int FreePS1Slots() const;
  // Enough free slots for a save of `blocks` blocks: "Not enough free space to create saver." if not.
  CardServiceStatus CheckRoomForPS1Saver(int blocks) const;

  // Slots that start a save, in slot order.
  std::vector<int> PS1SaverSlots() const;
  // The last save slot whose file name equals `name`.
  std::optional<int> FindPS1SaverByName(const std::string& name) const;

  // ".pss" whole-card transfers, with progress 0 to 1024: the 1024 frames to `out`, and
  // the bytes of a ".pss" file (checked whole before the first frame is written; `source` names it in
  // messages) to the card.
  CardServiceStatus PS1CardToFile(std::ostream& out);
  CardServiceStatus FileToPS1Card(Bytes image, const std::string& source);

 private:
  CardServiceStatus CheckSaverSlot(int slot) const;
  CardServiceStatus WriteDirectoryFrame(int slot, const Ps1Frame& frame);

  link::TCardAccess& access_;
  TCardServiceEvents events_;
  Progress* progress_ = nullptr;
  TPs1SlotTable table_;
};

}  // namespace tq::ps1
