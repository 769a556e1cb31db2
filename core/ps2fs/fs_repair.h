#pragma once
// Mending what the file-system check found, where the card itself says what the right state is: an
// interrupted block rewrite is completed or discarded as the console does at insertion, and lost
// clusters are freed. Damage whose repair would mean guessing (a chain that loops or leaves the
// card, a cluster two files claim) is left for the user to judge: the check names it.

#include <cstdint>
#include <vector>

#include "core/link/card_access.h"
#include "core/ps2fs/fs_check.h"
#include "core/ps2fs/fs_error.h"
#include "core/ps2fs/tps2mfmsys.h"

namespace tq::ps2fs {

// With both marks, copies backup block 1 into the block they name; then erases backup block 2.
FsStatus FinishPendingRewrite(link::TCardAccess& access, const PendingRewrite& pending);

// Makes each folder count the whole entries past its length and ends its chain at the last cluster
// that length needs, in one commit; the clusters past the end are then lost clusters for the next
// round. The component mounts the card itself, so call it after FinishPendingRewrite.
FsStatus ApplyFolderFixes(TPS2MFMSYS& component, const std::vector<FolderFix>& fixes);

// Marks the clusters free in the FAT of the mounted card and commits. The component mounts the card
// itself, so call it after FinishPendingRewrite.
FsStatus FreeLostClusters(TPS2MFMSYS& component, const std::vector<std::uint32_t>& clusters);

}  // namespace tq::ps2fs
