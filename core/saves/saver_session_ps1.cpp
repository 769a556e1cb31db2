/*
 * Answers the PS1 flows' questions from the session's saver list, its PS1 saver index and the
 * card's slots: which slot the chosen entry names, which listed saver has a given file name, and
 * whether a save fits. It also rescans and refreshes the list. The list and the index come from
 * the last scan, so the answers hold only until the card is catalogued again.
 */
#include "core/saves/saver_session_ps1.h"

#include "core/ps1/ps1_chain.h"
#include "core/ps1/ps1_layout.h"

namespace tq::saves {

std::optional<int> ChosenPs1Slot(const SaverSession& session) {
  const scene::SaverList& list = session.saverList();
  if (list.ChosenIndex < 0 || list.ChosenIndex >= list.Count) return std::nullopt;
  // List entries are numbered from 1: ChosenIndex 0 reads entry 1.
  const scene::SaverEntry* entry = list.Entry(list.ChosenIndex + 1);
  const scene::PS1SaverIndex& index = session.catalog().Ps1SaverIndex();
  // A bad DirIndex or an invalid slot yields kNoPs1Slot rather than nothing, so callers can tell
  // "no saver here" from "nothing chosen".
  if (!entry || entry->DirIndex < 0 || entry->DirIndex >= index.Count) return kNoPs1Slot;
  const int slot = index.Slots[static_cast<std::size_t>(entry->DirIndex)];
  return ps1::IsValidSlot(slot) ? slot : kNoPs1Slot;
}

std::optional<int> ListedPs1SaverNamed(SaverSession& session, const std::string& name) {
  const scene::PS1SaverIndex& index = session.catalog().Ps1SaverIndex();
  const ps1::TPs1Card& card = session.ps1Card();
  std::optional<int> found;
  // Each slot is checked and the last match is kept, so among duplicate names the later saver
  // wins; the loop never passes kMaxSavers, whatever Count says.
  for (int i = 0; i < index.Count && i < scene::PS1SaverIndex::kMaxSavers; ++i) {
    const int slot = index.Slots[static_cast<std::size_t>(i)];
    if (ps1::IsValidSlot(slot) && card.slot(slot).FileName == name) found = slot;
  }
  return found;
}

ps1::CardServiceStatus CheckPs1SaverFits(SaverSession& session, const ps1::Ps1SaverFileInfo& file,
                                         std::optional<int> replaced) {
  using ps1::CardServiceError;
  // The product is widened to 64 bits: a Size of 20000 with 2 blocks exceeds 16384 and is refused.
  if (static_cast<std::uint64_t>(file.Size) > static_cast<std::uint64_t>(file.Blocks) * ps1::kBlockBytes) {
    return Fail(CardServiceError::FileTooShort,
                "The save \"" + file.Name + "\" says it holds " + std::to_string(file.Size) + " bytes but its file carries only " +
                    std::to_string(file.Blocks) + " blocks of 8192.");
  }
  const ps1::TPs1Card& card = session.ps1Card();
  int freed = 0;
  if (replaced) {
    // The replaced saver's chain length counts as freed; a broken chain fails the whole check.
    auto chain = ps1::FollowChain(card.slots(), *replaced);
    if (!chain) return chain.failure();
    freed = static_cast<int>(chain->size());
  }
  // For example, 3 free slots plus a replaced 2-block saver give 5, enough for a 5-block save.
  const int free_slots = card.FreePS1Slots() + freed;
  if (free_slots < file.Blocks) {
    return Fail(CardServiceError::NotEnoughSpace, "The save needs " + std::to_string(file.Blocks) + " blocks; " +
                                                      std::to_string(free_slots) + " of 15 would be free.");
  }
  return {};
}

bool RescanAndRefreshSavers(SaverSession& session) {
  if (!session.RescanCard()) return false;
  session.RefreshSavers();
  return true;
}

}  // namespace tq::saves
