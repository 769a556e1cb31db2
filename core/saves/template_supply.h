#pragma once
// The SmartMedia format reads its templates ("pcf4M.bin" ... "pcf32M.bin") from the working folder.
// A working folder without them (a new one, or one kept in the user's cache) is given copies from the
// folders the installation or the build put them in.

#include <filesystem>
#include <string>
#include <vector>

namespace tq::saves {

// Copies each template `work_folder` lacks from the first of `folders` that has it. Returns a line for
// each template copied; a template found nowhere is left for the format to report, and one already in
// the working folder (perhaps the user's own) is left as it is.
std::vector<std::string> SupplyTemplates(const std::string& work_folder,
                                         const std::vector<std::filesystem::path>& folders);

}  // namespace tq::saves
