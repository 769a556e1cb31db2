#pragma once
// Raw services below the PS2 file system, block by block: erasing the whole PS2 card or SmartMedia
// card in use, and giving a SmartMedia card back to PC use by programming its first pages from a
// template of a physically formatted card.

#include <cstdint>
#include <string>

#include "core/common/events.h"
#include "core/common/progress.h"
#include "core/link/card_access.h"
#include "core/media/media_error.h"

namespace tq::media {

using link::kAddressablePages;
// The PC format programs this many page records from the template.
inline constexpr int kTemplatePages = 1152;
inline constexpr std::uint64_t kTemplateMinBytes = static_cast<std::uint64_t>(kTemplatePages) * link::kPageRecordBytes;

// The events the raw card services raise; an unset handler is skipped. Their progress goes to a
// Progress (SetProgress).
struct TRawCardEvents {
  TNotifyEvent OnLinkSysbusy;  // the link was busy, so nothing was sent
};

class TRawCardService {
 public:
  explicit TRawCardService(link::TCardAccess& access, TRawCardEvents events = {});

  TRawCardEvents& events() { return events_; }
  // Where the block and page loops count their steps and look for a stop request; none by default.
  void SetProgress(Progress* progress);

  // Erases every block the adapter can address on the opened card, one erase command per block, with
  // progress 0 to the block count; a stop request stops it between blocks. Blocks past page 65535 cannot be
  // addressed: those are left alone and the result says so (OutOfReach) after the rest is erased.
  MediaStatus EraseAllBlocks();
  // Opens the card of the selected kind, erases it and identifies the adapter again.
  MediaStatus EraseCard();
  // Checks the template (working folder + `template_name`, at least 1152 page records) before the
  // card is touched, erases the whole SmartMedia card, then programs pages 0 to 1151 from the
  // template's records. Refuses the card port and cards larger than the adapter can address.
  MediaStatus FormatToPC(const std::string& template_name);

 private:
  MediaStatus OpenForRawWork();
  void IdentifyAgain();

  link::TCardAccess& access_;
  TRawCardEvents events_;
  Progress* progress_ = nullptr;
};

}  // namespace tq::media
