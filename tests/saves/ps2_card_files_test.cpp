// The PC-file ends of the PS2 card's stream operations: a file written is complete or absent (a good
// file already there survives a failed export), and a file that cannot be opened or written fails
// with its path in the message, before the card is touched.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "core/saves/ps2_card_files.h"
#include "tests/ps2fs/ps2fs_support.h"

namespace tq::saves {
namespace {

using ps2fs::FsError;
using ps2fs::TfileIP;
using namespace ps2fs::fstest;

// Tests the functions that move a saver or a single entry between the card and a PC file, in both
// directions. SetUp formats a card, imports one saver holding A (3000 bytes) and B (10 bytes), and
// makes an empty output folder, so every test starts from a known card and a folder whose listing
// can be checked afterwards. Exports are compared with the card's own stream exports; failed
// exports are checked for their error code, for the file already at the path and for leftover
// temporaries; open failures are checked for the path in the message and for no card page written.
// The last test carries both kinds of file back onto the card.
class Ps2CardFilesTest : public FormattedCardTest {
 protected:
  void SetUp() override {
    // The base SetUp must run first, so that the formatted card exists before the saver is
    // imported into it.
    FormattedCardTest::SetUp();
    ImportSaver({kSaver, {{"A", Pattern(3000, 1)}, {"B", Pattern(10, 2)}}});
    folder_ = std::filesystem::path(TempFile("out"));
    std::filesystem::create_directories(folder_);
  }
  std::string OutFile(const std::string& name) const { return (folder_ / name).string(); }
  // Directory iteration order is unspecified; callers that compare more than one name sort the
  // list first.
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }

  static constexpr const char* kSaver = "BASLUS-20001SAVE";
  std::filesystem::path folder_;
};

TEST_F(Ps2CardFilesTest, AnExportWritesWhatTheCardGivesAndNothingElse) {
  const TfileIP saver = FindRootEntry(kSaver);
  const TfileIP file = FindChildEntry(kSaver, "A");
  std::ostringstream saver_bytes;
  std::ostringstream file_bytes;
  // Stream exports straight from fm_ give the reference bytes that the file exports must reproduce
  // exactly.
  ASSERT_TRUE(fm_.ExportSaver(saver_bytes, saver).ok());
  ASSERT_TRUE(fm_.ExportEntry(file_bytes, file).ok());

  auto saver_written = ExportSaverToFile(fm_, OutFile("save.psu"), saver);
  ASSERT_TRUE(saver_written.ok()) << saver_written.message();
  auto file_written = ExportEntryToFile(fm_, OutFile("a.bin"), file);
  ASSERT_TRUE(file_written.ok()) << file_written.message();
  EXPECT_EQ(ReadFileBytes(OutFile("save.psu")), StreamBytes(saver_bytes));
  EXPECT_EQ(ReadFileBytes(OutFile("a.bin")), StreamBytes(file_bytes));
  std::vector<std::string> names = FilesInFolder();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "save.psu"})) << "no temporary file is left";
}

TEST_F(Ps2CardFilesTest, AFailedExportLeavesTheFileThatWasThereAndNoTemporary) {
  // A 700-byte file stands at the path before each case, so a failed export that touched it would
  // show.
  const ByteVector earlier = Pattern(700, 9);
  struct Case {
    const char* what;
    std::function<ps2fs::FsStatus(const std::string&)> run;
    FsError expected;
  };
  const Case cases[] = {
      {"a file exported as a saver",
       [&](const std::string& path) { return ExportSaverToFile(fm_, path, FindChildEntry(kSaver, "A")); },
       FsError::WrongEntry},
      {"a saver exported as a file",
       [&](const std::string& path) { return ExportEntryToFile(fm_, path, FindRootEntry(kSaver)); },
       FsError::WrongEntry},
      {"a saver export stopped after its \".\" and \"..\"",
       [&](const std::string& path) {
         const TfileIP saver = FindRootEntry(kSaver);
         int events = 0;
         fm_.OnFilebarprocess = [&](TfileIP&, int&, int&, int&, bool& isbreak) {
           // Asks the export to stop on the fourth progress callback; the expected result is
           // Aborted.
           if (++events == 4) isbreak = true;
         };
         auto stopped = ExportSaverToFile(fm_, path, saver);
         // Resetting the callback keeps later cases from being interrupted.
         fm_.OnFilebarprocess = nullptr;
         return stopped;
       },
       FsError::Aborted},
      {"a file whose chain loops",
       [&](const std::string& path) {
         const TfileIP file = FindChildEntry(kSaver, "A");
         // The low 16 bits of the first cluster's FAT value give the next cluster in A's chain.
         const std::uint32_t second = View().Fat(file.firstCluster) & 0xFFFF;
         // Points that cluster back at the first, with the top bit that marks a cluster in use, so
         // the chain A follows never ends.
         SetFatEntry(Image(), second, file.firstCluster | 0x80000000u);
         // Rescans so the session sees the FAT as it now stands in the image.
         Scan();
         return ExportEntryToFile(fm_, path, file);
       },
       FsError::Corrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = OutFile("kept.psu");
    // The earlier file is written again for each case, so every case starts from the same bytes.
    WriteFileBytes(path, earlier);
    auto exported = c.run(path);
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.code(), c.expected) << exported.message();
    EXPECT_EQ(ReadFileBytes(path), earlier);
    // Only the earlier file may remain: no temporary is left beside it.
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"kept.psu"}));
  }
}

TEST_F(Ps2CardFilesTest, AFileThatCannotBeOpenedIsNamedAndTheCardIsNotTouched) {
  // Neither the folder chain nor the missing file exists, so exports cannot open their target and
  // imports cannot open their source.
  const std::string nowhere = OutFile("no/such/folder/x.psu");
  const std::string missing = OutFile("missing.psu");
  struct Case {
    const char* what;
    std::function<ps2fs::FsStatus()> run;
    std::string path;
  };
  const Case cases[] = {
      {"saver export", [&] { return ExportSaverToFile(fm_, nowhere, FindRootEntry(kSaver)); }, nowhere},
      {"file export", [&] { return ExportEntryToFile(fm_, nowhere, FindChildEntry(kSaver, "B")); }, nowhere},
      {"saver import",
       [&] {
         // The saver import targets the card's root.
         TfileIP root = TfileIP::Root();
         return ImportSaverFromFile(fm_, missing, root);
       },
       missing},
      {"file import",
       [&] {
         // A file import goes into the saver through its ".." entry.
         TfileIP dotdot = FindChildEntry(kSaver, "..");
         return ImportEntryFromFile(fm_.Volume(), missing, dotdot);
       },
       missing},
  };
  const ByteVector card_before = ReadFileBytes(Image());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scan();
    // Draining the trace first means the check below sees only the pages this case writes.
    bench_.TakeTrace();
    auto status = c.run();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.code(), FsError::FileIo);
    EXPECT_NE(status.message().find(c.path), std::string::npos) << status.message();
    // The failure must come before any page of the card is written.
    EXPECT_TRUE(PagesWritten(bench_.TakeTrace()).empty());
  }
  EXPECT_TRUE(ReadFileBytes(Image()) == card_before);
  // Failed exports must not even create the missing folders under the output folder.
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(Ps2CardFilesTest, ExportedFilesImportAgain) {
  ASSERT_TRUE(ExportSaverToFile(fm_, OutFile("save.psu"), FindRootEntry(kSaver)).ok());
  ASSERT_TRUE(ExportEntryToFile(fm_, OutFile("b.bin"), FindChildEntry(kSaver, "B")).ok());
  // The saver is deleted and the card rescanned, so the import must recreate it.
  ASSERT_TRUE(fm_.DeleteSaver(FindRootEntry(kSaver)).ok());
  Scan();

  TfileIP root = TfileIP::Root();
  auto saver = ImportSaverFromFile(fm_, OutFile("save.psu"), root);
  ASSERT_TRUE(saver.ok()) << saver.message();
  // The import fills in the root entry passed to it with the saver it created.
  EXPECT_EQ(root.name, kSaver);
  // B is removed from the restored saver, so importing b.bin puts it back.
  ASSERT_TRUE(fm_.Volume().DeleteEntry(FindChildEntry(kSaver, "B")).ok());
  TfileIP dotdot = FindChildEntry(kSaver, "..");
  auto file = ImportEntryFromFile(fm_.Volume(), OutFile("b.bin"), dotdot);
  ASSERT_TRUE(file.ok()) << file.message();

  std::ostringstream back;
  ASSERT_TRUE(fm_.ExportEntry(back, FindChildEntry(kSaver, "B")).ok());
  const ByteVector data = StreamBytes(back);
  // 512 header bytes and one 1024-byte cluster for B's 10 bytes.
  ASSERT_EQ(data.size(), 512u + 1024u);
  EXPECT_TRUE(std::equal(data.begin() + 512, data.begin() + 522, Pattern(10, 2).begin()));
  std::ostringstream a;
  ASSERT_TRUE(fm_.ExportEntry(a, FindChildEntry(kSaver, "A")).ok());
  const ByteVector a_data = StreamBytes(a);
  // A, which was never removed, still holds its 3000 bytes after the header.
  EXPECT_TRUE(std::equal(a_data.begin() + 512, a_data.begin() + 512 + 3000, Pattern(3000, 1).begin()));
}

}  // namespace
}  // namespace tq::saves
