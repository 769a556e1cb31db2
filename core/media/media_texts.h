#pragma once
// The system's own texts around the erase and the PC format, exactly as the user sees them (spelling
// included), for every front end to use alike.

#include <string>
#include <string_view>

#include "core/link/card_access.h"

namespace tq::media::text {

// Erase.
inline constexpr std::string_view kCannotConnect = "Cannot Connect to PS.";
inline constexpr std::string_view kEraseHint = "Card Erase";
// Shown in the progress box while every block is erased, which takes a while on a large card.
inline constexpr std::string_view kCardErasing = "CARD ERASING...";

// The medium's name in the erase texts, by card kind.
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

}  // namespace tq::media::text
