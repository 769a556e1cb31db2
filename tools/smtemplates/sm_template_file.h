#pragma once
// Writing templates to disk. A template is written under a temporary name and renamed into place,
// so an interrupted build never leaves a short template where the PC format would read it.

#include <filesystem>
#include <span>

#include "tools/smtemplates/sm_page.h"
#include "tools/smtemplates/template_error.h"

namespace tq::smtemplates {

TemplateStatus WriteTemplateFile(const std::filesystem::path& path,
                                 std::span<const PageRecord> pages);

// Builds every template and writes each under its own name into folder, creating the folder.
TemplateStatus WriteAllTemplates(const std::filesystem::path& folder);

}  // namespace tq::smtemplates
