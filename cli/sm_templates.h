#pragma once
// Where tq finds the SmartMedia format templates ("pcf4M.bin" ... "pcf32M.bin"). The format reads
// them from the working folder; a working folder without them (a new one, or --workdir) is given
// copies from the folder the installation or the build put them in.

#include <string>
#include <vector>

namespace tq::cli {

// The folders searched, in order: $TQ_TEMPLATES alone when it is set; otherwise the installation's
// "share/tessa-quillon" beside tq's "bin", then the build's template folder.
std::vector<std::string> TemplateFolders();

// Copies each template `work_folder` lacks from the first folder that has it. Returns a line for
// each template copied, for the terminal; a template found nowhere is left for the format to report.
std::vector<std::string> SupplyTemplates(const std::string& work_folder);

}  // namespace tq::cli
