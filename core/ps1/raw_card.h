#pragma once
// Raw services below the PS2 file system, block by block: erasing the whole PS2 card or SmartMedia
// card in use, and giving a SmartMedia card back to PC use by programming its first pages from a
// template of a physically formatted card.

#include <cstdint>
#include <string>

#include "core/link/card_access.h"
#include "core/ps1/card_service_error.h"
#include "core/ps1/card_service_events.h"

namespace tq::ps1 {

using link::kAddressablePages;
// The PC format programs this many page records from the template.
inline constexpr int kTemplatePages = 1152;
inline constexpr std::uint64_t kTemplateMinBytes = static_cast<std::uint64_t>(kTemplatePages) * link::kPageRecordBytes;

class TRawCardService {
 public:
  explicit TRawCardService(link::TCardAccess& access, TCardServiceEvents events = {});

  TCardServiceEvents& events() { return events_; }

  // Erases every block the adapter can address on the opened card, one erase command per block, with
  // progress 0 to the block count; isbreak stops it between blocks. Blocks past page 65535 cannot be
  // addressed: those are left alone and the result says so (OutOfReach) after the rest is erased.
  CardServiceStatus EraseAllBlocks();
  // Opens the card of the selected kind, erases it and identifies the adapter again.
  CardServiceStatus EraseCard();
  // Checks the template (working folder + `template_name`, at least 1152 page records) before the
  // card is touched, erases the whole SmartMedia card, then programs pages 0 to 1151 from the
  // template's records. Refuses the card port and cards larger than the adapter can address.
  CardServiceStatus FormatToPC(const std::string& template_name);

 private:
  CardServiceStatus OpenForRawWork();
  void IdentifyAgain();

  link::TCardAccess& access_;
  TCardServiceEvents events_;
};

}  // namespace tq::ps1
