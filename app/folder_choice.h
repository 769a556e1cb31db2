#pragma once
// Where the desktop program keeps its files. Started in a folder that holds its settings file
// ("RO2D.cfg") it works there as it always has: settings, cache file, "bin", "tmp" and "saver" in that
// one folder. Started anywhere else (from the menu the current folder is the home folder) it keeps
// them in the user's XDG folders and writes nothing else: settings in the config folder, the cache
// file, "tmp" and the undo file in the cache folder (the same working folder tq uses, so `tq undo`
// can take back a change made in the window), the file dialogs' "saver" folder in the data folder;
// its pictures and SmartMedia templates come from the installation.

#include <filesystem>
#include <string>
#include <vector>

namespace tq::app {

struct WorkingFolders {
  std::string work;      // cache file, "tmp", the undo file, SmartMedia templates; ends in '/'
  std::string settings;  // holds "RO2D.cfg"; ends in '/'
  std::string saver;     // where every file dialog starts
  std::string pictures;  // holds "bin" with the pictures; ends in '/'
  // Folders made when missing before the settings are read and the cache file opened: the settings
  // and working folders themselves when they lie in the XDG folders.
  std::vector<std::string> made_before_settings;
  // Folders made when missing as the window prepares its folders, in this order ("Cannot create" names
  // the first that fails).
  std::vector<std::string> to_create;
  // Where templates the working folder lacks are copied from; empty when the program works in a
  // folder of the user's choosing, which it leaves as it is.
  std::vector<std::filesystem::path> template_sources;
};

// The program's start as far as its folders go.
struct StartPlace {
  std::string current_folder;
  std::string home;             // $HOME
  std::string xdg_config_home;  // $XDG_CONFIG_HOME, empty when unset
  std::string xdg_cache_home;   // $XDG_CACHE_HOME
  std::string xdg_data_home;    // $XDG_DATA_HOME
  // The installation's (or build's) data folders, most specific first (SharedDataFolders).
  std::vector<std::filesystem::path> shared_data;
};

// Everything in `folder`, with "bin", "tmp" and "saver" in it: the program's behaviour when started
// in a folder that holds its settings file.
WorkingFolders OneWorkingFolder(std::string folder);

// The folders for a start at `place`. Without a home folder or XDG folders to go to, the current
// folder serves, as it always did.
WorkingFolders ChooseWorkingFolders(const StartPlace& place);

// The place this process started at: its current folder, environment and installation.
StartPlace StartPlaceOfThisProcess();

}  // namespace tq::app
