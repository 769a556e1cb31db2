#pragma once
// The card-access object: one per process. It asks the medium in use for its geometry and maps page
// read, page program and block rewrite onto the commands of that medium (a PS2 card on the card port,
// or a SmartMedia card holding a PS2 card image). A PS1 card on the card port is recognised and left
// to the PS1 frame access.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/link/clock.h"
#include "core/link/link_config.h"
#include "core/link/link_error.h"
#include "core/link/page_record.h"
#include "core/link/tps2mcom.h"
#include "core/link/transport.h"

namespace tq::link {

enum class CardKindCode : std::uint8_t { CardPort = 1, SmartMediaSlot = 2 };
enum class DetectedCard : std::uint8_t { PS2 = 1, PS1 = 2, SmartMedia = 3 };

inline constexpr std::int32_t kDefaultBlockBytes = 8448;      // 16 pages
inline constexpr std::int32_t kDefaultCardBytes = 8650752;    // 16384 pages
inline constexpr std::int32_t kPs1CardBytes = 131072;
inline constexpr std::int32_t kPs1FrameBlockBytes = 128;

struct SmartMediaGeometry {
  std::int32_t pages_per_block;
  std::int32_t pages;
};
// Geometry of a SmartMedia card by its device code; unknown codes read as an 8 MB card.
SmartMediaGeometry SmartMediaGeometryFor(std::uint8_t device_code);

// What the card-port and SmartMedia replies say is there.
bool IsPs2CardReply(const std::array<std::uint8_t, 8>& r);
bool IsPs1CardReply(const std::array<std::uint8_t, 8>& r);
bool IsSmartMediaReply(const std::array<std::uint8_t, 4>& r);

class TCardAccess {
 public:
  // Sets the working folder, creates the command component and loads "RO2D.cfg". A failed load
  // leaves the component usable with its defaults.
  ConfigStatus Init(std::string work_folder, Transport& transport, Clock& clock);
  void Done();

  // Queries the medium of CardKind and sets the geometry. False when nothing usable answered, when the
  // card is a PS1 card (IsPS1 then true), or when the query could not be sent or read.
  bool OpenCard();
  bool CloseCard();

  void SeekPage(int page);
  // Reads the page latched by SeekPage.
  LinkStatus FetchPage(PageRecord& record);
  // Programs one page without erasing it.
  LinkStatus WritePage(int page, const PageRecord& record);
  // Erases the block that starts at `first_page` and programs all its pages from `buffer`
  // (BlockBytes bytes: page records back to back).
  LinkStatus WriteBlock(int first_page, std::span<const std::uint8_t> buffer);

  LinkResult<std::vector<DetectedCard>> DetectCards();
  void SelectCard(DetectedCard code);

  std::int32_t PagesPerBlock() const { return BlockBytes / static_cast<std::int32_t>(kPageRecordBytes); }
  std::int32_t PageCount() const { return CardBytes / static_cast<std::int32_t>(kPageRecordBytes); }
  std::int32_t BlockCount() const { return PageCount() / PagesPerBlock(); }
  // Why the last OpenCard failed, for front ends that show more than the caller's own message.
  const std::string& LastOpenProblem() const { return last_open_problem_; }

  std::uint8_t CardKind = 1;
  bool Opened = false;
  std::string WorkFolder;
  std::int32_t BlockBytes = kDefaultBlockBytes;
  std::int32_t CardBytes = kDefaultCardBytes;
  std::unique_ptr<TPS2Mcom> Com;
  std::uint8_t PageLow = 0;
  std::uint8_t PageHigh = 0;
  bool IsPS1 = false;

 private:
  void EraseDelay();
  std::string last_open_problem_;
};

}  // namespace tq::link
