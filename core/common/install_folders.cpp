/*
 * Locates the shared data folders relative to the running executable, whose path is read from the
 * /proc/self/exe link.
 */
#include "core/common/install_folders.h"

#include <system_error>

namespace tq {
namespace fs = std::filesystem;

std::vector<fs::path> SharedDataFolders(const fs::path& executable) {
  if (executable.empty()) return {};
  // The folder two levels up: /usr/bin/tq gives /usr.
  const fs::path above = executable.parent_path().parent_path();
  return {above / "share" / "tessa-quillon", above / "workdir"};
}

fs::path OwnExecutable() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self;
}

}  // namespace tq
