/*
 * Tells a card file's kind from its size and first bytes. RecogniseCardFile tries each PS1 image
 * size first. It accepts a file whose bytes the image reader recognises as that format, or, for a
 * raw image, one whose card is blank. Anything else goes to RecognisePs2. There a superblock fixes
 * the page count and block size, and the file size then picks records or raw pages; without a
 * superblock, a blank first page lets the size alone pick an unformatted card. An UnknownKind
 * failure with an empty message tells RecogniseCardFile to write its general message instead.
 */
#include "core/cardfile/card_file_kind.h"

#include <algorithm>
#include <string_view>

#include "core/formats/card_images.h"
#include "core/formats/save_model.h"
#include "core/ps2fs/ps2_format_layout.h"

namespace tq::cardfile {
namespace {

constexpr std::size_t kRecordBytes = 528;
constexpr std::size_t kRawPageBytes = 512;
constexpr std::int32_t kPagesPerBlock = 16;
// The adapter's page numbers and our file system's indirect FAT, read from one page, both end at
// 65536 pages: 32 MB of data.
constexpr std::int64_t kLargestServedPages = 65536;

struct HeaderedPs1 {
  CardFileLayout layout;
  formats::CardImageFormat format;
  std::uint64_t size;
};
// The sizes are 131072 bytes raw, 134976 for a .gme, 131200 for a .vmp and 131136 for a .mem; the
// .gme is the largest, and kRecognitionBytes equals it.
constexpr HeaderedPs1 kPs1Images[] = {
    {CardFileLayout::Ps1Raw, formats::CardImageFormat::Raw, formats::kPs1CardBytes},
    {CardFileLayout::Ps1Gme, formats::CardImageFormat::Gme, formats::kPs1CardBytes + 3904},
    {CardFileLayout::Ps1Vmp, formats::CardImageFormat::Vmp, formats::kPs1CardBytes + 128},
    {CardFileLayout::Ps1Mem, formats::CardImageFormat::Mem, formats::kPs1CardBytes + 64},
};

// Whole megabytes, rounded down: 16384 pages of 512 bytes are 8388608 bytes, shown as "8 MB".
std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Erased flash, or a file a tool only allocated.
bool IsBlank(Bytes bytes) {
  // An empty span counts as blank.
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; }) ||
         std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0x00; });
}

CardFileResult<CardFileKind> Ps2Kind(const std::string& name, CardFileLayout layout, std::int64_t pages,
                                     std::int32_t pages_per_block, bool formatted) {
  // 65536 pages of 512 bytes make the 32 MB card; a 64 MB card has 131072 pages and is refused as
  // Unsupported.
  if (pages > kLargestServedPages) {
    return Fail(CardFileError::Unsupported,
                "'" + name + "' is a PS2 card of " + Megabytes(static_cast<std::uint64_t>(pages) * kRawPageBytes) +
                    "; cards of more than 32 MB cannot be opened yet (their FAT spans more than one index page)");
  }
  CardFileKind kind;
  kind.layout = layout;
  kind.geometry = link::CardGeometry{pages_per_block, static_cast<std::int32_t>(pages)};
  kind.formatted = formatted;
  return kind;
}

// The PS2 layout whose pages of `page_bytes` make up `size` bytes as whole cards of 8 to 64 MB.
std::int64_t PagesOfCardSize(std::uint64_t size, std::size_t page_bytes) {
  for (int i = 0; i < kPs2CardSizes; ++i) {
    // The four sizes give 16384, 32768, 65536 and 131072 pages. For example, an 8 MB card in
    // records is 16384 × 528 = 8650752 bytes. A size that matches none of them returns 0.
    const std::uint64_t pages = (kSmallestPs2CardBytes << i) / kRawPageBytes;
    if (size == pages * page_bytes) return static_cast<std::int64_t>(pages);
  }
  return 0;
}

CardFileResult<CardFileKind> RecognisePs2(const std::string& name, std::uint64_t size, Bytes head) {
  const Bytes first_page = head.first(std::min(head.size(), kRawPageBytes));
  // Only the first 27 characters of the magic are compared, and only when the first page is long
  // enough to hold the whole superblock struct.
  const std::string_view magic = ps2fs::kSuperblockMagic.substr(0, 27);
  const bool has_superblock =
      first_page.size() >= sizeof(ps2fs::Ps2Superblock) &&
      std::equal(magic.begin(), magic.end(), reinterpret_cast<const char*>(first_page.data()));
  if (has_superblock) {
    ps2fs::Ps2Superblock superblock{};
    std::copy_n(first_page.begin(), sizeof superblock, reinterpret_cast<std::uint8_t*>(&superblock));
    const std::uint32_t page_len = superblock.page_len;
    const std::uint32_t pages_per_cluster = superblock.pages_per_cluster;
    const std::uint32_t pages_per_block = superblock.pages_per_block;
    // For example, 8192 clusters of 2 pages make 16384 pages.
    const std::uint64_t pages = std::uint64_t{superblock.clusters_per_card} * pages_per_cluster;
    if (page_len != kRawPageBytes || pages_per_cluster != ps2fs::kPs2PagesPerCluster ||
        (pages_per_block != 16 && pages_per_block != 32) || pages == 0) {
      return Fail(CardFileError::Unsupported,
                  "'" + name + "' has a PS2 superblock describing pages of " + std::to_string(page_len) + " bytes, " +
                      std::to_string(pages_per_cluster) + " pages a cluster and " + std::to_string(pages_per_block) +
                      " pages a block; a PS2 card has 512, 2 and 16 or 32");
    }
    for (const auto layout : {CardFileLayout::Ps2Records, CardFileLayout::Ps2RawPages}) {
      // For a given page count, the records size and the raw size differ, so at most one layout
      // can fit.
      if (size == pages * PageBytesIn(layout)) {
        return Ps2Kind(name, layout, static_cast<std::int64_t>(pages), static_cast<std::int32_t>(pages_per_block), true);
      }
    }
    return Fail(CardFileError::UnknownKind,
                "'" + name + "' holds " + std::to_string(size) + " bytes, but its superblock describes a card of " +
                    std::to_string(pages) + " pages (" + std::to_string(pages * kRecordBytes) +
                    " bytes with ECC, " + std::to_string(pages * kRawPageBytes) +
                    " without): the file is cut short or padded, and is left alone");
  }
  if (IsBlank(first_page)) {
    // With no superblock, records are tried before raw pages, and the block size is taken as 16
    // pages.
    if (const auto pages = PagesOfCardSize(size, kRecordBytes); pages > 0) {
      return Ps2Kind(name, CardFileLayout::Ps2Records, pages, kPagesPerBlock, false);
    }
    if (const auto pages = PagesOfCardSize(size, kRawPageBytes); pages > 0) {
      return Ps2Kind(name, CardFileLayout::Ps2RawPages, pages, kPagesPerBlock, false);
    }
  }
  // The empty message is the signal for RecogniseCardFile to write its general text.
  return Fail(CardFileError::UnknownKind, "");
}

}  // namespace

bool IsPs2Layout(CardFileLayout layout) {
  return layout == CardFileLayout::Ps2Records || layout == CardFileLayout::Ps2RawPages;
}

std::size_t PageBytesIn(CardFileLayout layout) {
  return layout == CardFileLayout::Ps2Records ? kRecordBytes : kRawPageBytes;
}

CardFileResult<CardFileKind> RecogniseCardFile(const std::string& name, std::uint64_t size, Bytes head) {
  for (const HeaderedPs1& image : kPs1Images) {
    // The head must cover the whole file, which holds whenever the size is no more than
    // kRecognitionBytes.
    if (size != image.size || head.size() < size) continue;
    const Bytes card = head.subspan(size - formats::kPs1CardBytes, formats::kPs1CardBytes);
    CardFileKind kind;
    kind.layout = image.layout;
    // For PS1, the geometry is left at its default.
    if (formats::RecogniseCardImage(head.first(size)) == image.format) return kind;
    // Only a raw image is taken as unformatted when blank; a headed file whose card bytes are
    // blank is not matched here.
    if (image.layout == CardFileLayout::Ps1Raw && IsBlank(card)) {
      kind.formatted = false;
      return kind;
    }
  }
  auto ps2 = RecognisePs2(name, size, head);
  // A success, a failure with another code, or an UnknownKind that carries its own message (a
  // superblock disagreeing with the size) is passed on as it is; only the empty one falls through
  // to the general message.
  if (ps2 || ps2.code() != CardFileError::UnknownKind || !ps2.message().empty()) return ps2;
  return Fail(CardFileError::UnknownKind,
              "'" + name + "' is no card file this program knows: " + std::to_string(size) +
                  " bytes, with no PS2 superblock at its start. A PS1 card has 131072 bytes (134976, 131200 or "
                  "131136 with a .gme, .vmp or .mem header), a PS2 card 8, 16, 32 or 64 MB in pages of 512 bytes, "
                  "or of 528 bytes with their ECC");
}

std::string DescribeKind(const CardFileKind& kind) {
  std::string text;
  switch (kind.layout) {
    case CardFileLayout::Ps2Records:
      // For example, 16384 pages give "8 MB PS2 card in 528-byte pages with ECC".
      text = Megabytes(static_cast<std::uint64_t>(kind.geometry.pages) * kRawPageBytes) +
             " PS2 card in 528-byte pages with ECC";
      break;
    case CardFileLayout::Ps2RawPages:
      text = Megabytes(static_cast<std::uint64_t>(kind.geometry.pages) * kRawPageBytes) +
             " PS2 card in raw 512-byte pages";
      break;
    case CardFileLayout::Ps1Raw: text = "PS1 card, raw"; break;
    case CardFileLayout::Ps1Gme: text = "PS1 card in a .gme image"; break;
    case CardFileLayout::Ps1Vmp: text = "PS1 card in a .vmp image"; break;
    case CardFileLayout::Ps1Mem: text = "PS1 card in a .mem image"; break;
  }
  if (!kind.formatted) text += ", not formatted";
  return text;
}

}  // namespace tq::cardfile
