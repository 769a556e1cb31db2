/*
 * Counts the room on a mounted PS2 file system in clusters, using its FAT. Of takes a snapshot of
 * the free clusters and the free root-folder slots, and Take then spends that snapshot one save
 * after another. The two free functions measure a save before it is written and a saver already on
 * the card. Nothing here writes to the card; the plan changes only through Take.
 */
#include "core/saves/ps2_room.h"

#include "core/ps2fs/card_volume.h"
#include "core/saves/saver_session.h"

namespace tq::saves {
namespace {

constexpr std::uint32_t kSlotsPerCluster = 2;
constexpr std::uint32_t kRootFirstCluster = 0;

std::uint64_t ChainClusters(const ps2fs::TFatTable& fat, std::uint32_t first) {
  const auto chain = fat.FollowChain(first);
  return chain ? chain->size() : 0;
}

}  // namespace

std::optional<Ps2RoomPlan> Ps2RoomPlan::Of(SaverSession& session) {
  ps2fs::TCardVolume& volume = session.component().Volume();
  if (!volume.Mounted()) return std::nullopt;
  const auto root = volume.Fat().FollowChain(kRootFirstCluster);
  if (!root) return std::nullopt;
  // Every entry of the root takes a slot: its "." and "..", and each saver or file in it.
  std::uint64_t live = 2;
  for (const scene::CatalogNode& node : session.catalog().CatalogList()) live += node.inRoot ? 1 : 0;
  Ps2RoomPlan plan;
  plan.free_clusters_ = volume.Fat().CountFree();
  const std::uint64_t slots = std::uint64_t{root->size()} * kSlotsPerCluster;
  // Example: a root of one cluster has 2 slots, and "." and ".." take both, so free_root_slots_ is
  // 0 and NeedBytes and Take add one cluster for a new saver.
  plan.free_root_slots_ = slots > live ? slots - live : 0;
  return plan;
}

std::int64_t Ps2RoomPlan::NeedBytes(std::uint64_t save_clusters) const {
  return static_cast<std::int64_t>(save_clusters + (free_root_slots_ == 0 ? 1 : 0)) * kClusterBytes;
}

bool Ps2RoomPlan::Take(std::uint64_t save_clusters, std::optional<std::uint64_t> replaced) {
  const bool new_slot = !replaced.has_value();
  const std::uint64_t root_growth = new_slot && free_root_slots_ == 0 ? 1 : 0;
  // Example: 10 free clusters and a 12-cluster save replacing one of 3 gives 13 available and
  // leaves 1, with the root slots untouched. A new saver with no free slot grows the root by one
  // cluster, whose second slot is then left free.
  const std::uint64_t available = free_clusters_ + replaced.value_or(0);
  if (save_clusters + root_growth > available) return false;
  free_clusters_ = available - save_clusters - root_growth;
  if (new_slot) free_root_slots_ = root_growth != 0 ? kSlotsPerCluster - 1 : free_root_slots_ - 1;
  return true;
}

std::optional<std::uint64_t> SaveClusters(const PsuSource& psu) {
  const auto stream = psu.Open();
  if (!stream) return std::nullopt;
  // What follows the folder's first cluster, as the import counts it.
  const auto after = ps2fs::ClustersAfterSaverDirectory(*stream);
  if (!after) return std::nullopt;
  return 1 + *after;
}

std::uint64_t SaverClustersOnCard(SaverSession& session, const scene::CatalogNode& directory) {
  const ps2fs::TFatTable& fat = session.component().Volume().Fat();
  std::uint64_t clusters = ChainClusters(fat, directory.fileip.firstCluster);
  const auto& nodes = session.catalog().CatalogList();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Matches by address, so `directory` must be an element of this same list. Its entries are the
    // nodes that follow it up to the next root node, and an unreadable chain counts as 0.
    if (&nodes[i] != &directory) continue;
    for (std::size_t j = i + 1; j < nodes.size() && !nodes[j].inRoot; ++j) {
      const ps2fs::TfileIP& entry = nodes[j].fileip;
      if (!entry.IsDotEntry() && !entry.absent) clusters += ChainClusters(fat, entry.firstCluster);
    }
    break;
  }
  return clusters;
}

}  // namespace tq::saves
