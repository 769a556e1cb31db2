#pragma once
// The saver list: one entry per save of the chosen card, with its title, the PC copy of its icon,
// where it lies in the catalog and its size. Built from the catalog after every scan; the scene
// pages through it and the save operations act on its entries.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/progress.h"
#include "core/ps1/ps1_card.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "core/scene/saver_list_catalog.h"

namespace tq::scene {

inline constexpr int kSaverListPageSize = 6;

struct SaverEntry {
  // Full path of the icon copy: "<work>tmp/~lico<n>._" (a PS2 icon model), "<work>tmp/~lics<n>._"
  // (a PS1 save's header and icon frames) or "<work>_SCE8" (the built-in icon). Empty when the
  // save's icon.sys names an icon the save does not hold.
  std::string IconFile;
  std::string Title;          // Shift-JIS bytes from the card, up to the title's 0 byte; empty when it has none
  std::size_t TitleBreak = 0; // where the title's second line starts in Title; 0 for a one-line title
  std::int32_t DirIndex = 0;  // PS2: index of the save directory in the catalog; PS1: index into PS1SaverIndex
  std::uint32_t Size = 0;
};

struct SaverList {
  std::int32_t PageStart = 0;
  std::int32_t ChosenIndex = 0;
  std::int32_t Count = 0;
  std::uint32_t TotalSize = 0;
  std::vector<SaverEntry> entries;  // entries[0] is entry 1; exactly Count of them

  // Entry `number` (1 to Count); nothing outside the list.
  const SaverEntry* Entry(std::int32_t number) const;
};

// Whether PREV and NEXT may be pressed on the page shown.
struct PageButtons {
  bool prev = false;
  bool next = false;
  friend bool operator==(const PageButtons&, const PageButtons&) = default;
};
PageButtons PageButtonsFor(const SaverList& list);

// The icon.sys fields the system reads; everything else of the file is not interpreted.
struct IconSysFields {
  std::string title;
  std::size_t title_break = 0;  // where the second line starts in `title`; 0 for one line
  std::string icon_name;
};
// Icon kinds of icon.sys: 1 the list icon, 2 the copy icon, 3 the delete icon.
inline constexpr int kListIcon = 1;
// Reads the title and the icon name of `icon_kind` from a PC copy of icon.sys (512-byte entry
// header, then the file). A field the copy is too short to hold reads as empty.
IconSysFields ReadIconSysCopy(Bytes copy, int icon_kind);
// The text of a fixed-size icon name field: every byte that is not 0, in order (a 0 byte is skipped,
// not taken as the end).
std::string FieldTextSkippingZeros(Bytes field);
// The text of a title field: its bytes up to the first 0. Games leave whatever their buffer held
// after the title's end; none of it is title.
std::string FieldTextToZero(Bytes field);

// Where the saver list puts its copies and how it reports progress.
struct SaverListContext {
  ps2fs::TPS2MFMSYS& component;
  const ps1::TPs1Card& ps1_card;  // the slots of the last PS1 scan
  std::string work_folder;  // ends in a separator; the copies go into its "tmp" folder
  Progress* progress = nullptr;  // the gauge; may be null
  // Copies of the icon models for the scene; a front end that shows no icons saves their reads.
  bool copy_icon_models = true;
  // The titles, from each save's icon.sys or a PS1 save's first frames; a front end that shows the
  // savers by name only saves their reads (and, without icon models, every copy).
  bool read_titles = true;
};

// Copies the icon.sys at `catalog_index` to "tmp/~temp.i" and reads its title and icon name.
// Nothing when the copy cannot be made or read.
std::optional<IconSysFields> ReadIconSys(const SaverListContext& context,
                                         std::span<const CatalogNode> catalog,
                                         std::size_t catalog_index, int icon_kind);

// The PS2 form, for a PS2 card or a SmartMedia card: one entry per save directory.
SaverList BuildPs2SaverList(const SaverListContext& context, std::span<const CatalogNode> catalog);
// The PS1 form, for a PS1 card: one entry per saver of `index`, read from the card's frames.
SaverList BuildPs1SaverList(const SaverListContext& context, const PS1SaverIndex& index);

}  // namespace tq::scene
