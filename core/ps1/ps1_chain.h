#pragma once
// Following a save's chain of blocks through the directory's next-block links. The links come from the
// card, so a chain that loops, points outside the slots or ends too early is reported, not walked.

#include <optional>
#include <vector>

#include "core/ps1/card_service_error.h"
#include "core/ps1/ps1_directory.h"

namespace tq::ps1 {

// The slots of the chain that starts at `first`, in chain order. With `blocks` given, exactly that
// many (the chain may go on past them); without, up to the block whose link is FFFFh.
CardServiceResult<std::vector<int>> FollowChain(const TPs1SlotTable& table, int first,
                                                std::optional<int> blocks = std::nullopt);

// Blocks a save of `size` bytes fills: whole blocks, rounded up.
constexpr int BlocksForSize(std::uint64_t size) {
  return static_cast<int>((size + kBlockBytes - 1) / kBlockBytes);
}

}  // namespace tq::ps1
