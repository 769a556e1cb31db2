/*
 * Gives the template folders to search and copies the missing templates into a working folder,
 * prefixing each copied name with "tq: " for the terminal.
 */
#include "cli/sm_templates.h"

#include <cstdlib>

#include "core/common/install_folders.h"
#include "core/saves/template_supply.h"

namespace tq::cli {

std::vector<std::filesystem::path> TemplateFolders() {
  // An empty TQ_TEMPLATES counts as unset.
  if (const char* chosen = std::getenv("TQ_TEMPLATES"); chosen && *chosen) return {chosen};
  return SharedDataFolders(OwnExecutable());
}

std::vector<std::string> SupplyTemplates(const std::string& work_folder) {
  std::vector<std::string> lines;
  for (const std::string& copied : saves::SupplyTemplates(work_folder, TemplateFolders())) lines.push_back("tq: " + copied);
  return lines;
}

}  // namespace tq::cli
