/*
 * Works out, from a card image or from the file-manager component, what a card holds, so a test
 * can compare a card after a cut with the card before it. Ps2BlockRoles reads the image file
 * directly and follows the superblock to the indirect FAT, the FAT clusters, the root directory
 * chain and the in-use clusters, with every page taken as a 528-byte record. The two save readers
 * read through the component instead. Each collects every save, exports it to bytes and keys it by
 * name.
 */
#include "tests/faults/card_contents.h"

#include <algorithm>
#include <sstream>

#include "core/common/bytes.h"
#include "core/ps2fs/card_layout.h"
#include "core/saves/ps1_card_files.h"
#include "tests/support/file_bytes.h"

namespace tq::faults {
namespace {

constexpr std::size_t kRecordBytes = 528;

}  // namespace

// Returns one entry per whole block. Trailing pages that do not fill a block are not counted, and
// a short or empty image returns all "unused".
std::vector<std::string> Ps2BlockRoles(const std::string& image, int pages_per_block) {
  const Bytes bytes = testing::ReadFileBytes(image);
  const std::size_t pages = bytes.size() / kRecordBytes;
  const std::size_t block_count = pages / static_cast<std::size_t>(pages_per_block);
  std::vector<std::string> roles(block_count, "unused");
  if (pages == 0) return roles;
  auto page_data = [&](std::size_t page) { return bytes.data() + page * kRecordBytes; };
  auto mark = [&](std::size_t page, const char* role) {
    if (page < pages) roles[page / static_cast<std::size_t>(pages_per_block)] = role;
  };
  const std::uint8_t* super = page_data(0);
  if (!std::equal(ps2fs::layout::kMagic.begin(), ps2fs::layout::kMagic.end(), super)) return roles;

  // The same fields the mount reads: the FAT cluster count, the indirect FAT's cluster, its list.
  const std::size_t ifc_page = static_cast<std::size_t>(super[0x50]) * 2;
  const std::size_t fat_clusters = super[0x31];
  // Bounds the FAT to 1..128 clusters so the indirect FAT list read below stays within its first
  // page.
  if (ifc_page >= pages || fat_clusters == 0 || fat_clusters > 128) return roles;
  std::vector<std::size_t> fat_pages;
  for (std::size_t i = 0; i < fat_clusters; ++i) {
    const std::uint32_t cluster = LoadLe32(page_data(ifc_page) + 4 * i);
    fat_pages.push_back(static_cast<std::size_t>(cluster) * 2);
  }
  // Allocatable clusters start right after the last FAT cluster. For example, a last FAT page of
  // 80 gives offset 41, so relative cluster 0 lies at page 82.
  const std::size_t alloc_offset = fat_pages.back() / 2 + 1;
  // Each FAT cluster holds 256 four-byte entries, 128 per page.
  const std::size_t entries = fat_clusters * 256;
  auto fat = [&](std::size_t relative) -> std::uint32_t {
    // For example, relative entry 300 lies in FAT cluster 1, page 0 of it, at byte 4 * 44. Entry
    // 200 lies in FAT cluster 0, page 1, at byte 4 * 72. A page past the image reads as 0, which
    // counts as not in use.
    const std::size_t page = fat_pages[relative / 256] + (relative % 256) / 128;
    if (page >= pages) return 0;
    return LoadLe32(page_data(page) + 4 * (relative % 128));
  };
  auto page_of = [&](std::size_t relative) { return (relative + alloc_offset) * 2; };

  // A block is named after the tables it holds; only a block without any is named after its clusters.
  std::vector<std::vector<std::string>> tables(block_count);
  auto add = [&](std::size_t page, const char* table) {
    if (page >= pages) return;
    auto& names = tables[page / static_cast<std::size_t>(pages_per_block)];
    if (std::find(names.begin(), names.end(), table) == names.end()) names.push_back(table);
  };
  add(0, "superblock");
  add(ifc_page, "indirect FAT");
  for (std::size_t page : fat_pages) add(page, "FAT");
  std::size_t root = 0;
  // The 64-step cap stops the walk on a chain that loops.
  for (int steps = 0; steps < 64 && root < entries; ++steps) {
    add(page_of(root), "root directory");
    const std::uint32_t next = fat(root);
    if (next == ps2fs::layout::kEndOfChain || !(next & ps2fs::layout::kInUseBit)) break;
    root = next & 0xFFFF;
  }
  for (std::size_t c = 0; c < entries; ++c) {
    // This writes roles directly, so the table names set below override it for any block that also
    // holds a table.
    if (fat(c) & ps2fs::layout::kInUseBit) mark(page_of(c), "save clusters");
  }
  for (std::size_t b = 0; b < block_count; ++b) {
    if (tables[b].empty()) continue;
    roles[b] = tables[b].front();
    for (std::size_t i = 1; i < tables[b].size(); ++i) roles[b] += "+" + tables[b][i];
  }
  return roles;
}

std::vector<std::string> Ps1BlockRoles() {
  std::vector<std::string> roles = {"directory"};
  for (int slot = 0; slot < 15; ++slot) roles.push_back("slot data");
  return roles;
}

CardSaves ReadPs2Saves(ps2fs::TPS2MFMSYS& fm) {
  std::vector<ps2fs::TfileIP> savers;
  auto listed = fm.OnAddrootNode;
  // Swaps in a collector for root entries during the scan. The caller's callback is put back
  // before the result is checked, so it is restored even when the scan fails.
  fm.OnAddrootNode = [&](ps2fs::TfileIP& fileip) {
    if (fileip.IsSaverDirectory() && !fileip.absent) savers.push_back(fileip);
  };
  const auto scanned = fm.ScanPS2Card();
  fm.OnAddrootNode = listed;
  if (!scanned.ok()) return std::nullopt;
  SaveExports saves;
  for (const ps2fs::TfileIP& saver : savers) {
    std::ostringstream out;
    const auto exported = fm.ExportSaver(out, saver);
    std::string name = saver.name;
    while (saves.contains(name)) name += "'";
    // A save whose export fails keeps its name with nullopt, so the failure shows in the
    // comparison without losing the other saves.
    saves[name] = exported.ok() ? std::optional<Bytes>(testing::StreamBytes(out)) : std::nullopt;
  }
  return saves;
}

CardSaves ReadPs1Saves(ps1::TPs1Card& card, const std::string& scratch) {
  if (!card.ScanPS1Card().ok()) return std::nullopt;
  SaveExports saves;
  for (int slot : card.PS1SaverSlots()) {
    const auto exported = tq::saves::ExportPs1SaverToFile(card, scratch, slot);
    std::string name = card.slot(slot).FileName;
    while (saves.contains(name)) name += "'";
    // The scratch file is reused for every slot, so each export is read back before the next one
    // overwrites it.
    saves[name] = exported.ok() ? std::optional<Bytes>(testing::ReadFileBytes(scratch)) : std::nullopt;
  }
  return saves;
}

}  // namespace tq::faults
