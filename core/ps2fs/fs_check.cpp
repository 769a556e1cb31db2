#include "core/ps2fs/fs_check.h"

#include <algorithm>
#include <cstring>

#include "core/ps2fs/card_layout.h"
#include "core/ps2fs/fs_check_walk.h"

namespace tq::ps2fs {
using namespace layout;

bool FsCheckReport::Repairable() const {
  return std::all_of(findings.begin(), findings.end(), [](const FsFinding& finding) {
    return finding.kind == FsDamage::LostChain || finding.kind == FsDamage::InterruptedWrite ||
           finding.kind == FsDamage::LongChain || finding.kind == FsDamage::EntryPastLength;
  });
}

std::size_t FsCheckReport::Count(FsDamage kind) const {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [kind](const FsFinding& f) { return f.kind == kind; }));
}

namespace {

constexpr std::uint32_t kErasedWord = 0xFFFFFFFFu;

FsStatus ReadFailed(int page, const link::LinkStatus& status) {
  return Fail(FsError::LinkFailed, "Reading page " + std::to_string(page) + " of the card failed (" +
                                       status.message() + "); check the adapter and the card, then check again.");
}

bool HasMagic(const link::PageRecord& page) { return std::memcmp(page.data(), kMagic.data(), kMagic.size()) == 0; }

// Where the backup blocks lie: as the superblock says when it can be read, else the last two blocks,
// where every format puts them (a rewrite of block 0 cut short leaves no superblock to ask).
void LocateBackupBlocks(const link::PageRecord& superblock, const link::CardGeometry& geometry,
                        std::uint32_t& block1, std::uint32_t& block2) {
  const auto blocks = static_cast<std::uint32_t>(geometry.ReachablePages() / geometry.pages_per_block);
  block1 = blocks - 1;
  block2 = blocks - 2;
  if (!HasMagic(superblock)) return;
  Ps2Superblock fields;
  std::memcpy(&fields, superblock.data(), sizeof fields);
  if (fields.backup_block1 < blocks && fields.backup_block2 < blocks) {
    block1 = fields.backup_block1;
    block2 = fields.backup_block2;
  }
}

}  // namespace

FsResult<FsCheckReport> CheckPs2FileSystem(link::PageDevice& pages) {
  FsCheckReport report;
  const link::CardGeometry& geometry = pages.geometry();
  CheckReader reader(pages);

  link::PageRecord page{};
  if (auto read = reader.Read(0, page); !read) return read.failure();
  std::uint32_t backup1 = 0;
  std::uint32_t backup2 = 0;
  LocateBackupBlocks(page, geometry, backup1, backup2);

  // The marks of an interrupted rewrite come first: until it is completed, the block it names holds
  // neither its old nor its new content, and the rest of the check reads the new one from backup
  // block 1, as the console will see the card once it has completed the rewrite.
  const int mark_page = static_cast<int>(backup2) * geometry.pages_per_block;
  std::uint32_t marks[2] = {kErasedWord, kErasedWord};
  for (int i = 0; i < 2; ++i) {
    if (auto read = reader.Read(mark_page + i, page); !read) return read.failure();
    marks[i] = LoadLe32(page.data());
  }
  const bool first_mark = marks[0] != kErasedWord;
  const bool second_mark = marks[1] != kErasedWord;
  if (first_mark || second_mark) {
    PendingRewrite pending;
    pending.backup_block1 = backup1;
    pending.backup_block2 = backup2;
    pending.target_block = (first_mark ? marks[0] : marks[1]) & kLinkMask;
    pending.complete = first_mark && second_mark;
    const auto blocks = static_cast<std::uint32_t>(geometry.ReachablePages() / geometry.pages_per_block);
    if (pending.complete && pending.target_block >= blocks) {
      // A mark naming no block of the card cannot be completed: discarding it is all that is left.
      pending.complete = false;
    }
    if (pending.complete) {
      report.findings.push_back({FsDamage::InterruptedWrite,
                                 "A rewrite of erase block " + std::to_string(pending.target_block) +
                                     " was cut short after its new content reached backup block " +
                                     std::to_string(backup1) + "; a repair (or the console) completes it."});
      reader.Redirect(static_cast<int>(pending.target_block), static_cast<int>(backup1));
    } else {
      report.findings.push_back({FsDamage::InterruptedWrite,
                                 "A rewrite was cut short before it began (backup block " + std::to_string(backup2) +
                                     " is marked, erase block " + std::to_string(pending.target_block) +
                                     " was not touched); a repair (or the console) discards the mark."});
    }
    report.pending = pending;
  }

  auto tables = LoadCardTables(reader, geometry);
  if (!tables) return tables.failure();
  if (!tables->problem.empty()) {
    report.findings.push_back({FsDamage::Unreadable, tables->problem});
    return report;
  }
  if (auto walked = WalkFileSystem(reader, *tables, report); !walked) return walked.failure();
  return report;
}

FsStatus CheckReader::Read(int page, link::PageRecord& out) {
  int source = page;
  if (redirect_from_ >= 0 && page / pages_.geometry().pages_per_block == redirect_from_) {
    source = redirect_to_ * pages_.geometry().pages_per_block + page % pages_.geometry().pages_per_block;
  }
  auto read = pages_.ReadPage(link::PageNo{static_cast<std::uint32_t>(source)}, out);
  if (!read) return ReadFailed(source, read);
  return {};
}

}  // namespace tq::ps2fs
