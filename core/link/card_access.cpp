#include "core/link/card_access.h"

#include <algorithm>

namespace tq::link {

SmartMediaGeometry SmartMediaGeometryFor(std::uint8_t device_code) {
  switch (device_code) {
    case 0x6B:
    case 0xE3:
    case 0xE5: return {16, 8192};
    case 0x73: return {32, 32768};
    case 0x75: return {32, 65536};
    case 0x76: return {32, 131072};
    default: return {16, 16384};
  }
}

bool IsPs2CardReply(const std::array<std::uint8_t, 8>& r) {
  return std::none_of(r.begin(), r.begin() + 4, [](std::uint8_t b) {
    return b == command::kNothingThere || b == command::kPs1CardMark;
  });
}

bool IsPs1CardReply(const std::array<std::uint8_t, 8>& r) {
  return std::all_of(r.begin(), r.end(), [](std::uint8_t b) { return b == command::kPs1CardMark; });
}

bool IsSmartMediaReply(const std::array<std::uint8_t, 4>& r) {
  // Byte 2 is not judged: cards answer it with any value.
  return r[0] != command::kNothingThere && r[1] != command::kNothingThere && r[3] != command::kNothingThere;
}

ConfigStatus TCardAccess::Init(std::string work_folder, Transport& transport, Clock& clock) {
  WorkFolder = std::move(work_folder);
  Com = std::make_unique<TPS2Mcom>(transport, clock);
  return LoadConfig(*this);
}

void TCardAccess::Done() { Com.reset(); }

bool TCardAccess::OpenCard() {
  BlockBytes = kDefaultBlockBytes;
  CardBytes = kDefaultCardBytes;
  Opened = false;
  last_open_problem_.clear();

  if (CardKind == static_cast<std::uint8_t>(CardKindCode::CardPort)) {
    IsPS1 = false;
    auto reply = Com->PS2CardQuery();
    if (!reply) {
      last_open_problem_ = reply.message();
      return false;
    }
    const auto& r = *reply;
    if (IsPs2CardReply(r)) {
      // A reply claiming no pages per block or no pages would make every block computation divide by
      // zero; no real card says that, so it counts as no card.
      if (r[2] == 0 || r[5] == 0) {
        last_open_problem_ = "the card port reported a card without pages";
        return false;
      }
      BlockBytes = r[2] * static_cast<std::int32_t>(kPageRecordBytes);
      CardBytes = r[5] * 256 * static_cast<std::int32_t>(kPageRecordBytes);
      Opened = true;
      return true;
    }
    if (IsPs1CardReply(r)) {
      CardBytes = kPs1CardBytes;
      BlockBytes = kPs1FrameBlockBytes;
      IsPS1 = true;
      last_open_problem_ = "the card port holds a PS1 card";
      return false;
    }
    last_open_problem_ = "no card in the card port";
    return false;
  }

  auto reply = Com->SMCardQuery();
  if (!reply) {
    last_open_problem_ = reply.message();
    return false;
  }
  if (!IsSmartMediaReply(*reply)) {
    last_open_problem_ = "no card in the SmartMedia slot";
    return false;
  }
  const SmartMediaGeometry geometry = SmartMediaGeometryFor((*reply)[1]);
  BlockBytes = geometry.pages_per_block * static_cast<std::int32_t>(kPageRecordBytes);
  CardBytes = geometry.pages * static_cast<std::int32_t>(kPageRecordBytes);
  Opened = true;
  return true;
}

bool TCardAccess::CloseCard() {
  Opened = false;
  return true;
}

void TCardAccess::SeekPage(int page) {
  PageLow = static_cast<std::uint8_t>(page & 0xFF);
  PageHigh = static_cast<std::uint8_t>((page >> 8) & 0xFF);
}

LinkStatus TCardAccess::FetchPage(PageRecord& record) {
  if (CardKind == static_cast<std::uint8_t>(CardKindCode::SmartMediaSlot)) {
    return Com->SMPageRead(PageLow, PageHigh, record);
  }
  return Com->PS2PageRead(PageLow, PageHigh, record);
}

LinkStatus TCardAccess::WritePage(int page, const PageRecord& record) {
  const auto lo = static_cast<std::uint8_t>(page & 0xFF);
  const auto hi = static_cast<std::uint8_t>((page >> 8) & 0xFF);
  if (CardKind == static_cast<std::uint8_t>(CardKindCode::SmartMediaSlot)) {
    return Com->SMPageWrite(lo, hi, record);
  }
  return Com->PS2PageWrite(lo, hi, record);
}

LinkStatus TCardAccess::WriteBlock(int first_page, std::span<const std::uint8_t> buffer) {
  const int pages = PagesPerBlock();
  if (buffer.size() < static_cast<std::size_t>(pages) * kPageRecordBytes) {
    return Fail(LinkError::ShortTransfer, "block buffer holds fewer pages than a block");
  }
  const auto lo = static_cast<std::uint8_t>(first_page & 0xFF);
  const auto hi = static_cast<std::uint8_t>((first_page >> 8) & 0xFF);
  const bool smart_media = CardKind == static_cast<std::uint8_t>(CardKindCode::SmartMediaSlot);

  if (smart_media) {
    if (auto erased = Com->SMBlockErase(lo, hi); !erased) return erased;
  } else {
    if (auto erased = Com->PS2BlockErase(lo, hi); !erased) return erased;
    EraseDelay();
  }
  PageRecord record;
  for (int i = 0; i < pages; ++i) {
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(i * kPageRecordBytes), kPageRecordBytes,
                record.begin());
    // A block starts at a multiple of its page count, so the low byte never carries within it.
    const auto page_lo = static_cast<std::uint8_t>(lo + i);
    auto written = smart_media ? Com->SMPageWrite(page_lo, hi, record) : Com->PS2PageWrite(page_lo, hi, record);
    if (!written) return written;
  }
  return LinkStatus::Ok();
}

void TCardAccess::EraseDelay() {
  // Some cards need extra time after an erase; the wait ends at the (d + 1)-th change of the
  // wall-clock second, so it lasts between d and d + 1 seconds.
  const std::int32_t ticks = Com->EraseDelay;
  if (ticks <= 0) return;
  Clock& clock = Com->clock();
  for (std::int32_t i = 0; i <= ticks; ++i) {
    const std::int64_t second = clock.WallClockSecond();
    while (clock.WallClockSecond() == second) clock.Yield();
  }
}

LinkResult<std::vector<DetectedCard>> TCardAccess::DetectCards() {
  std::vector<DetectedCard> found;
  auto port = Com->PS2CardQuery();
  if (!port) return port.failure();
  if (IsPs2CardReply(*port)) found.push_back(DetectedCard::PS2);
  if (IsPs1CardReply(*port)) found.push_back(DetectedCard::PS1);

  auto slot = Com->SMCardQuery();
  if (!slot) return slot.failure();
  if (IsSmartMediaReply(*slot)) found.push_back(DetectedCard::SmartMedia);

  if (!found.empty()) {
    if (auto identified = Com->IdentifyAdapter(); !identified) return identified.failure();
  }
  return found;
}

void TCardAccess::SelectCard(DetectedCard code) {
  CardKind = static_cast<std::uint8_t>(code == DetectedCard::SmartMedia ? CardKindCode::SmartMediaSlot
                                                                        : CardKindCode::CardPort);
}

}  // namespace tq::link
