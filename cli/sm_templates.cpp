#include "cli/sm_templates.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/saves/pc_format_dialog.h"

namespace tq::cli {
namespace fs = std::filesystem;

std::vector<std::string> TemplateFolders() {
  if (const char* chosen = std::getenv("TQ_TEMPLATES"); chosen && *chosen) return {chosen};
  std::vector<std::string> folders;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) folders.push_back((program.parent_path().parent_path() / "share" / "tessa-quillon").string());
#ifdef TQ_BUILD_TEMPLATE_DIR
  folders.push_back(TQ_BUILD_TEMPLATE_DIR);
#endif
  return folders;
}

std::vector<std::string> SupplyTemplates(const std::string& work_folder) {
  std::vector<std::string> copied;
  const std::vector<std::string> folders = TemplateFolders();
  for (const saves::SmartMediaType& type : saves::kSmartMediaTypes) {
    const fs::path wanted = fs::path(work_folder) / std::string(type.template_name);
    std::error_code error;
    if (fs::exists(wanted, error)) continue;
    for (const std::string& folder : folders) {
      const fs::path source = fs::path(folder) / std::string(type.template_name);
      if (!fs::is_regular_file(source, error)) continue;
      if (fs::copy_file(source, wanted, error)) copied.push_back("tq: copied " + source.string() + " into the working folder");
      break;
    }
  }
  return copied;
}

}  // namespace tq::cli
