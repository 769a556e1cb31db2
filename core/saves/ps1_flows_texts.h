/*
 * Holds the message-box and progress captions as string_view constants, and builds the questions
 * and the editor caption by concatenation. The question texts break their lines with \r\n.
 */
#pragma once
// The texts of the saver operations on a PS1 card, exactly as the user sees them.

#include <string>
#include <string_view>

#include "core/saves/user_dialogs.h"

namespace tq::saves::ps1_text {

inline constexpr std::string_view kCreateComplete = "Create saver complete.";
inline constexpr std::string_view kCreateFail = "Create saver Fail.";
inline constexpr std::string_view kCreateCancelled = "Create saver cancelled.";
inline constexpr std::string_view kNotEnoughSpace = "Not enough free space to create saver.";
inline constexpr std::string_view kOnlySupport = "Only support (.PSS/.MEM) file format.";
inline constexpr std::string_view kBackupComplete = "Saver backup complete.";
inline constexpr std::string_view kBackupFail = "Saver backup Fail.";
inline constexpr std::string_view kDeleteComplete = "Delete complete.";
inline constexpr std::string_view kDeleteFail = "Delete Fail.";
inline constexpr std::string_view kEditNotReady = "Edit function not ready";
inline constexpr std::string_view kUpdateComplete = "Update complete.";

// The captions shown with the progress gauge are upper case and end in three dots, unlike the
// result texts above.
inline constexpr std::string_view kDeleteOldSaverNow = "DELETE OLD SAVER NOW...";
inline constexpr std::string_view kCreateSaverNow = "CREATE SAVER NOW...";
inline constexpr std::string_view kBackupSaverNow = "BACKUP SAVER NOW...";
inline constexpr std::string_view kDeleteSaverNow = "DELETE SAVER NOW...";
inline constexpr std::string_view kSaverLoading = "SAVER LOADING...";
inline constexpr std::string_view kSaverUpdate = "SAVER UPDATE...";

// The name is quoted. For NAME the first line reads Saver "NAME" Exist on Memory card, and the
// question follows on the second line.
inline std::string OverwriteSaverQuestion(const std::string& name) {
  return "Saver \"" + name + "\" Exist on Memory card,\r\nDo you want to overwrite it ?";
}
// The path comes first, unquoted, followed by a comma before the line break.
inline std::string OverwriteFileQuestion(const std::string& path) {
  return path + ",\r\nExists on folder, do you want to overwrite it ?";
}
inline std::string DeleteSaverQuestion(const std::string& name) { return "Delete Saver \"" + name + "\" ?"; }
// The space sits before the colon, not after it: EditorCaption("A") gives "File :A".
inline std::string EditorCaption(const std::string& name) { return "File :" + name; }

// The open and save dialogs of PS1 saves: "*.PS1|*.PS1", default extension ".ps1".
inline FileDialogRequest Ps1SaverFileDialog() { return FileDialogRequest{{{"*.PS1", "*.PS1"}}, ".ps1", {}}; }

}  // namespace tq::saves::ps1_text
