/*
 * Chooses the medium behind card work, either the adapter through the command component or a card
 * file, and hands out page and frame devices that record changes in the shared write journal. Init
 * builds the chain: command component, then raw page and frame devices, then journaling wrappers.
 * UseCardFile adds a second chain for a file, which then takes precedence in every query. OpenCard
 * sets the geometry that the page devices and WriteBlock rely on.
 */
#include "core/link/card_access.h"

#include <algorithm>
#include <cassert>

#include "core/link/card_file_medium.h"
#include "core/link/journaling_pages.h"
#include "core/link/tps2mcom.h"

namespace tq::link {

// A PS2 card leaves none of the first four reply bytes at the nothing-there or PS1 mark, while a
// PS1 card fills all eight with the PS1 mark, so no reply passes both tests.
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

TCardAccess::TCardAccess() = default;
TCardAccess::~TCardAccess() = default;

void TCardAccess::SetSettingsFolder(std::string folder) {
  // An empty folder stays empty, which SettingsFolder reads as the working folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  settings_folder_ = std::move(folder);
}

ConfigStatus TCardAccess::Init(std::string work_folder, Transport& transport, Clock& clock) {
  work_folder_ = std::move(work_folder);
  if (work_folder_.empty() || work_folder_.back() != '/') work_folder_ += '/';
  // Each rebuild starts from the card port with nothing open and default settings. Each wrapper
  // below is built on the object made just before it, so the order of the make_unique calls
  // matters.
  settings_ = {};
  opened_ = false;
  kind_ = CardKindCode::CardPort;
  frames_.reset();
  smart_media_.reset();
  card_port_.reset();
  smart_media_raw_.reset();
  card_port_raw_.reset();
  com_ = std::make_unique<TPS2Mcom>(transport, clock);
  card_port_raw_ = std::make_unique<CardPortPages>(*com_);
  smart_media_raw_ = std::make_unique<SmartMediaPages>(*com_);
  card_port_ = std::make_unique<JournalingPages>(*card_port_raw_, JournalMedium::Ps2Card, journal_);
  smart_media_ = std::make_unique<JournalingPages>(*smart_media_raw_, JournalMedium::SmartMedia, journal_);
  card_port_frames_ = std::make_unique<CardPortFrames>(*com_);
  frames_ = std::make_unique<Ps1FrameDevice>(*card_port_frames_, journal_);
  return LoadConfig(*this);
}

void TCardAccess::UseCardFile(std::unique_ptr<CardFileMedium> file) {
  // The old file's wrappers go first because they were built on it. A null file puts the adapter
  // back in use.
  card_file_frames_.reset();
  card_file_pages_.reset();
  card_file_ = std::move(file);
  opened_ = false;
  if (!card_file_) return;
  card_file_pages_ = std::make_unique<JournalingPages>(card_file_->Pages(), JournalMedium::Ps2Card, journal_);
  card_file_frames_ = std::make_unique<Ps1FrameDevice>(card_file_->Frames(), journal_);
}

LinkStatus TCardAccess::FlushCardFile() { return card_file_ ? card_file_->Flush() : LinkStatus::Ok(); }

void TCardAccess::Done() {
  // Changes made outside a command's journal (none are known) still reach the card file.
  (void)FlushCardFile();
  // Each object is destroyed before the one it was built on, and the command component goes last.
  card_file_frames_.reset();
  card_file_pages_.reset();
  card_file_.reset();
  frames_.reset();
  card_port_frames_.reset();
  smart_media_.reset();
  card_port_.reset();
  smart_media_raw_.reset();
  card_port_raw_.reset();
  com_.reset();
}

// A card file counts as ready with no adapter at all.
bool TCardAccess::LinkReady() const { return card_file_ || (com_ && com_->LinkReady()); }

CardOpenResult TCardAccess::OpenCard() {
  // Results of any earlier open are cleared first, so a failure leaves the default geometry and
  // opened_ false.
  geometry_ = kDefaultGeometry;
  ps1_geometry_ = false;
  opened_ = false;
  last_open_problem_.clear();
  // Every failure path goes through here, so LastOpenProblem matches the returned message.
  auto fail = [this](CardError code, std::string why) -> CardOpenResult {
    last_open_problem_ = why;
    return Fail(code, std::move(why));
  };
  if (card_file_) {
    if (!card_file_->HoldsPs2Card()) {
      holds_ps1_ = true;
      ps1_geometry_ = true;
      return fail(CardError::Ps1Card, "the card file '" + card_file_->Path() + "' holds a PS1 card");
    }
    holds_ps1_ = false;
    geometry_ = card_file_->Geometry();
    // The file's own page device and the journaling wrapper over it each keep a geometry, so both
    // are set.
    card_file_->Pages().geometry_ = geometry_;
    card_file_pages_->geometry_ = geometry_;
    opened_ = true;
    return geometry_;
  }
  if (!com_) return fail(CardError::NotSetUp, "the card adapter link is not set up");
  // "No card" from a slot that holds something the adapter cannot serve: say what instead.
  auto no_card = [&](AdapterSlot slot, std::string why) {
    std::string unusable = UnusableCard(slot);
    if (!unusable.empty()) return fail(CardError::UnusableCard, std::move(unusable));
    return fail(CardError::NoCard, std::move(why));
  };

  if (kind_ == CardKindCode::CardPort) {
    holds_ps1_ = false;
    auto reply = com_->PS2CardQuery();
    if (!reply) return fail(CardError::TransferFailed, reply.message());
    const auto& r = *reply;
    if (IsPs2CardReply(r)) {
      // A reply claiming no pages per block or no pages would make every block computation divide by
      // zero; no real card says that, so it counts as no card.
      if (r[2] == 0 || r[5] == 0) return no_card(AdapterSlot::CardPort, "the card port reported a card without pages");
      // Byte 2 gives pages per block and byte 5 counts pages in units of 256: r[2] = 16 and r[5] =
      // 64 give 16 pages per block and 16384 pages.
      geometry_ = CardGeometry{r[2], r[5] * 256};
    } else if (IsPs1CardReply(r)) {
      holds_ps1_ = true;
      ps1_geometry_ = true;
      return fail(CardError::Ps1Card, "the card port holds a PS1 card");
    } else {
      return no_card(AdapterSlot::CardPort, "no card in the card port");
    }
  } else {
    auto reply = com_->SMCardQuery();
    if (!reply) return fail(CardError::TransferFailed, reply.message());
    if (!IsSmartMediaReply(*reply)) return no_card(AdapterSlot::SmartMedia, "no card in the SmartMedia slot");
    geometry_ = SmartMediaGeometryFor((*reply)[1]);
  }
  // Pages() returns the journaling wrapper. The raw device under it is set too, because each holds
  // its own geometry.
  Pages().geometry_ = geometry_;
  (kind_ == CardKindCode::SmartMediaSlot ? static_cast<PageDevice&>(*smart_media_raw_) : *card_port_raw_).geometry_ =
      geometry_;
  opened_ = true;
  return geometry_;
}

void TCardAccess::CloseCard() { opened_ = false; }

PageDevice& TCardAccess::Pages() {
  if (card_file_) return *card_file_pages_;
  assert(com_);
  if (kind_ == CardKindCode::SmartMediaSlot) return *smart_media_;
  return *card_port_;
}

Ps1FrameDevice& TCardAccess::Frames() {
  if (card_file_) return *card_file_frames_;
  assert(com_);
  return *frames_;
}

LinkStatus TCardAccess::WriteBlock(BlockNo block, std::span<const std::uint8_t> buffer) {
  const int pages = PagesPerBlock();
  // A short buffer is refused before the erase, so the block is left as it was.
  if (buffer.size() < static_cast<std::size_t>(pages) * kPageRecordBytes) {
    return Fail(LinkError::ShortTransfer, "block buffer holds fewer pages than a block");
  }
  PageDevice& device = Pages();
  if (auto erased = device.EraseBlock(block); !erased) return erased;
  // The delay applies only to the adapter's card port, not to a card file or the SmartMedia slot.
  if (kind_ == CardKindCode::CardPort && !card_file_) EraseDelay();
  const PageNo first = geometry_.FirstPageOf(block);
  PageRecord record;
  for (int i = 0; i < pages; ++i) {
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(i * kPageRecordBytes), kPageRecordBytes,
                record.begin());
    // Pages are numbered consecutively from the block's first page. The first failure returns at
    // once, leaving the later pages unprogrammed after the erase.
    if (auto written = device.ProgramPage(PageNo{first.value + static_cast<std::uint32_t>(i)}, record); !written) {
      return written;
    }
  }
  return LinkStatus::Ok();
}

LinkStatus TCardAccess::EraseBlock(BlockNo block) {
  if (auto erased = Pages().EraseBlock(block); !erased) return erased;
  if (kind_ == CardKindCode::CardPort && !card_file_) EraseDelay();
  return LinkStatus::Ok();
}

void TCardAccess::EraseDelay() {
  // Some cards need extra time after an erase; the wait ends at the (d + 1)-th change of the
  // wall-clock second, so it lasts between d and d + 1 seconds.
  const std::int32_t ticks = settings_.erase_delay;
  if (ticks <= 0) return;
  Clock& clock = com_->clock();
  // With erase_delay 2, the loop waits for three changes of the second, for i = 0, 1 and 2.
  for (std::int32_t i = 0; i <= ticks; ++i) {
    const std::int64_t second = clock.WallClockSecond();
    while (clock.WallClockSecond() == second) clock.Yield();
  }
}

LinkStatus TCardAccess::ResetAdapter() {
  if (card_file_) return LinkStatus::Ok();
  if (!com_) return Fail(LinkError::NotPresent, "the card adapter link is not set up");
  return com_->ResetAdapter();
}

LinkResult<bool> TCardAccess::IdentifyAdapter() {
  if (card_file_) return true;
  if (!com_) return Fail(LinkError::NotPresent, "the card adapter link is not set up");
  return com_->IdentifyAdapter();
}

const AdapterInfo& TCardAccess::Adapter() const {
  assert(com_);
  return com_->transport().Info();
}

std::string TCardAccess::UnusableCard(AdapterSlot slot) const {
  if (card_file_) return {};
  return com_ ? com_->transport().UnusableCard(slot) : std::string();
}

std::string TCardAccess::ReadOnlyCard() const {
  if (card_file_) return card_file_->ReadOnlyReason();
  if (!com_) return {};
  return com_->transport().ReadOnlyCard(kind_ == CardKindCode::SmartMediaSlot ? AdapterSlot::SmartMedia
                                                                             : AdapterSlot::CardPort);
}

LinkResult<std::vector<DetectedCard>> TCardAccess::DetectCards() {
  // A card file reports exactly one card, PS2 or PS1 by its contents.
  if (card_file_) return std::vector<DetectedCard>{card_file_->HoldsPs2Card() ? DetectedCard::PS2 : DetectedCard::PS1};
  if (!com_) return Fail(LinkError::NotPresent, "the card adapter link is not set up");
  std::vector<DetectedCard> found;
  auto port = com_->PS2CardQuery();
  // A failed query ends detection, and any cards already found are not returned.
  if (!port) return port.failure();
  if (IsPs2CardReply(*port)) found.push_back(DetectedCard::PS2);
  if (IsPs1CardReply(*port)) found.push_back(DetectedCard::PS1);

  auto slot = com_->SMCardQuery();
  if (!slot) return slot.failure();
  if (IsSmartMediaReply(*slot)) found.push_back(DetectedCard::SmartMedia);

  if (!found.empty()) {
    // Identifying returns the adapter to its idle state after the queries. It is skipped when
    // nothing was found.
    if (auto identified = com_->IdentifyAdapter(); !identified) return identified.failure();
  }
  return found;
}

void TCardAccess::SelectCard(DetectedCard code) {
  // Both PS2 and PS1 select the card port; only SmartMedia selects the slot.
  kind_ = code == DetectedCard::SmartMedia ? CardKindCode::SmartMediaSlot : CardKindCode::CardPort;
}

}  // namespace tq::link
