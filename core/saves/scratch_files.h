#pragma once
// The scratch files of the working folder's "tmp": the icon copies of the saver list ("~lico<n>._",
// "~lics<n>._"), the copy of the icon.sys being read ("~temp.i") and the copy of a saver under edit
// ("~psd._"). A front end removes them when it starts and when it ends, so "tmp" never grows with
// the cards listed.

#include <string>

namespace tq::saves {

// Removes the scratch files from `work_folder` + "tmp/" (`work_folder` ends in a separator). Other
// files there are left alone; a file that cannot be removed is skipped: it is only a copy.
void RemoveScratchFiles(const std::string& work_folder);

// Whether `file_name` (without folder) is one of the scratch files above.
bool IsScratchFileName(const std::string& file_name);

}  // namespace tq::saves
