/*
 * Finds the working folder, creates the needed subfolders, clears leftover scratch files from tmp,
 * and lists which bin files are missing. BinFiles builds its list once, on first use, and
 * MissingBinFiles walks it in that order.
 */
#include "app/working_folder.h"

#include "core/scene/window_skin.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/scene/frame_description.h"
#include "core/scene/icon_builtin.h"
#include "core/scene/medium_kind.h"

namespace tq::app {
namespace fs = std::filesystem;

std::string WorkFolderAtStart() {
  std::error_code error;
  // On error current_path gives an empty path, so the result is then "/" alone.
  std::string folder = fs::current_path(error).string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

WorkFolderStatus CreateFolders(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    std::error_code error;
    // Existing folders are skipped; create_directories may report an error or leave no directory,
    // so both are checked, and the first failure ends the loop.
    if (fs::is_directory(folder, error)) continue;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) return Fail(WorkFolderError::CannotCreate, "Cannot create " + folder);
  }
  return {};
}

namespace {

// "~lic*._": the name starts with "~lic" and ends in "._".
bool IsScratchName(const std::string& name) {
  if (name == "~psd._" || name == "~temp.i") return true;
  // Six characters at least keeps the "~lic" prefix and "._" suffix from sharing characters;
  // "~lic._" is the shortest match.
  return name.size() >= 6 && name.rfind("~lic", 0) == 0 && name.compare(name.size() - 2, 2, "._") == 0;
}

}  // namespace

void DeleteScratchFiles(const std::string& work_folder) {
  std::error_code error;
  fs::directory_iterator entries(fs::path(work_folder) / "tmp", error);
  // A tmp folder that cannot be listed ends the call silently.
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    if (!IsScratchName(entry.path().filename().string())) continue;
    std::error_code ignored;
    // Directories are left alone, and removal errors go into a discarded code.
    if (!entry.is_directory(ignored)) fs::remove(entry.path(), ignored);
  }
}

const std::vector<std::string>& BinFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> list;
    for (std::string_view medium : scene::kMediumPictureFiles) list.emplace_back(medium);
    for (int frame = 0; frame < scene::kShineFrameCount; ++frame) list.push_back(scene::ShineFrameFile(frame));
    // Six textures, "bin/24bit-1.bmp" through "bin/24bit-6.bmp".
    for (int texture = 1; texture <= 6; ++texture) list.push_back("bin/24bit-" + std::to_string(texture) + ".bmp");
    list.emplace_back(scene::kBuiltinPicturePath);
    for (std::string_view skin : scene::kSkinPictureFiles) list.emplace_back(skin);
    return list;
  }();
  return files;
}

std::vector<std::string> MissingBinFiles(const std::string& pictures_folder) {
  std::vector<std::string> missing;
  for (const std::string& file : BinFiles()) {
    std::error_code error;
    if (!fs::is_regular_file(fs::path(pictures_folder) / file, error)) missing.push_back(file);
  }
  return missing;
}

}  // namespace tq::app
