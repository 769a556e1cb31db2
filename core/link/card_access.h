#pragma once
// The card-access object: one per process. It asks the medium in use for its geometry and gives the
// layers above a page device for it (a PS2 card on the card port, or a SmartMedia card holding a PS2
// card image) and a frame device for a PS1 card on the card port. It alone owns the command component.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/link/adapter_info.h"
#include "core/link/card_error.h"
#include "core/link/card_geometry.h"
#include "core/link/clock.h"
#include "core/link/link_config.h"
#include "core/link/link_error.h"
#include "core/link/page_device.h"
#include "core/link/page_number.h"
#include "core/link/page_record.h"
#include "core/link/transport.h"
#include "core/link/write_journal.h"

namespace tq::link {

class TPS2Mcom;
class CardFileMedium;
class JournalingPages;

enum class CardKindCode : std::uint8_t { CardPort = 1, SmartMediaSlot = 2 };
enum class DetectedCard : std::uint8_t { PS2 = 1, PS1 = 2, SmartMedia = 3 };

inline constexpr std::int32_t kDefaultBlockBytes = 8448;      // 16 pages
inline constexpr std::int32_t kDefaultCardBytes = 8650752;    // 16384 pages
inline constexpr std::int32_t kPs1CardBytes = 131072;
inline constexpr std::int32_t kPs1FrameBlockBytes = 128;

// What the card-port and SmartMedia replies say is there.
bool IsPs2CardReply(const std::array<std::uint8_t, 8>& r);
bool IsPs1CardReply(const std::array<std::uint8_t, 8>& r);
bool IsSmartMediaReply(const std::array<std::uint8_t, 4>& r);

class TCardAccess {
 public:
  TCardAccess();
  ~TCardAccess();
  TCardAccess(const TCardAccess&) = delete;
  TCardAccess& operator=(const TCardAccess&) = delete;

  // Sets the working folder (with a trailing separator), creates the command component, selects the
  // card port with no card open and loads "RO2D.cfg". A failed load leaves the link usable with its
  // defaults.
  ConfigStatus Init(std::string work_folder, Transport& transport, Clock& clock);
  void Done();
  bool Initialised() const { return com_ != nullptr; }
  // Whether card work can be sent now.
  bool LinkReady() const;

  // Queries the medium of the selected kind; its geometry, or why there is no usable card (a PS1
  // card on the card port among the reasons).
  CardOpenResult OpenCard();
  void CloseCard();
  bool Opened() const { return opened_; }
  // The last OpenCard on the card port found a PS1 card; an open of the SmartMedia slot leaves it.
  bool HoldsPs1Card() const { return holds_ps1_; }
  // Why the last OpenCard failed, for front ends that show more than the caller's own message.
  const std::string& LastOpenProblem() const { return last_open_problem_; }

  LinkResult<std::vector<DetectedCard>> DetectCards();
  // What is in `slot` that cannot be used, and what to do (see Transport::UnusableCard); empty when
  // the slot is empty or its card usable.
  std::string UnusableCard(AdapterSlot slot) const;
  // Why the selected card takes no change (see Transport::ReadOnlyCard); empty when it may be written.
  std::string ReadOnlyCard() const;
  void SelectCard(DetectedCard code);
  CardKindCode CardKind() const { return kind_; }
  bool SmartMediaSelected() const { return kind_ == CardKindCode::SmartMediaSlot; }

  // The page device of the selected kind, and the PS1 frame device. Only after Init. Both report to
  // the write journal.
  PageDevice& Pages();
  Ps1FrameDevice& Frames();
  // What the current command rewrites, for undo (see JournalScope).
  WriteJournal& Journal() { return journal_; }

  // Geometry of the card last opened (the defaults when none answered). The byte sizes describe a
  // PS1 card after an open found one: the whole card and one frame.
  const CardGeometry& Geometry() const { return geometry_; }
  std::int32_t PagesPerBlock() const { return geometry_.pages_per_block; }
  std::int32_t PageCount() const { return geometry_.pages; }
  std::int32_t BlockCount() const { return geometry_.Blocks(); }
  std::int32_t BlockBytes() const { return ps1_geometry_ ? kPs1FrameBlockBytes : geometry_.BlockBytes(); }
  std::int32_t CardBytes() const { return ps1_geometry_ ? kPs1CardBytes : geometry_.CardBytes(); }

  // Erases the block and programs all its pages from `buffer` (BlockBytes bytes: page records back
  // to back). On the card port the configured erase delay follows the erase.
  LinkStatus WriteBlock(BlockNo block, std::span<const std::uint8_t> buffer);
  // Erases the block, with the same delay afterwards as WriteBlock.
  LinkStatus EraseBlock(BlockNo block);

  LinkStatus ResetAdapter();
  // Also returns the adapter to its idle state after card work.
  LinkResult<bool> IdentifyAdapter();
  const AdapterInfo& Adapter() const;

  // A card file in place of the adapter's card port (card_file_medium.h): from now on the media
  // found, the card opened and every page or frame are the file's, and the adapter is not asked.
  // Call after Init.
  void UseCardFile(std::unique_ptr<CardFileMedium> file);
  CardFileMedium* CardFile() const { return card_file_.get(); }
  // Makes a card file's changes so far part of the file on the disk; nothing to do for an adapter.
  LinkStatus FlushCardFile();

  const std::string& WorkFolder() const { return work_folder_; }
  // The folder of "RO2D.cfg" (with a trailing separator): the working folder unless a program that
  // keeps its settings apart has set another before Init.
  const std::string& SettingsFolder() const { return settings_folder_.empty() ? work_folder_ : settings_folder_; }
  void SetSettingsFolder(std::string folder);
  const LinkSettings& Settings() const { return settings_; }
  void UseSettings(const LinkSettings& settings) { settings_ = settings; }

 private:
  void EraseDelay();

  CardKindCode kind_ = CardKindCode::CardPort;
  bool opened_ = false;
  bool holds_ps1_ = false;
  bool ps1_geometry_ = false;
  CardGeometry geometry_ = kDefaultGeometry;
  std::string work_folder_;
  std::string settings_folder_;  // empty: the working folder
  LinkSettings settings_;
  std::unique_ptr<TPS2Mcom> com_;
  WriteJournal journal_;
  std::unique_ptr<CardPortPages> card_port_raw_;
  std::unique_ptr<SmartMediaPages> smart_media_raw_;
  std::unique_ptr<PageDevice> card_port_;
  std::unique_ptr<PageDevice> smart_media_;
  std::unique_ptr<CardPortFrames> card_port_frames_;
  std::unique_ptr<Ps1FrameDevice> frames_;
  std::unique_ptr<CardFileMedium> card_file_;
  std::unique_ptr<JournalingPages> card_file_pages_;
  std::unique_ptr<Ps1FrameDevice> card_file_frames_;
  std::string last_open_problem_;
};

}  // namespace tq::link
