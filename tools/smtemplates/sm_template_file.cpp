/*
 * Writes templates as raw page records, one after another with no header. Each file is written
 * fully under a ".tmp" name and only then renamed onto its real name. Every failure path removes
 * the temporary file and reports a kWriteFailed message naming the real path.
 */
#include "tools/smtemplates/sm_template_file.h"

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/smtemplates/sm_geometry.h"
#include "tools/smtemplates/sm_template.h"

namespace tq::smtemplates {
namespace {

Failure<TemplateError> WriteFailure(const std::filesystem::path& path, const std::string& reason) {
  return Fail(TemplateError::kWriteFailed, "Cannot write " + path.string() + ": " + reason);
}

}  // namespace

TemplateStatus WriteTemplateFile(const std::filesystem::path& path,
                                 std::span<const PageRecord> pages) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    // trunc empties any temporary file left over from an earlier run.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return WriteFailure(path, "the file cannot be created.");
    for (const PageRecord& page : pages) {
      out.write(reinterpret_cast<const char*>(page.data()),
                static_cast<std::streamsize>(page.size()));
    }
    // Flushing first makes a failed write of buffered data show in the stream state checked next.
    out.flush();
    if (!out) {
      // The stream is closed first so the file is no longer held open while it is removed.
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return WriteFailure(path, "the disk refused the data (is it full?).");
    }
  }
  std::error_code error;
  // std::filesystem::rename replaces an existing template at path, so readers see either the old
  // file or the complete new one.
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return WriteFailure(path, error.message() + ".");
  }
  return TemplateStatus::Ok();
}

TemplateStatus WriteAllTemplates(const std::filesystem::path& folder) {
  std::error_code error;
  // create_directories does not treat an existing folder as an error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    return Fail(TemplateError::kWriteFailed,
                "Cannot create the folder " + folder.string() + ": " + error.message() + ".");
  }
  // Stops at the first failure; templates written before it stay on disk.
  for (const SmGeometry& geometry : TemplateGeometries()) {
    TemplateResult<std::vector<PageRecord>> pages = BuildTemplate(geometry);
    if (!pages) return pages.failure();
    TemplateStatus written = WriteTemplateFile(folder / geometry.template_name, *pages);
    if (!written) return written;
  }
  return TemplateStatus::Ok();
}

}  // namespace tq::smtemplates
