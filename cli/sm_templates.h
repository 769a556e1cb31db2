#pragma once
// Where tq finds the SmartMedia format templates ("pcf4M.bin" ... "pcf32M.bin") to copy into a working
// folder that lacks them (see core/saves/template_supply.h).

#include <filesystem>
#include <string>
#include <vector>

namespace tq::cli {

// The folders searched, in order: $TQ_TEMPLATES alone when it is set; otherwise the installation's
// "share/tessa-quillon" beside tq's "bin", then, for a tq run from a build folder, that build's
// "workdir".
std::vector<std::filesystem::path> TemplateFolders();

// Copies each template `work_folder` lacks from the first folder of TemplateFolders that has it.
// Returns a line for each template copied, for the terminal.
std::vector<std::string> SupplyTemplates(const std::string& work_folder);

}  // namespace tq::cli
