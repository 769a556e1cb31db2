#pragma once
// The file-system check of the card in the adapter and the repair it offers, for every front end:
// it reads the card before anything mounts it, says each damage it finds, and, when the card itself
// says how to mend what is wrong and the user agrees, mends it: an interrupted block rewrite is
// completed or discarded as the console does, lost clusters and orphan PS1 link blocks are freed.
// Clusters or blocks that only look lost because other damage cuts them off are left alone.

#include <functional>
#include <string>

#include "core/link/card_access.h"
#include "core/ps2fs/tps2mfmsys.h"

namespace tq::saves {

enum class CardCheckVerdict {
  Sound,       // nothing wrong (after the repair, if one ran)
  Damaged,     // damage remains
  NotChecked,  // the card could not be read or holds no file system
};

struct CardCheckRun {
  CardCheckVerdict verdict = CardCheckVerdict::NotChecked;
  std::string problem;    // NotChecked: why, for the user
  bool repaired = false;  // the repair ran and changed the card
};

struct CardCheckHooks {
  // Each line the user reads, in order: the verdict, one line per damage, what the repair did.
  std::function<void(const std::string&)> say;
  // Asked once, and only when a repair is possible; false leaves the card as it is.
  std::function<bool()> want_repair;
  // The PS2 file-system component (on the same card access) that frees lost clusters; reached only
  // for that.
  std::function<ps2fs::TPS2MFMSYS&()> component;
};

inline constexpr const char* kCardRepairQuestion =
    "Repair the card? Lost clusters and blocks that belong to no save are freed and an interrupted write is "
    "finished (a folder comes to count the whole entry a cut write left past its length); nothing that a save "
    "holds is changed.";

// The card access must be opened on the card to check (the PS1 check opens a PS1 card itself).
CardCheckRun RunPs2CardCheck(link::TCardAccess& access, const CardCheckHooks& hooks);
CardCheckRun RunPs1CardCheck(link::TCardAccess& access, const CardCheckHooks& hooks);

}  // namespace tq::saves
