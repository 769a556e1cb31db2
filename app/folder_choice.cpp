/*
 * Decides where the program keeps work files, settings, saves and pictures. A settings file in the
 * current folder, or any XDG base folder that cannot be found, keeps everything in that one
 * folder. Otherwise work goes under the XDG cache folder, settings under config and saves under
 * data, each in a "tessa-quillon" subfolder. Pictures come from the first candidate folder holding
 * every picture file. StartPlaceOfThisProcess gathers the inputs from the environment, so
 * ChooseWorkingFolders reads none itself.
 */
#include "app/folder_choice.h"

#include <cstdlib>
#include <system_error>

#include "app/working_folder.h"
#include "core/common/install_folders.h"
#include "core/common/xdg_folders.h"
#include "core/link/link_config.h"

namespace tq::app {
namespace fs = std::filesystem;
namespace {

constexpr const char* kProgramFolderName = "tessa-quillon";

std::string WithSeparator(std::string folder) {
  // An empty folder becomes "/", and a folder already ending in "/" is left as it is.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool HoldsEveryPicture(const fs::path& folder) {
  std::error_code error;
  for (const std::string& file : BinFiles()) {
    // The error_code overload makes an unreadable path count as a missing picture rather than
    // throwing.
    if (!fs::is_regular_file(folder / file, error)) return false;
  }
  return true;
}

// The first candidate whose "bin" holds every picture; else the first, so that the start names the
// pictures that are missing where they were looked for first.
std::string PicturesFolder(const std::vector<fs::path>& candidates) {
  for (const fs::path& candidate : candidates) {
    if (HoldsEveryPicture(candidate)) return WithSeparator(candidate.string());
  }
  // With no candidates at all, the pictures folder is the empty string.
  return candidates.empty() ? std::string() : WithSeparator(candidates.front().string());
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

WorkingFolders OneWorkingFolder(std::string folder) {
  folder = WithSeparator(std::move(folder));
  WorkingFolders folders;
  folders.work = folder;
  folders.settings = folder;
  // Unlike the other folders, the saver folder has no trailing separator.
  folders.saver = folder + "saver";
  folders.pictures = folder;
  folders.to_create = {folder + "bin", folder + "tmp", folder + "saver"};
  return folders;
}

WorkingFolders ChooseWorkingFolders(const StartPlace& place) {
  const std::string current = WithSeparator(place.current_folder);
  std::error_code error;
  const bool settings_here = fs::is_regular_file(fs::path(current) / std::string(link::kConfigFileName), error);
  const std::string config = XdgFolder(XdgKind::Config, place.xdg_config_home, place.home);
  const std::string cache = XdgFolder(XdgKind::Cache, place.xdg_cache_home, place.home);
  const std::string data = XdgFolder(XdgKind::Data, place.xdg_data_home, place.home);
  if (settings_here || config.empty() || cache.empty() || data.empty()) {
    WorkingFolders folders = OneWorkingFolder(current);
    std::vector<fs::path> candidates{current};
    // In the one-folder layout, the current folder is tried before the shared data folders.
    candidates.insert(candidates.end(), place.shared_data.begin(), place.shared_data.end());
    folders.pictures = PicturesFolder(candidates);
    return folders;
  }

  WorkingFolders folders;
  folders.work = WithSeparator((fs::path(cache) / kProgramFolderName).string());
  folders.settings = WithSeparator((fs::path(config) / kProgramFolderName).string());
  folders.saver = (fs::path(data) / kProgramFolderName / "saver").string();
  std::vector<fs::path> candidates = place.shared_data;
  // In the XDG layout, the shared data folders are tried before the work folder.
  candidates.emplace_back(folders.work);
  folders.pictures = PicturesFolder(candidates);
  // The settings and work folders are created before the settings load, since the settings are
  // read from and cached there.
  folders.made_before_settings = {folders.settings, folders.work};
  folders.to_create = {folders.work + "tmp", folders.saver};
  folders.template_sources = place.shared_data;
  return folders;
}

StartPlace StartPlaceOfThisProcess() {
  StartPlace place;
  place.current_folder = WorkFolderAtStart();
  place.home = Environment("HOME");
  place.xdg_config_home = Environment("XDG_CONFIG_HOME");
  place.xdg_cache_home = Environment("XDG_CACHE_HOME");
  place.xdg_data_home = Environment("XDG_DATA_HOME");
  place.shared_data = SharedDataFolders(OwnExecutable());
  return place;
}

}  // namespace tq::app
