#pragma once
// The texts the save-management layer shows the user, exactly as the user sees them (spelling
// included): the saver buttons of PS2 and PS1 cards, the catalog and the session. Every front end
// shows these and no other wording for the same thing.

#include <string>

#include "core/media/media_texts.h"
#include "core/saves/user_dialogs.h"

namespace tq::saves::text {

// ---- Catalog and session ---------------------------------------------------------------------------
// The erase's own text, which the catalog and the session show too.
inline constexpr const char* kCannotConnect = media::text::kCannotConnect.data();
inline constexpr const char* kPs2TopNode = "Memory Card";
inline constexpr const char* kPs1TopNode = "PS1 Memory Card";
inline constexpr const char* kNoCardCatalogued = "file not opened";
inline constexpr const char* kNoSaverSelected = "No saver selected.";
inline constexpr const char* kScanCard = "SCAN CARD";
inline constexpr const char* kCheckCardNow = "CHECK CARD NOW...";
inline constexpr const char* kRepairCardNow = "REPAIR CARD NOW...";

// ---- Progress box ------------------------------------------------------------------------------------
inline constexpr const char* kDeleteOldSaverNow = "DELETE OLD SAVER NOW...";
inline constexpr const char* kCreateSaverNow = "CREATE SAVER NOW...";
inline constexpr const char* kBackupSaverNow = "BACKUP SAVER NOW...";
inline constexpr const char* kDeleteSaverNow = "DELETE SAVER NOW...";
inline constexpr const char* kSaverLoading = "SAVER LOADING...";
inline constexpr const char* kSaverUpdate = "SAVER UPDATE...";

// ---- Results -----------------------------------------------------------------------------------------
inline constexpr const char* kCreateComplete = "Create saver complete.";
inline constexpr const char* kCreateFail = "Create saver Fail.";
inline constexpr const char* kCreateCancelled = "Create saver cancelled.";
inline constexpr const char* kNotEnoughSpace = "Not enough free space to create saver.";
inline constexpr const char* kOnlySupport = "Only support (.PSS/.MEM) file format.";
inline constexpr const char* kBackupComplete = "Saver backup complete.";
inline constexpr const char* kBackupFail = "Saver backup Fail.";
inline constexpr const char* kDeleteComplete = "Delete complete.";
inline constexpr const char* kDeleteFail = "Delete Fail.";
inline constexpr const char* kEditNotReady = "Edit function not ready";
inline constexpr const char* kUpdateComplete = "Update complete.";
inline constexpr const char* kUpdateFail = "Update Fail.";

// ---- Questions and captions --------------------------------------------------------------------------
inline std::string OverwriteSaverQuestion(const std::string& name) {
  return "Saver \"" + name + "\" Exist on Memory card,\r\nDo you want to overwrite it ?";
}
inline std::string OverwriteFileQuestion(const std::string& path) {
  return path + ",\r\nExists on folder, do you want to overwrite it ?";
}
inline std::string DeleteSaverQuestion(const std::string& name) { return "Delete Saver \"" + name + "\" ?"; }
inline std::string EditorCaption(const std::string& name) { return "File :" + name; }

// ---- File dialogs --------------------------------------------------------------------------------------
inline constexpr const char* kPs2SaverFilter = "PS2 SINGLE RECORD(.psu)";
inline constexpr const char* kPs2SaverPattern = "*.psu";
inline constexpr const char* kPs2SaverPsdFilter = "PS2 SINGLE RECORD(.psd)";
inline constexpr const char* kPs2SaverPsdPattern = "*.psd";
inline constexpr const char* kPs2SaverExtension = ".psu";

// The open and save dialogs of PS1 saves: "*.PS1|*.PS1", default extension ".ps1", starting in
// `folder` (the working folder's "saver").
inline FileDialogRequest Ps1SaverFileDialog(std::string folder) {
  return FileDialogRequest{{{"*.PS1", "*.PS1"}}, ".ps1", std::move(folder)};
}

// ---- Whole-card images of PS2 cards and SmartMedia cards (beside the texts they share with the PS1
// image buttons: "CARD READING...", "CARD READ COMPLETE.", ...) ---------------------------------------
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
