/*
 * Checks the page records of an image with spare bytes against their ECC and corrects them in
 * place, but only for the pages the card's file system uses. CheckUsedPages hands FindUsedPages a
 * reader that checks each page before handing out its data, so the tables and directories are
 * parsed from corrected bytes. Afterwards it checks every listed page, or every page when no
 * superblock is found. A per-page flag makes sure a record read during the walk and listed again
 * is checked and reported only once.
 */
#include "core/cardimage/used_page_check.h"

#include <algorithm>

#include "core/cardimage/used_pages.h"
#include "core/link/page_record.h"

namespace tq::cardimage {
namespace {

constexpr std::size_t kPagesNamed = 8;  // in a list before "and N more"

}  // namespace

link::EccVerdict CorrectRecord(std::span<std::uint8_t> record) {
  if (record[link::kPageRecordBytes - 1] == 0xFF) return link::EccVerdict::Matches;
  // Only the data part of the mutable record is handed over for correction; the spare bytes after
  // it are only read.
  const auto spare = std::span<const std::uint8_t>(record).subspan(link::kPageDataBytes);
  return link::CorrectPs2Page(record.first<link::kPageDataBytes>(), spare.first<link::kPageSpareBytes>());
}

UsedPageCheck CheckUsedPages(std::span<std::uint8_t> image, ImageLayout layout, std::int64_t card_pages) {
  UsedPageCheck check;
  if (layout != ImageLayout::WithSpare) return check;
  const auto image_pages = static_cast<std::int64_t>(image.size() / link::kPageRecordBytes);
  // Pages beyond either the card or the image are left out: a 1000-record image for a 1024-page
  // card checks pages 0 to 999.
  const std::int64_t pages = std::min(card_pages, image_pages);
  const auto record_of = [&](std::int64_t page) {
    return image.subspan(static_cast<std::size_t>(page) * link::kPageRecordBytes, link::kPageRecordBytes);
  };
  // A negative card_pages gives an empty vector rather than a huge size.
  std::vector<bool> checked(static_cast<std::size_t>(std::max<std::int64_t>(pages, 0)), false);
  const auto check_page = [&](std::int64_t page) {
    // Pages the walk already read are skipped here, so they are not pushed into corrected or
    // damaged a second time.
    if (checked[static_cast<std::size_t>(page)]) return;
    checked[static_cast<std::size_t>(page)] = true;
    switch (CorrectRecord(record_of(page))) {
      case link::EccVerdict::Matches:
        break;
      case link::EccVerdict::Corrected:
        check.corrected.push_back(page);
        break;
      case link::EccVerdict::Uncorrectable:
        check.damaged.push_back(page);
        break;
    }
  };

  // The walk reads the tables and directories through the check, so it follows them as corrected.
  const UsedPages used = FindUsedPages(pages, [&](std::int64_t page) {
    check_page(page);
    // By now the record has been checked, so the walk parses the corrected data whenever its ECC
    // allowed a correction.
    return std::span<const std::uint8_t>(record_of(page).first(link::kPageDataBytes));
  });
  check.file_system = used.file_system;
  if (used.file_system) {
    for (std::int64_t page : used.pages) check_page(page);
  } else {
    // Without a superblock no page can be ruled out, so all of them are checked.
    for (std::int64_t page = 0; page < pages; ++page) check_page(page);
  }
  // The walk lists pages in the order it meets them, not in ascending order.
  std::sort(check.corrected.begin(), check.corrected.end());
  std::sort(check.damaged.begin(), check.damaged.end());
  return check;
}

std::string DescribePageList(const std::vector<std::int64_t>& pages) {
  if (pages.empty()) return "no page";
  if (pages.size() == 1) return "page " + std::to_string(pages.front());
  std::string text = "pages ";
  // With three pages, 7, 90 and 91, all but the last are named in the loop and the result is
  // "pages 7, 90 and 91". With ten pages, eight are named and the text ends ", ... and 2 more".
  const std::size_t named = pages.size() <= kPagesNamed ? pages.size() - 1 : kPagesNamed;
  for (std::size_t i = 0; i < named; ++i) text += (i > 0 ? ", " : "") + std::to_string(pages[i]);
  if (named == pages.size() - 1) return text + " and " + std::to_string(pages.back());
  return text + ", ... and " + std::to_string(pages.size() - named) + " more";
}

}  // namespace tq::cardimage
