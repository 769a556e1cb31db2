// PS2 save files on their way to the card: a ".psu" file, or one of no known format, is left on the
// PC and read as the card takes it; a file of another tool's format is converted into an unnamed
// scratch file in the ".psu" layout that goes with the save; a PS1 save and a file that cannot be read are refused with
// their reason, and leave no temporary file behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/formats/psu.h"
#include "core/formats/save_files.h"
#include "core/saves/save_file_io.h"
#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;

const SaverContents& Contents() {
  static const SaverContents contents{"BESLES-00001",
                                      {{"ICON.SYS", IconSysBytes("TITLE", "_SCE8")}, {"DATA", Pattern(3000, 4)}}};
  return contents;
}

// The names and data of a save file's entries: what every format keeps.
std::vector<std::pair<std::string, ByteVector>> NamesAndData(const ByteVector& psu) {
  std::vector<std::pair<std::string, ByteVector>> entries;
  for (const EntrySummary& entry : SummariseSaveFile(psu)) entries.emplace_back(entry.name, entry.data);
  return entries;
}

class Ps2SaveFileTest : public SaverSessionTest {
 protected:
  // Temporary files go to a folder of the test's own, so what is left there can be seen.
  void SetUp() override {
    SaverSessionTest::SetUp();
    temporary_folder_ = TempFile("tmp");
    std::filesystem::create_directories(temporary_folder_);
    const char* previous = std::getenv("TMPDIR");
    previous_tmpdir_ = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("TMPDIR", temporary_folder_.c_str(), 1);
  }
  void TearDown() override {
    if (previous_tmpdir_) {
      ::setenv("TMPDIR", previous_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    SaverSessionTest::TearDown();
  }
  std::size_t TemporaryFiles() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(temporary_folder_),
                                                  std::filesystem::directory_iterator()));
  }

  ByteVector OtherFormat(const char* file_name) {
    const auto save = formats::psu::Read(BuildSaverFile(Contents()));
    const auto written = formats::WritePs2Save(save.value(), file_name);
    return written.value();
  }

  std::string temporary_folder_;
  std::optional<std::string> previous_tmpdir_;
};

TEST_F(Ps2SaveFileTest, PsuFilesStayOnThePcAndOtherFormatsAreConverted) {
  const ByteVector psu = BuildSaverFile(Contents());
  ByteVector padded = psu;
  padded.resize(psu.size() + 700, 0xEE);
  // No format's marks, and a name where a ".psu" has it.
  ByteVector no_format(2000, 0);
  const std::string odd = "ODD";
  std::copy(odd.begin(), odd.end(), no_format.begin() + 64);
  const struct Case {
    const char* file_name;
    ByteVector content;
    bool converted;
    std::string name;
  } cases[] = {
      {"a.psu", psu, false, "BESLES-00001"},
      {"a.psd", psu, false, "BESLES-00001"},
      // Bytes past what the headers announce still count for the free-space test.
      {"padded.psu", padded, false, "BESLES-00001"},
      {"notes.txt", no_format, false, "ODD"},
      {"a.max", OtherFormat("a.max"), true, "BESLES-00001"},
      {"a.cbs", OtherFormat("a.cbs"), true, "BESLES-00001"},
      {"a.psv", OtherFormat("a.psv"), true, "BESLES-00001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    const std::string path = WriteSaveFile(c.file_name, c.content);
    const auto loaded = LoadSaveForPs2Card(path);
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_EQ(loaded->name, c.name);
    EXPECT_EQ(loaded->converted, c.converted);
    const ByteVector on_card = PsuBytes(loaded->psu);
    EXPECT_EQ(loaded->psu.size(), on_card.size());
    if (c.converted) {
      EXPECT_TRUE(loaded->psu.path().empty()) << "a converted save is laid out in a scratch file without a name";
      EXPECT_EQ(TemporaryFiles(), 0u) << "nothing in the temporary folder can be left behind";
      EXPECT_EQ(NamesAndData(on_card), NamesAndData(psu));
    } else {
      EXPECT_EQ(loaded->psu.path(), path) << "the file is read as the card takes it";
      EXPECT_EQ(on_card, c.content);
    }
  }
}

TEST_F(Ps2SaveFileTest, ScratchFileGoesWithTheLastSourceOfTheSave) {
  // The scratch file has no name to look for: what holds it is its descriptor.
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const std::string path = WriteSaveFile("a.sps", OtherFormat("a.sps"));
  const auto open_before = open_descriptors();
  std::optional<PsuSource> kept;
  {
    auto loaded = LoadSaveForPs2Card(path);
    ASSERT_TRUE(loaded) << loaded.message();
    kept.emplace(std::move(loaded->psu));
  }
  // The source it was moved from went without taking the file along.
  EXPECT_EQ(open_descriptors(), open_before + 1);
  EXPECT_EQ(NamesAndData(PsuBytes(*kept)), NamesAndData(BuildSaverFile(Contents())));
  EXPECT_EQ(NamesAndData(PsuBytes(*kept)), NamesAndData(BuildSaverFile(Contents()))) << "each reading starts afresh";
  kept.reset();
  EXPECT_EQ(open_descriptors(), open_before) << "closed, the file is freed";
  EXPECT_EQ(TemporaryFiles(), 0u);
}

TEST_F(Ps2SaveFileTest, PsuFileIsReadWhenTheCardTakesIt) {
  const std::string path = WriteSaveFile("a.psu", BuildSaverFile(Contents()));
  const auto loaded = LoadSaveForPs2Card(path);
  ASSERT_TRUE(loaded) << loaded.message();
  std::filesystem::remove(path);
  EXPECT_TRUE(loaded->psu.Open() == nullptr);
  EXPECT_EQ(loaded->psu.CannotReadMessage(), "The save file " + path + " cannot be read.");
}

TEST_F(Ps2SaveFileTest, Ps1SavesAndUnreadableFilesAreRefused) {
  formats::Ps1Save ps1;
  ps1.blocks = Pattern(8192, 3);
  ps1.blocks[0] = 'S';
  ps1.blocks[1] = 'C';
  ps1.dir_frame = formats::MakePs1DirectoryFrame("BASLUS-01066TNHXG01", 1);
  ByteVector damaged_max = OtherFormat("a.max");
  damaged_max.resize(damaged_max.size() / 2);
  // Cut short, each found out at another step: inside the stream, the body, a file's data.
  ByteVector cut_cbs = OtherFormat("a.cbs");
  cut_cbs.resize(cut_cbs.size() - 8);
  ByteVector cut_sps = OtherFormat("a.sps");
  cut_sps.resize(cut_sps.size() - 100);
  ByteVector cut_psv = OtherFormat("a.psv");
  cut_psv.resize(cut_psv.size() - 1);
  const std::string missing = TempFile("missing.psu");
  const struct Case {
    const char* what;
    std::string path;
    formats::FormatError code;
    std::string message_start;
  } cases[] = {
      {"PS1 .mcs", WriteSaveFile("a.mcs", formats::WritePs1Save(ps1, "a.mcs").value()), formats::FormatError::Unsupported,
       "\"" + TempFile("a.mcs") + "\" holds a PS1 save; it goes onto a PS1 card."},
      {"PS1 .psv", WriteSaveFile("a.psv", formats::WritePs1Save(ps1, "a.psv").value()), formats::FormatError::Unsupported,
       "\"" + TempFile("a.psv") + "\" holds a PS1 save; it goes onto a PS1 card."},
      {"no file", missing, formats::FormatError::FileIo, "\"" + missing + "\" does not exist or is not a file."},
      {"damaged .max", WriteSaveFile("half.max", damaged_max), formats::FormatError::ChecksumMismatch,
       "\"" + TempFile("half.max") + "\": "},
      {"cut .cbs", WriteSaveFile("cut.cbs", cut_cbs), formats::FormatError::TooShort,
       "\"" + TempFile("cut.cbs") + "\": The .cbs file's compressed files end early"},
      {"cut .sps", WriteSaveFile("cut.sps", cut_sps), formats::FormatError::TooShort,
       "\"" + TempFile("cut.sps") + "\": The .sps/.xps file ends at byte"},
      {"cut .psv", WriteSaveFile("cut.psv", cut_psv), formats::FormatError::TooShort,
       "\"" + TempFile("cut.psv") + "\": The .psv file places the"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto loaded = LoadSaveForPs2Card(c.path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.code(), c.code) << loaded.message();
    EXPECT_EQ(loaded.message().rfind(c.message_start, 0), 0u) << loaded.message();
    EXPECT_EQ(TemporaryFiles(), 0u) << "a refused file leaves nothing behind";
  }
}

}  // namespace
}  // namespace tq::saves::testing
