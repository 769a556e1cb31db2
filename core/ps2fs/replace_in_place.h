#pragma once
// Replacing a saver or a file on the card without a moment where neither the old one nor the new one
// is there: the new one is written to free clusters first, then one block rewrite switches the old
// entry's slot to it; only after that are the old clusters, which no entry reaches any more, freed
// in the FAT. A cut before the switch leaves the old entry (and new clusters nothing reaches), a cut
// after it the new one (and old clusters nothing reaches); `tq check --repair` frees either kind.
// The old directory clusters are not rewritten: nothing reads them any more.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/ps2fs/card_volume.h"
#include "core/ps2fs/fs_error.h"

namespace tq::ps2fs {

// Frees, in the FAT held in memory, the chain of the directory starting at `first_cluster`, the
// chains of the live files in it and, whole, its live subdirectories. The directory is read as the
// cache sees it. The caller writes the FAT back and commits.
FsStatus ReleaseUnreachableDirectory(TCardVolume& volume, std::uint32_t first_cluster);

struct ReplaceReport {
  // Empty when the old clusters were freed; else why they could not be (the new entry is on the
  // card all the same).
  std::string old_space_problem;
};

// Replaces the live file `old` by the file (header and padded data) in `stream`, which must carry
// the same name, in the directory `context` names. Needs room for both files at once: CardFull,
// with the card unchanged, otherwise.
FsResult<ReplaceReport> ReplaceFile(TCardVolume& volume, std::istream& stream, const TfileIP& old,
                                    TfileIP& context);
// Its two commits: the new file written and switched into the old one's slot; then the old chain freed.
FsStatus WriteReplacementFile(TCardVolume& volume, std::istream& stream, const TfileIP& old, TfileIP& context);
FsStatus ReleaseReplacedFile(TCardVolume& volume, const TfileIP& old);

}  // namespace tq::ps2fs
