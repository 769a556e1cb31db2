#pragma once
// The system's own texts around the whole-card PS1 images, exactly as the user sees them (spelling
// included), for every front end to use alike.

#include <string>
#include <string_view>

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

}  // namespace tq::ps1::text
