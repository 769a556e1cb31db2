#pragma once
// What a PS2 file system (a PS2 card, or a SmartMedia card holding one) can still take, counted as
// the file system allocates: whole clusters of 1024 bytes for every file (one for an empty file),
// the clusters of a saver's folder, and one cluster more for the root folder when every slot of its
// clusters is taken. A plan over several saves takes their room one after the other, so that a save
// that cannot fit is left out untouched rather than tried and failed.

#include <cstdint>
#include <optional>

#include "core/saves/psu_source.h"
#include "core/scene/saver_list_catalog.h"

namespace tq::saves {

class SaverSession;

class Ps2RoomPlan {
 public:
  // The room on the session's card, mounted and catalogued; nothing when its FAT or root cannot be read.
  static std::optional<Ps2RoomPlan> Of(SaverSession& session);

  // Free space as the file system reports it: its free clusters.
  std::int64_t FreeBytes() const { return static_cast<std::int64_t>(free_clusters_) * kClusterBytes; }
  // What a new saver of `save_clusters` takes now, the root's growth included.
  std::int64_t NeedBytes(std::uint64_t save_clusters) const;
  // Takes the room of a saver of `save_clusters`; `replaced`, the clusters of a saver of the same name
  // it replaces (given back first, its root slot reused). False, and nothing taken, when it does not fit.
  bool Take(std::uint64_t save_clusters, std::optional<std::uint64_t> replaced = std::nullopt);

  static constexpr std::int64_t kClusterBytes = 1024;

 private:
  std::uint64_t free_clusters_ = 0;
  std::uint64_t free_root_slots_ = 0;
};

// The clusters a saver in the card's layout (".psu") takes on the card: its folder's and its files'.
// Nothing when the save cannot be read as one.
std::optional<std::uint64_t> SaveClusters(const PsuSource& psu);
// The clusters a saver on the card holds, from the FAT: its folder's chain and its entries' chains.
std::uint64_t SaverClustersOnCard(SaverSession& session, const scene::CatalogNode& directory);

}  // namespace tq::saves
