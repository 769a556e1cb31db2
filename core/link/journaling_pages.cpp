/*
 * Each call is passed on to the wrapped device, and only what succeeded is reported to the
 * journal; a program or erase first has the journal keep its block, and it is not done if keeping
 * fails.
 */
#include "core/link/journaling_pages.h"

#include <algorithm>

namespace tq::link {

LinkStatus JournalingPages::ReadPage(PageNo page, PageRecord& out) {
  auto read = inner_.ReadPage(page, out);
  // Only the 512 data bytes are journaled; the spare bytes are not card data.
  if (read) journal_.Read(Card(), page.value, std::span<const std::uint8_t>(out.data(), kPageDataBytes));
  return read;
}

LinkStatus JournalingPages::ProgramPage(PageNo page, const PageRecord& record) {
  if (auto kept = KeepBlockOf(page); !kept) return kept;
  auto programmed = inner_.ProgramPage(page, record);
  if (programmed) journal_.Programmed(Card(), page.value, std::span<const std::uint8_t>(record.data(), kPageDataBytes));
  return programmed;
}

LinkStatus JournalingPages::EraseBlock(BlockNo block) {
  if (auto kept = KeepBlockOf(geometry_.FirstPageOf(block)); !kept) return kept;
  auto erased = inner_.EraseBlock(block);
  if (erased) journal_.Erased(Card(), block.value);
  return erased;
}

LinkStatus JournalingPages::KeepBlockOf(PageNo page) {
  LinkStatus status = LinkStatus::Ok();
  // Reads go straight to the wrapped device, so pages fetched for keeping are not reported as
  // reads; a failure stays in status and is returned.
  const auto read_page = [&](std::uint32_t number, std::span<std::uint8_t> out) {
    PageRecord record;
    status = inner_.ReadPage(PageNo{number}, record);
    if (!status) return false;
    std::copy_n(record.begin(), out.size(), out.begin());
    return true;
  };
  journal_.BeforeWrite(Card(), page.value, read_page);
  return status;
}

}  // namespace tq::link
