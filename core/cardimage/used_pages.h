#pragma once
// Which pages of a PS2 card (or of its image) the card's file system uses: the superblock page, the
// indirect FAT page and the FAT clusters, read by the mount's own rules, and the pages holding the
// entries of every directory and the bytes of every file reachable from the root, through the FAT.
// Everything else (free clusters, the backup blocks, the tail of a file's last cluster) holds
// nothing a reader of the card can reach, so an image may carry anything in those pages' spare bytes.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tq::cardimage {

// The 512 data bytes of a page the walk needs to read, as they are to be trusted: a caller that
// checks pages against their ECC corrects them before handing them out. Only asked for pages below
// the count the walk was given; the bytes must stay valid until the walk ends.
using PageDataReader = std::function<std::span<const std::uint8_t>(std::int64_t page)>;

struct UsedPages {
  // Page 0 holds a PS2 superblock. Without one nothing tells which pages matter.
  bool file_system = false;
  // Every page the file system uses, each once, in the order the walk met them. When the tables or a
  // chain are damaged, what lies beyond the damage is not reached and not listed.
  std::vector<std::int64_t> pages;
};

// Walks the file system of a card of `card_pages` pages (those the adapter reaches), reading only
// the pages whose contents lead further (superblock, indirect FAT, FAT, directories). Files' pages
// are listed but not read. Bounded on any input: chains that loop or leave the card are not followed.
UsedPages FindUsedPages(std::int64_t card_pages, const PageDataReader& read);

}  // namespace tq::cardimage
