/*
 * Erases and reformats cards page by page through the adapter. EraseCard and FormatToPC both open
 * the card with OpenForRawWork, share EraseAllBlocks for the erase, and call IdentifyAgain to
 * return the adapter to idle on success and on each failure after the card was opened. FormatToPC
 * checks and reads the template file before opening the card, so a bad template leaves the card
 * untouched. Progress goes to events_.Onbarprocess, and a stop request is honoured only inside
 * EraseAllBlocks.
 */
#include "core/ps1/raw_card.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/ps1/card_service_texts.h"
#include "core/ps1/pc_files.h"
#include "core/ps1/progress.h"

namespace tq::ps1 {
namespace {

// Pages of 512 data bytes to whole megabytes, rounded down: 65536 pages give "32 MB".
std::string Megabytes(std::int64_t pages) { return std::to_string(pages * 512 / (1024 * 1024)) + " MB"; }

}  // namespace

TRawCardService::TRawCardService(link::TCardAccess& access, TCardServiceEvents events)
    : access_(access), events_(std::move(events)) {}

CardServiceStatus TRawCardService::OpenForRawWork() {
  // Tested before OpenCard so that no command reaches a busy adapter; OnLinkSysbusy lets the front
  // end show it.
  if (!access_.LinkReady()) {
    Fire(events_.OnLinkSysbusy);
    return Fail(CardServiceError::LinkBusy, "The card adapter is busy; nothing was sent.");
  }
  if (auto opened = access_.OpenCard(); !opened) {
    return Fail(CardServiceError::NoCard, std::string(text::kCannotConnect) + " (" + opened.message() + ")");
  }
  return {};
}

void TRawCardService::IdentifyAgain() {
  // Returns the adapter to its idle state; what it answers does not matter here.
  (void)access_.IdentifyAdapter();
}

CardServiceStatus TRawCardService::EraseAllBlocks() {
  if (!access_.Opened() || !access_.Initialised()) {
    return Fail(CardServiceError::NoCard, "No PS2 card or SmartMedia card is open to erase.");
  }
  const std::int64_t pages_per_block = access_.PagesPerBlock();
  const std::int64_t pages = access_.PageCount();
  if (pages_per_block <= 0 || pages <= 0) {
    return Fail(CardServiceError::NoCard, "The card reported no blocks to erase.");
  }
  // blocks counts the whole card, reachable_blocks only what the adapter can address; the loop
  // erases the latter, and the difference decides the OutOfReach result.
  const std::int64_t blocks = pages / pages_per_block;
  const std::int64_t reachable_blocks = access_.Geometry().ReachablePages() / pages_per_block;
  link::PageDevice& device = access_.Pages();

  ProgressReport report(events_.Onbarprocess);
  report.Begin(static_cast<int>(reachable_blocks));
  std::int64_t page = 0;
  // page follows the first page of the current block only for the failure message; the erase
  // command takes the block number.
  for (std::int64_t block = 0; block < reachable_blocks; ++block, page += pages_per_block) {
    // Tested before each block, so a stop leaves blocks 0 to block - 1 erased and the rest as they
    // were.
    if (report.cancelled()) {
      return Fail(CardServiceError::Cancelled, "The erase was stopped after " + std::to_string(block) + " of " +
                                                   std::to_string(reachable_blocks) + " blocks.");
    }
    auto erased = device.EraseBlock(link::BlockNo{static_cast<std::uint32_t>(block)});
    if (!erased) return LinkFailure(erased, "erasing the block at page " + std::to_string(page));
    report.Advance();
  }
  // Reported only after every reachable block was erased, so the caller gets a failure even though
  // the erase went as far as the adapter allows.
  if (reachable_blocks < blocks) {
    return Fail(CardServiceError::OutOfReach,
                "Only the first " + Megabytes(kAddressablePages) + " of this " + Megabytes(pages) +
                    " card were erased: its pages from " + std::to_string(kAddressablePages) +
                    " on lie beyond the adapter's page numbers and were left as they were.");
  }
  return {};
}

CardServiceStatus TRawCardService::EraseCard() {
  if (auto opened = OpenForRawWork(); !opened) return opened;
  auto result = EraseAllBlocks();
  IdentifyAgain();
  return result;
}

CardServiceStatus TRawCardService::FormatToPC(const std::string& template_name) {
  if (!access_.SmartMediaSelected()) return Fail(CardServiceError::NotSmartMedia, std::string(text::kOnlyForSmartMedia));
  const std::string template_path = access_.WorkFolder() + template_name;
  std::error_code error;
  if (template_name.empty() || !std::filesystem::is_regular_file(template_path, error)) {
    return Fail(CardServiceError::MissingTemplate, text::MissingFile(template_path));
  }
  auto size = PcFileSize(template_path);
  if (!size) return size.failure();
  if (*size < kTemplateMinBytes) {
    return Fail(CardServiceError::TemplateTooShort,
                "The template \"" + template_path + "\" holds " + std::to_string(*size) + " bytes; the format needs " +
                    std::to_string(kTemplatePages) + " page records of 528 bytes (" +
                    std::to_string(kTemplateMinBytes) + " bytes). The card was not changed.");
  }
  // Read before the card is opened, so a read failure also leaves the card unchanged.
  auto records = ReadPcFile(template_path, kTemplateMinBytes);
  if (!records) return records.failure();

  if (auto opened = OpenForRawWork(); !opened) return opened;
  // Refused before any erase: EraseAllBlocks would clear only the reachable part and then report
  // OutOfReach, leaving the card neither formatted nor as it was.
  if (access_.PageCount() > kAddressablePages) {
    IdentifyAgain();
    return Fail(CardServiceError::OutOfReach,
                "This " + Megabytes(access_.PageCount()) + " SmartMedia card is larger than the adapter can address (" +
                    Megabytes(kAddressablePages) + "); it cannot be formatted whole. The card was not changed.");
  }
  // The whole card is erased first; the loop below erases each template block again just before
  // programming it.
  if (auto erased = EraseAllBlocks(); !erased) {
    IdentifyAgain();
    return erased;
  }

  const int pages_per_block = access_.PagesPerBlock();
  // With 32 pages per block this gives 36 blocks, and the loops program pages 0 to 1151 in order.
  const int blocks = kTemplatePages / pages_per_block;
  ProgressReport report(events_.Onbarprocess);
  report.Begin(blocks * pages_per_block);
  link::PageDevice& device = access_.Pages();
  link::PageRecord record{};
  int page = 0;
  for (int block = 0; block < blocks; ++block) {
    if (auto erased = device.EraseBlock(link::BlockNo{static_cast<std::uint32_t>(block)}); !erased) {
      IdentifyAgain();
      return LinkFailure(erased, "erasing the block at page " + std::to_string(page));
    }
    for (int i = 0; i < pages_per_block; ++i, ++page) {
      // Template record n sits at n times the record size, so page numbers and record numbers
      // match one to one.
      const auto from = records->begin() + static_cast<std::ptrdiff_t>(page) * link::kPageRecordBytes;
      std::copy_n(from, link::kPageRecordBytes, record.begin());
      if (auto written = device.ProgramPage(link::PageNo{static_cast<std::uint32_t>(page)}, record); !written) {
        IdentifyAgain();
        return LinkFailure(written, "programming page " + std::to_string(page));
      }
      report.Advance();
    }
  }
  IdentifyAgain();
  return {};
}

}  // namespace tq::ps1
