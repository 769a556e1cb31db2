#pragma once
// The information lines written over the scene every frame: the medium, its free space, the number
// of saves and the page, the highlighted save's title and code, and for an opened save its time
// stamp and size.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scene/media_browser.h"
#include "core/scene/medium_kind.h"
#include "core/scene/scene_state.h"
#include "core/scene/text_line.h"

namespace tq::scene {

// A PS2 card (or a SmartMedia card holding one) loses this many kilobytes to its file system.
inline constexpr std::int64_t kPs2ReservedKilobytes = 195;
// A PS1 card holds 15 blocks of 8192 bytes for saves.
inline constexpr std::int64_t kPs1SaveBytes = 122880;
inline constexpr std::uint64_t kPageRecordBytes = 528;  // 512 data bytes, 16 spare
inline constexpr std::uint64_t kPageDataBytes = 512;

// Kilobytes free. A card fuller than it can be gives a negative number, not a wrapped one.
std::int64_t FreeKilobytes(bool ps1_card, std::uint64_t card_page_record_bytes,
                           std::uint32_t total_size);
// A save's size in kilobytes, rounded up from a fraction of 0.6 (0.5 rounds down).
std::int64_t SizeKilobytes(std::uint32_t size);
// "Page n of m", six saves to a page.
std::string PageLineText(std::int32_t page_start, std::int32_t count);

struct InfoTextInputs {
  Stage stage = Stage::MediaFlyIn;
  int media_count = 0;
  std::optional<MediumKind> selected_medium_kind;  // the highlighted medium, when it is known
  bool ps1_card_chosen = false;                    // the opened medium is a PS1 card
  SaverListSummary savers;
  std::uint64_t card_page_record_bytes = 0;
  // The save the lines describe: the highlighted one in stage 3, the opened one in stage 5.
  std::optional<SaverDetails> saver;
  int panel_width = kOutputPanelWidth;
  int panel_height = kOutputPanelHeight;
};

// The entry number the information text describes in the current stage, if any.
std::int32_t DescribedEntryNumber(const SceneState& state, const SaverListSummary& savers);

std::vector<TextLine> DescribeInfoText(const InfoTextInputs& in);

}  // namespace tq::scene
