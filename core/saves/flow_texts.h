#pragma once
// The texts the save-management layer shows the user, exactly as the user sees them (spelling
// included): the saver buttons of PS2 and PS1 cards, the catalog and the session. Every front end
// shows these and no other wording for the same thing.

#include <string>

#include "core/saves/user_dialogs.h"

namespace tq::saves::text {

// ---- Catalog and session ---------------------------------------------------------------------------
inline constexpr const char* kCannotConnect = "Cannot Connect to PS.";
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

}  // namespace tq::saves::text
