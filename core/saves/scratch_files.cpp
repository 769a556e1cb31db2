#include "core/saves/scratch_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace tq::saves {

bool IsScratchFileName(const std::string& file_name) {
  if (file_name == "~temp.i" || file_name == "~psd._") return true;
  // "~lic*._": the icon copies, numbered by the saver list.
  return file_name.size() >= 6 && file_name.starts_with("~lic") && file_name.ends_with("._");
}

void RemoveScratchFiles(const std::string& work_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(fs::path(work_folder) / "tmp", error);
  if (error) return;
  // Collected first: a folder changed while it is read may list its entries more than once or not at all.
  std::vector<fs::path> scratch;
  for (const fs::directory_entry& entry : entries) {
    std::error_code ignored;
    if (!entry.is_directory(ignored) && IsScratchFileName(entry.path().filename().string())) {
      scratch.push_back(entry.path());
    }
  }
  for (const fs::path& path : scratch) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

}  // namespace tq::saves
