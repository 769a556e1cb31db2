/*
 * Walks a save's blocks through each record's NextBlock, starting at a first slot, and returns the
 * slots in chain order or a failure that names the place where the chain went wrong. The table is
 * only read.
 */
#include "core/ps1/ps1_chain.h"

#include <algorithm>
#include <string>

namespace tq::ps1 {

CardServiceResult<std::vector<int>> FollowChain(const TPs1SlotTable& table, int first,
                                                std::optional<int> blocks) {
  if (!IsValidSlot(first)) {
    return Fail(CardServiceError::OutsideCard, "Slot " + std::to_string(first) + " is not one of the slots 0 to 14.");
  }
  // A claimed count below one or above kSlotCount can never be met without repeating a slot, so it
  // is refused before the walk begins.
  if (blocks && (*blocks < 1 || *blocks > kSlotCount)) {
    return Fail(CardServiceError::BrokenChain, "The save in slot " + std::to_string(first) + " claims " +
                                                   std::to_string(*blocks) + " blocks; a PS1 card has " +
                                                   std::to_string(kSlotCount) + ".");
  }
  std::vector<int> chain{first};
  int slot = first;
  // Without a count, the walk ends only at an FFFFh link or on a failure. With blocks = 3, it
  // stops once the chain holds three slots, even if the third slot links on.
  while (!blocks || static_cast<int>(chain.size()) < *blocks) {
    const std::uint16_t link = table.Items[static_cast<std::size_t>(slot)].NextBlock;
    if (link == kNoNextBlock) {
      if (!blocks) break;
      return Fail(CardServiceError::BrokenChain,
                  "The save in slot " + std::to_string(first) + " needs " + std::to_string(*blocks) +
                      " blocks, but its chain ends after " + std::to_string(chain.size()) + ".");
    }
    if (!IsValidSlot(link)) {
      return Fail(CardServiceError::BrokenChain, "The chain of the save in slot " + std::to_string(first) +
                                                     " links slot " + std::to_string(slot) + " to " +
                                                     std::to_string(link) + ", outside the slots 0 to 14.");
    }
    // The search over the slots gathered so far catches a loop. Each pass adds a new valid slot,
    // so the chain can never grow past kSlotCount entries.
    if (std::find(chain.begin(), chain.end(), link) != chain.end()) {
      return Fail(CardServiceError::BrokenChain, "The chain of the save in slot " + std::to_string(first) +
                                                     " loops back to slot " + std::to_string(link) + ".");
    }
    chain.push_back(link);
    slot = link;
  }
  return chain;
}

}  // namespace tq::ps1
