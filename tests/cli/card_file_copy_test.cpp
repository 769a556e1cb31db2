// tq copy between card files and the adapter's media: the savers arrive as the source's backups have
// them, the copy is the target's write (its undo takes it back); PS1 saves go between PS1 cards only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/card_file_support.h"
#include "tests/cli/tq_runner.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;

// Each test starts with an adapter directory holding a PS2 card at adapter/card-port.img, empty
// PS2 card files a.ps2, b.mcd and c.ps2, an empty PS1 d.mcr, and three saves restored onto a.ps2.
class CardFileCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_.file("adapter"));
    ASSERT_EQ(RunTq({"mkcard", "ps2", temp_.file("adapter/card-port.img")}).exit_code, 0);
    // A fatal ASSERT in SetUp returns from SetUp, and gtest then skips the test body.
    for (const char* card : {"a.ps2", "b.mcd", "c.ps2"}) ASSERT_EQ(RunTq({"mkcard", "ps2", temp_.file(card)}).exit_code, 0);
    ASSERT_EQ(RunTq({"mkcard", "ps1", temp_.file("d.mcr")}).exit_code, 0);
    std::vector<std::string> restore = {"--card", temp_.file("a.ps2"), "--workdir", temp_.file("work"), "--yes", "restore"};
    const char* names[] = {"BASLUS-50001ONE", "BASLUS-50002TWO", "BASLUS-50003THREE"};
    // For i = 0, 1, 2 the DATA Pattern gets 3000, 23000 and 43000 with seeds 1, 8 and 15, and
    // icon.sys gets seeds 0, 7 and 14.
    for (int i = 0; i < 3; ++i) {
      restore.push_back(temp_.file(std::string(names[i]) + ".psu"));
      WriteFileBytes(restore.back(), BuildSaverFile({names[i], {{"icon.sys", Pattern(964, 7 * i)},
                                                                {"DATA", Pattern(3000 + 20000 * i, 7 * i + 1)}}}));
    }
    const TqRun restored = RunTq(restore);
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
  }
  // Unlike the commands test's Tq, this adds no --card, so callers pass the medium themselves. The
  // arguments are taken by value so they can be prepended to.
  TqRun Tq(std::vector<std::string> arguments) const {
    // The global options go at the front, ahead of the medium options and the command.
    arguments.insert(arguments.begin(), {"--workdir", temp_.file("work"), "--yes"});
    return RunTq(arguments);
  }
  // Every save of a medium ("--card FILE", or the adapter's with "--medium"), backed up, by name.
  std::map<std::string, Bytes> Saves(const std::vector<std::string>& medium, bool ps1 = false) {
    // Each call gets a fresh numbered directory, so backups of different media never mix.
    const std::string out = temp_.file("saves-" + std::to_string(backups_++));
    fs::create_directories(out);
    std::vector<std::string> arguments = medium;
    arguments.insert(arguments.end(), {"backup", "--all", out});
    const TqRun run = Tq(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::map<std::string, Bytes> saves;
    for (const auto& entry : fs::directory_iterator(out)) {
      saves[entry.path().stem().string()] = ComparableSave(ps1, ReadFileBytes(entry.path().string()));
    }
    return saves;
  }
  // Card names a file in the test directory. Adapter names the virtual adapter's PS2 medium.
  std::vector<std::string> Card(const std::string& name) const { return {"--card", temp_.file(name)}; }
  std::vector<std::string> Adapter() const { return {"--adapter", "virtual:" + temp_.file("adapter"), "--medium", "ps2"}; }

  TempDir temp_;
  int backups_ = 0;
};

// The saves go from a.ps2 to the raw b.mcd, then to the adapter's PS2 card, then one save to
// c.ps2. Finally b's undo is checked.
TEST_F(CardFileCopy, FileToFileToTheCardPortAndBackEqualTheOriginals) {
  const auto originals = Saves(Card("a.ps2"));
  ASSERT_EQ(originals.size(), 3u);

  const TqRun to_raw = Tq({"copy", "--from", temp_.file("a.ps2"), "--to", temp_.file("b.mcd")});
  ASSERT_EQ(to_raw.exit_code, 0) << to_raw.output;
  // The output reports the count of saves copied, three here.
  EXPECT_THAT(to_raw.output, HasSubstr("3 copied"));
  EXPECT_EQ(Saves(Card("b.mcd")), originals);

  // With --adapter given, --to ps2 names the adapter's medium instead of a file.
  const TqRun to_port = Tq({"--adapter", "virtual:" + temp_.file("adapter"), "copy", "--from", temp_.file("b.mcd"), "--to", "ps2"});
  ASSERT_EQ(to_port.exit_code, 0) << to_port.output;
  EXPECT_EQ(Saves(Adapter()), originals);

  // The trailing save name limits the copy to that one save.
  const TqRun back = Tq({"--adapter", "virtual:" + temp_.file("adapter"), "copy", "--from", "ps2", "--to",
                         temp_.file("c.ps2"), "BASLUS-50002TWO"});
  ASSERT_EQ(back.exit_code, 0) << back.output;
  const auto on_c = Saves(Card("c.ps2"));
  ASSERT_EQ(on_c.size(), 1u);
  // at() would throw if the name were missing, which is why the size is asserted first.
  EXPECT_EQ(on_c.at("BASLUS-50002TWO"), originals.at("BASLUS-50002TWO"));

  // The copy onto b.mcd was b's write; the copies since were other cards'.
  const TqRun undone = Tq({"--card", temp_.file("b.mcd"), "undo"});
  ASSERT_EQ(undone.exit_code, 0) << undone.output;
  EXPECT_TRUE(Saves(Card("b.mcd")).empty());
  EXPECT_EQ(Saves(Card("a.ps2")), originals);
}

TEST_F(CardFileCopy, Ps1SavesGoBetweenPs1CardFilesAndThePs1CardInThePort) {
  // Two saves on a .gme; a copy to the raw d.mcr, then to the PS1 card in the card port.
  ASSERT_EQ(RunTq({"mkcard", "ps1", temp_.file("e.gme")}).exit_code, 0);
  std::vector<std::string> restore = {"--card", temp_.file("e.gme"), "restore"};
  for (int i = 0; i < 2; ++i) {
    // For i = 0 and 1 the names are BESLES-50000PS1 and BESLES-50001PS1, with sizes 8192 and
    // 16384.
    const std::string name = "BESLES-5000" + std::to_string(i) + "PS1";
    restore.push_back(temp_.file(name + ".ps1"));
    WriteFileBytes(restore.back(), ps1::testing::MakeSaverFile(name, (i + 1) * 8192, i + 1, 30 + i));
  }
  // Tq adds no card, so this restore list carries its own --card e.gme.
  ASSERT_EQ(Tq(restore).exit_code, 0);
  const auto originals = Saves(Card("e.gme"), true);
  ASSERT_EQ(originals.size(), 2u);

  const TqRun to_file = Tq({"copy", "--from", temp_.file("e.gme"), "--to", temp_.file("d.mcr")});
  ASSERT_EQ(to_file.exit_code, 0) << to_file.output;
  EXPECT_EQ(Saves(Card("d.mcr"), true), originals);

  // The PS2 image in the port is removed first so mkcard makes a PS1 card at the same path.
  fs::remove(temp_.file("adapter/card-port.img"));
  ASSERT_EQ(RunTq({"mkcard", "ps1", temp_.file("adapter/card-port.img")}).exit_code, 0);
  const TqRun to_port = Tq({"--adapter", "virtual:" + temp_.file("adapter"), "copy", "--from", temp_.file("d.mcr"),
                            "--to", "ps1", "BESLES-50001PS1"});
  ASSERT_EQ(to_port.exit_code, 0) << to_port.output;
  // The port is read back with --medium ps1 and the PS1 comparable form.
  const auto on_port = Saves({"--adapter", "virtual:" + temp_.file("adapter"), "--medium", "ps1"}, true);
  ASSERT_EQ(on_port.size(), 1u);
  // on_port has exactly one entry, so begin() is the save that was copied.
  EXPECT_EQ(on_port.begin()->second, originals.at("BESLES-50001PS1"));

  // A PS1 card file and a PS2 medium do not mix: refused, the target unchanged.
  const TqRun mixed = Tq({"copy", "--from", temp_.file("d.mcr"), "--to", temp_.file("c.ps2")});
  EXPECT_EQ(mixed.exit_code, 1);
  EXPECT_THAT(mixed.output, HasSubstr("PS1 saves go to a PS1 card: the card file '" + temp_.file("c.ps2") +
                                      "' holds a PS2 card"));
  // The output must not contain "BACKUP SAVER", and c.ps2 must still hold no saves, as SetUp left
  // it.
  EXPECT_THAT(mixed.output, ::testing::Not(HasSubstr("BACKUP SAVER")));
  EXPECT_TRUE(Saves(Card("c.ps2")).empty());
}

}  // namespace
}  // namespace tq::testing
