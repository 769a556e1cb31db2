#pragma once
// The desktop program's working folder: the current directory at start, holding "RO2D.cfg", the cache
// file, the SmartMedia templates and the folders "bin" (pictures), "tmp" (scratch copies) and "saver"
// (where every file dialog starts).

#include <string>
#include <vector>

#include "core/common/result.h"

namespace tq::app {

enum class WorkFolderError { CannotCreate };
using WorkFolderStatus = Status<WorkFolderError>;

// The process's current directory with a trailing separator.
std::string WorkFolderAtStart();

// Creates each of `folders` (and the folders above it) where missing. The first that cannot be made
// stops the rest with "Cannot create " followed by its path.
WorkFolderStatus CreateFolders(const std::vector<std::string>& folders);

// Removes the scratch files the icon loader and the save update leave in "tmp" ("~lic*._", "~psd._",
// "~temp.i"). A file that cannot be removed stays, without a message: the next start tries again.
void DeleteScratchFiles(const std::string& work_folder);

// The data files the window and the scene read from "bin", as paths relative to the working folder.
const std::vector<std::string>& BinFiles();
// Those of BinFiles that `pictures_folder` lacks, in the same order.
std::vector<std::string> MissingBinFiles(const std::string& pictures_folder);

}  // namespace tq::app
