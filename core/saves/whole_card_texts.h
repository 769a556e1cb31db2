#pragma once
// The texts of the whole-card image buttons of PS2 cards and SmartMedia cards, beside those the PS1
// image buttons share with them ("CARD READING...", "CARD READ COMPLETE.", ...).

#include <string>

#include "core/saves/user_dialogs.h"

namespace tq::saves::text {

inline constexpr const char* kPs2ImageFilter = "PS2 CARD IMAGE WITH ECC (.ps2)";
inline constexpr const char* kPs2ImagePattern = "*.ps2";
inline constexpr const char* kRawImageFilter = "CARD PAGES WITHOUT SPARE (.bin)";
inline constexpr const char* kRawImagePattern = "*.bin";
inline constexpr const char* kInsertPs2Card = "Please insert PS2 Card or SmartMedia(tm)Card.";
inline constexpr const char* kImageDoesNotFit = "This image does not fit the card.";
inline constexpr const char* kCardWriteNotComplete = "CARD WRITE NOT COMPLETE.";
inline constexpr const char* kCardReadNotComplete = "CARD READ NOT COMPLETE.";

inline FileDialogRequest WholeCardImageDialog() {
  return FileDialogRequest{{{kPs2ImageFilter, kPs2ImagePattern}, {kRawImageFilter, kRawImagePattern}}, ".ps2", {}};
}

// Asked when pages the image's file system uses differ from their ECC beyond correction; the card
// would store their data as the image holds it. Without a file system in the image, `file_system`
// is false and the pages are any that carry an ECC.
inline std::string DamagedImageQuestion(const std::string& pages, bool file_system) {
  return "The data of " + pages + " of this image" + (file_system ? ", used by the card's file system," : "") +
         " does not match the ECC stored with it, beyond what the ECC can correct.\r\nWrite the image anyway, "
         "with those pages as they are?";
}

// Asked before an image replaces everything on the card; the blocks it rewrites are not kept.
inline std::string ImageWriteQuestion(const std::string& path, const std::string& medium) {
  return "Write \"" + path + "\" over everything on the " + medium +
         " ?\r\nThis cannot be undone: read the card into an image first to keep what is on it.";
}

}  // namespace tq::saves::text
