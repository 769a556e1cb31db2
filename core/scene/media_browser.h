#pragma once
// What the scene asks of the card side: opening a medium (cataloguing it and building its saver
// list), and reading that saver list. The main window's catalog and saver list implement it; the
// scene never touches a card itself.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/scene/medium_kind.h"
#include "core/scene/save_time_stamp.h"

namespace tq::scene {

// The saver list as a whole. Entries are numbered 1 to `count`.
struct SaverListSummary {
  std::int32_t count = 0;
  std::int32_t page_start = 0;    // 0-based index of the first entry of the page shown
  std::int32_t chosen_index = 0;  // 0-based index of the entry opened with Enter
  std::uint32_t total_size = 0;   // sum of the entries' sizes, in bytes
};

// One save as the scene shows it.
struct SaverDetails {
  // The PC copy of the save's icon; its file name tells the icon reader what kind it is. Empty
  // when the save has no icon to show (its icon.sys names a file the save does not hold): the
  // scene then shows an empty place, never another save's icon.
  std::filesystem::path icon_file;
  std::string title;  // raw bytes from the card, drawn as Shift-JIS
  std::uint32_t size = 0;
  // The save's code: the save directory's name on a PS2 card or SmartMedia card, the directory
  // frame's file name on a PS1 card. Raw bytes, drawn as Shift-JIS.
  std::string code;
  // The save directory's modified time; none on a PS1 card, which keeps no time.
  std::optional<SaveTimeStamp> modified;
};

class MediaBrowser {
 public:
  virtual ~MediaBrowser() = default;

  // The user chose this medium: point the card access at its slot, catalogue the card and, when
  // that succeeds, rebuild the saver list and return the adapter to idle; when it fails, empty
  // the catalog and tell the user. The scene goes on to show the (possibly empty) list either way.
  virtual void OpenMedium(MediumKind kind) = 0;

  virtual SaverListSummary SaverSummary() const = 0;
  // Entry `number` (1 to count); nothing for a number outside the list.
  virtual std::optional<SaverDetails> Saver(std::int32_t number) const = 0;
  // The entry opened with Enter, which the save operations act on.
  virtual void SetChosenIndex(std::int32_t index) = 0;

  // The card's size counted in 528-byte page records (data and spare bytes), for the free space.
  virtual std::uint64_t CardPageRecordBytes() const = 0;
};

}  // namespace tq::scene
