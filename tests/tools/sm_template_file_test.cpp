/*
 * Tests how templates are written to disk. WriteAllTemplates must create missing folders and leave
 * each template under its name, byte for byte what BuildTemplate yields. WriteTemplateFile must
 * replace an old file whole, and on failure it must return kWriteFailed with the path in the
 * message and create nothing. Each fixture test works in its own temporary folder, emptied before
 * it runs and removed after. The last test compares the templates the build generated into its
 * working folder with what the library builds now, and it is skipped when none were generated.
 */
#include "tests/support/file_bytes.h"
#include "tools/smtemplates/sm_template_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/smtemplates/sm_geometry.h"
#include "tools/smtemplates/sm_template.h"

namespace tq::smtemplates {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  return ::tq::testing::ReadFileBytes(path);
}

// Whole records, data and spare, are concatenated in page order, which is the layout the tests
// expect on disk.
std::vector<std::uint8_t> Flatten(const std::vector<PageRecord>& pages) {
  std::vector<std::uint8_t> bytes;
  for (const PageRecord& page : pages) bytes.insert(bytes.end(), page.begin(), page.end());
  return bytes;
}

class SmTemplateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep parallel runs apart, and removing first clears
    // whatever a crashed run left behind.
    folder_ = fs::temp_directory_path() /
              ("tq-smtemplates-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(SmTemplateFileTest, WritesEveryTemplateCompleteUnderItsName) {
  // Neither level exists yet, so the writer has to create both.
  const fs::path out = folder_ / "workdir" / "nested";
  const TemplateStatus status = WriteAllTemplates(out);
  ASSERT_TRUE(status.ok()) << status.message();

  for (const SmGeometry& geometry : TemplateGeometries()) {
    SCOPED_TRACE(std::string(geometry.template_name));
    const fs::path file = out / geometry.template_name;
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), kTemplatePages * kPageRecordBytes);
    auto pages = BuildTemplate(geometry);
    ASSERT_TRUE(pages.ok());
    EXPECT_TRUE(ReadAll(file) == Flatten(*pages)) << "file differs from the built template";
  }
  // Any file without .bin, such as a leftover temporary, fails here.
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(entry.path().extension(), ".bin") << "left behind: " << entry.path();
  }
}

// An earlier run that was cut short leaves an old template and possibly its half-written temporary.
TEST_F(SmTemplateFileTest, ReplacesOldFilesWholeAfterAnInterruptedRun) {
  const fs::path file = folder_ / "pcf8M.bin";
  // The junk is 100 bytes longer than a template, so a write that did not truncate would leave
  // trailing junk and fail the comparison.
  const std::string junk(kTemplatePages * kPageRecordBytes + 100, 'x');
  { std::ofstream(file, std::ios::binary) << junk; }
  { std::ofstream(folder_ / "pcf8M.bin.tmp", std::ios::binary) << junk; }
  auto pages = BuildTemplate(*FindGeometry(8));
  ASSERT_TRUE(pages.ok());
  ASSERT_TRUE(WriteTemplateFile(file, *pages).ok());
  EXPECT_TRUE(ReadAll(file) == Flatten(*pages));
}

TEST_F(SmTemplateFileTest, ReportsAFolderThatCannotBeMade) {
  // A regular file standing where a folder must be made makes folder creation fail.
  const fs::path blocker = folder_ / "occupied";
  { std::ofstream(blocker) << "a file where the folder should go"; }
  const TemplateStatus status = WriteAllTemplates(blocker / "workdir");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.code(), TemplateError::kWriteFailed);
  EXPECT_NE(status.message().find(blocker.string()), std::string::npos) << status.message();
}

TEST_F(SmTemplateFileTest, ReportsAFileThatCannotBeWrittenAndLeavesNothingBehind) {
  const fs::path file = folder_ / "missing-folder" / "pcf4M.bin";
  auto pages = BuildTemplate(*FindGeometry(4));
  ASSERT_TRUE(pages.ok());
  const TemplateStatus status = WriteTemplateFile(file, *pages);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.code(), TemplateError::kWriteFailed);
  EXPECT_NE(status.message().find(file.string()), std::string::npos) << status.message();
  // Unlike WriteAllTemplates, WriteTemplateFile must not create a missing parent folder.
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

// The build runs the generator into the working folder; what it left there must be what the library
// builds now, or the PC format would program stale pages.
TEST(SmTemplateBuildOutput, WorkingFolderHoldsTheCurrentTemplates) {
  const fs::path workdir = fs::path(TQ_BINARY_DIR) / "workdir";
  if (!fs::exists(workdir / "pcf4M.bin")) {
    GTEST_SKIP() << "the templates have not been generated into " << workdir
                 << " (build the sm_templates target)";
  }
  for (const SmGeometry& geometry : TemplateGeometries()) {
    auto pages = BuildTemplate(geometry);
    ASSERT_TRUE(pages.ok());
    EXPECT_TRUE(ReadAll(workdir / geometry.template_name) == Flatten(*pages))
        << geometry.template_name;
  }
}

}  // namespace
}  // namespace tq::smtemplates
