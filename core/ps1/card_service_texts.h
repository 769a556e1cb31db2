#pragma once
// The system's own texts around the whole-card images, the erase and the PC format, exactly as the
// user sees them (spelling included), for every front end to use alike.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/link/card_access.h"

namespace tq::ps1::text {

// Whole-card PS1 images.
inline constexpr std::string_view kInsertPs1Card = "Please insert PS1 Card.";
inline constexpr std::string_view kCardReading = "CARD READING...";
inline constexpr std::string_view kCardReadComplete = "CARD READ COMPLETE.";
inline constexpr std::string_view kCardWriting = "CARD WRITING...";
inline constexpr std::string_view kCardWriteComplete = "CARD WRITE COMPLETE.";
inline constexpr std::string_view kScanCard = "SCAN CARD";
inline constexpr std::string_view kFileNotExists = "File not exists.";
inline constexpr std::string_view kReadPs1Caption = "Read Ps1 ";
inline constexpr std::string_view kReadPs1Hint = "backup PS1 card to PC";
inline constexpr std::string_view kWritePs1Caption = "write PS1 card";
inline constexpr std::string_view kWritePs1Hint = "Upload PS1 Files ";

struct FileFilter {
  std::string_view name;
  std::string_view pattern;
};
inline constexpr FileFilter kSaveImageFilters[] = {{"CONNECTIX VGS (.mem)", "*.mem"},
                                                   {"PS2 MEMORY QUILLON (.pss)", "*.pss"}};
inline constexpr FileFilter kOpenImageFilters[] = {{"CONNECTIX VGS(.mem)", "*.mem"},
                                                   {"PS2 MEMORY QUILLON(.pss)", "*.pss"}};

inline std::string ImageOverwriteQuestion(const std::string& path) {
  return "File \"" + path + "\" exists Overwrite ?";
}

// Erase.
inline constexpr std::string_view kCannotConnect = "Cannot Connect to PS.";
inline constexpr std::string_view kEraseHint = "Card Erase";

// The medium's name in the erase texts, by card kind (1 = card port, 2 = SmartMedia slot).
inline std::string MediumName(link::CardKindCode card_kind) {
  return card_kind == link::CardKindCode::SmartMediaSlot ? "SmartMedia(tm)Card" : "PS2 MemoryCard";
}
inline std::string EraseQuestion(const std::string& medium) { return "Do You want to Erase " + medium + " ?"; }
inline std::string EraseComplete(const std::string& medium) { return medium + " Erase complete. "; }

// PC format.
inline constexpr std::string_view kFormatHint = "Format to PC standard function";
inline constexpr std::string_view kOnlyForSmartMedia = "Only for Smartmedia(TM).";
inline constexpr std::string_view kFormatEraseWarning =
    "The SmartMedia(tm) will be Erease, SmartMedia(tm) data will be lose, Erase?";
inline constexpr std::string_view kFormatUnformattedWarning =
    "The SmartMedia(tm) turn to Unformated card show in PS2, and Show Driver in PC(must logical format need "
    "on PC), Continous?";
inline constexpr std::string_view kFormatDone =
    "Now SmartMedia(tm) turn to PC Format(Phyical formated)..Please Use PC for Logical Format now.";
inline constexpr std::string_view kFormatNotComplete = "Format Not Complete..";
inline std::string MissingFile(const std::string& path) { return "Missing file " + path; }

}  // namespace tq::ps1::text
