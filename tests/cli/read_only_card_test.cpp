// Every change to a card whose image the user may only read is refused before anything is tried,
// saying the card is read-only, never as a fault of the adapter or a card "left half written"; the
// card stays byte for byte as it was. Root may write any file, so as root tq runs as "nobody".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// One refused change. `name` becomes the test's name suffix, and `medium` picks which of the two
// images is made read-only.
struct ChangeCase {
  const char* name;
  const char* medium;  // the read-only card: "ps2" (card port) or "sm"
  std::vector<std::string> command;  // "{dir}" is a folder the reader may write
};

class ReadOnlyCard : public ::testing::TestWithParam<ChangeCase> {
 protected:
  ReadOnlyCard() { fs::create_directories(temp.file("adapter")); }
  std::string Card(const std::string& medium) const {
    return temp.file(medium == "sm" ? "adapter/smartmedia.img" : "adapter/card-port.img");
  }
  TempDir temp;
};

TEST_P(ReadOnlyCard, RefusesTheChangeBeforeTryingIt) {
  const ChangeCase& c = GetParam();
  // Both cards get the same save and the card port is dumped, so every command has real input: a
  // save to delete, a dump to write back, a card to copy from.
  ASSERT_EQ(RunTq({"mkcard", "ps2", Card("ps2")}).exit_code, 0);
  ASSERT_EQ(RunTq({"mkcard", "sm", Card("sm"), "--size", "8M"}).exit_code, 0);
  const std::vector<std::string> on_adapter = {"--adapter", "virtual:" + temp.file("adapter"), "--workdir",
                                               temp.file("work"), "--yes"};
  const auto tq = [&](std::vector<std::string> arguments, const std::string& environment = "") {
    arguments.insert(arguments.begin(), on_adapter.begin(), on_adapter.end());
    return RunTq(arguments, environment);
  };
  ASSERT_EQ(tq({"--medium", "sm", "format"}).exit_code, 0);
  WriteFileBytes(temp.file("save.psu"),
                 ps2fs::fstest::BuildSaverFile({"BASLUS-20001RO", {{"icon.sys", ps2fs::fstest::Pattern(964, 1)}}}));
  ASSERT_EQ(tq({"--medium", "ps2", "restore", temp.file("save.psu")}).exit_code, 0);
  ASSERT_EQ(tq({"--medium", "sm", "restore", temp.file("save.psu")}).exit_code, 0);
  ASSERT_EQ(tq({"--medium", "ps2", "image", "read", temp.file("card.ps2")}).exit_code, 0);

  // The snapshot is taken before the image becomes read-only for everyone; the final check
  // compares against it.
  const auto card = ReadFileBytes(Card(c.medium));
  fs::permissions(Card(c.medium), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string as_reader;
  // As root, the command runs as uid and gid 65534 with no groups. Everything else it needs (the
  // folders, the other card, the dump, the save) is opened to all, so only the card under test
  // refuses it.
  if (::geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv to drop the right to write";
    as_reader = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    fs::permissions(temp.path(), fs::perms::all);
    fs::permissions(temp.file("adapter"), fs::perms::all);
    fs::permissions(Card(std::string(c.medium) == "sm" ? "ps2" : "sm"), fs::perms::all);
    fs::permissions(temp.file("card.ps2"), fs::perms::all);
    fs::permissions(temp.file("save.psu"), fs::perms::all);
  }
  std::vector<std::string> command;
  for (std::string argument : c.command) {
    // "{dir}/save.psu" becomes the temporary folder's path followed by "/save.psu".
    if (argument.starts_with("{dir}")) argument = temp.path().string() + argument.substr(5);
    command.push_back(argument);
  }
  // A working folder apart from the one the setup runs used.
  command.insert(command.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("reader"), "--yes"});
  const TqRun run = RunTq(command, as_reader);

  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("is read-only: its saves can be listed and backed up"));
  // None of these phrases may appear: they would blame the adapter, or report a write that fails
  // partway, instead of the card being read-only.
  for (const char* misleading : {"half written", "stopped answering", "failed while", "Check the adapter", "Fail."}) {
    EXPECT_THAT(run.output, Not(HasSubstr(misleading)));
  }
  EXPECT_TRUE(ReadFileBytes(Card(c.medium)) == card);
}

// The lambda names each case after ChangeCase::name, for example
// RefusesTheChangeBeforeTryingIt/Delete.
INSTANTIATE_TEST_SUITE_P(
    Changes, ReadOnlyCard,
    ::testing::Values(ChangeCase{"Delete", "ps2", {"delete", "BASLUS-20001RO"}},
                      ChangeCase{"Restore", "ps2", {"restore", "{dir}/save.psu"}},
                      ChangeCase{"Format", "ps2", {"--medium", "ps2", "format"}},
                      ChangeCase{"Erase", "ps2", {"--medium", "ps2", "erase"}},
                      ChangeCase{"ImageWrite", "ps2", {"--medium", "ps2", "image", "write", "{dir}/card.ps2"}},
                      ChangeCase{"Repair", "ps2", {"--medium", "ps2", "check", "--repair"}},
                      ChangeCase{"DeleteOnSmartMedia", "sm", {"--medium", "sm", "delete", "BASLUS-20001RO"}},
                      ChangeCase{"FormatPc", "sm", {"--medium", "sm", "format-pc"}},
                      ChangeCase{"CopyOntoIt", "sm", {"copy", "--from", "ps2", "--to", "sm"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::testing
