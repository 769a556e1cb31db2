/*
 * Gives the working folder each SmartMedia template it lacks, copying it from the first listed
 * folder that holds it as a regular file.
 */
#include "core/saves/template_supply.h"

#include <system_error>

#include "core/saves/pc_format_dialog.h"

namespace tq::saves {
namespace fs = std::filesystem;

std::vector<std::string> SupplyTemplates(const std::string& work_folder, const std::vector<fs::path>& folders) {
  std::vector<std::string> copied;
  for (const SmartMediaType& type : kSmartMediaTypes) {
    const fs::path wanted = fs::path(work_folder) / std::string(type.template_name);
    std::error_code error;
    // On an error this check reads as absent, so a copy is still tried.
    if (fs::exists(wanted, error)) continue;
    for (const fs::path& folder : folders) {
      const fs::path source = folder / std::string(type.template_name);
      if (!fs::is_regular_file(source, error)) continue;
      if (fs::copy_file(source, wanted, error)) copied.push_back("copied " + source.string() + " into the working folder");
      // The search stops at the first folder holding the file even if the copy fails, so no line
      // is added.
      break;
    }
  }
  return copied;
}

}  // namespace tq::saves
