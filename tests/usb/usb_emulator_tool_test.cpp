// tq-usb-emulator as a person uses it: tq run under it goes through the real USB code path in a process
// of its own and does what it does on the virtual adapter, and the udev rule is checked first.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/cli/tq_runner.h"
#include "tests/usb/usb_bench.h"
#include "tests/usb/usb_journey.h"
#include "vadapter/virtual_adapter.h"

namespace tq::usbtest {
namespace {

namespace fs = std::filesystem;
using ::tq::testing::RunTq;
using ::tq::testing::ShellQuote;

// A file that cannot be opened yields an empty vector, because the read loop never runs.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keeps every line that does not start with `prefix`, with its newline. For example, "a\nx: b\nc"
// with prefix "x:" gives "a\nc", and a last line without a newline is handled too.
std::string WithoutLinesOf(const std::string& output, const std::string& prefix) {
  std::string kept;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    end = end == std::string::npos ? output.size() : end + 1;
    const std::string line = output.substr(at, end - at);
    // rfind at position 0 is a starts-with test.
    if (line.rfind(prefix, 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

TEST(UsbEmulatorTool, TqRestoreAndLsUnderItDoAsOnTheVirtualAdapter) {
  if (!usbemu::UmockdevPreloaded()) GTEST_SKIP() << "umockdev is not preloaded: run under umockdev-wrapper";
  ::tq::testing::TempDir temp;
  const std::string cards = temp.file("cards");
  fs::create_directories(cards);
  PutPs2Card(cards, false, 16384, {TitledSaver("BASLUS-20001AAAA", "FIRST", 2000, 1)});
  // An ASSERT inside PutPs2Card only leaves that helper, so the test has to stop here on its own.
  if (::testing::Test::HasFatalFailure()) return;
  const std::string usb_cards = temp.file("usb-cards");
  const std::string virtual_cards = temp.file("virtual-cards");
  // Both runs start from byte-identical copies of the same card, so their results can be compared.
  CopyFolder(cards, usb_cards);
  CopyFolder(cards, virtual_cards);
  const std::string saver = temp.file("restored.psu");
  // The file to restore holds a second saver, so the restore changes the card.
  ps2fs::fstest::WriteFileBytes(saver, ps2fs::fstest::BuildSaverFile(TitledSaver("BASLUS-20001BBBB", "SECOND", 3000, 2)));

  // The emulator makes its own fake /sys and /dev; the one of this process must not leak into it.
  const std::string under_emulator = "env -u UMOCKDEV_DIR -u TQ_ADAPTER " + ShellQuote(TQ_USB_EMULATOR) + " " +
                                     ShellQuote(usb_cards) + " --";
  const std::vector<std::string> restore{"--yes", "restore", saver};
  // The USB run prefixes the command with the emulator wrapper; the virtual run names its adapter
  // with --adapter instead.
  const auto over_usb = RunTq([&] {
    std::vector<std::string> arguments{"--workdir", temp.file("usb-work"), "--trace", temp.file("usb-trace")};
    arguments.insert(arguments.end(), restore.begin(), restore.end());
    return arguments;
  }(), under_emulator);
  const auto over_virtual = RunTq([&] {
    std::vector<std::string> arguments{"--adapter", "virtual:" + virtual_cards, "--workdir", temp.file("virtual-work"),
                                       "--trace", temp.file("virtual-trace")};
    arguments.insert(arguments.end(), restore.begin(), restore.end());
    return arguments;
  }());

  // Only the emulator prints the udev rule line, so it is stripped before the two outputs are
  // compared.
  const std::string rule_line = "tq-usb-emulator: the udev rule ";
  EXPECT_NE(over_usb.output.find(rule_line), std::string::npos) << over_usb.output;
  EXPECT_NE(over_usb.output.find(" matches the adapter (MODE 0660, GROUP plugdev, uaccess)\n"), std::string::npos)
      << over_usb.output;
  EXPECT_EQ(over_usb.exit_code, 0) << over_usb.output;
  EXPECT_EQ(over_virtual.exit_code, 0) << over_virtual.output;
  EXPECT_EQ(WithoutLinesOf(over_usb.output, rule_line), over_virtual.output);
  // Equal folders after the runs show that the USB path wrote the same bytes as the virtual
  // adapter.
  EXPECT_TRUE(FilesBelow(usb_cards) == FilesBelow(virtual_cards)) << "the card images differ";
  // Comparing against the untouched source proves that the restore actually wrote something.
  EXPECT_FALSE(FilesBelow(usb_cards) == FilesBelow(cards)) << "the restore left the card as it was";
  // Identical traces mean both paths made the same sequence of transfers.
  EXPECT_EQ(Lines(temp.file("usb-trace")), Lines(temp.file("virtual-trace")));

  // ls reuses each run's workdir from the restore, and the restored saver must appear in the
  // listing.
  const auto listed_over_usb = RunTq({"--workdir", temp.file("usb-work"), "ls"}, under_emulator);
  const auto listed_over_virtual =
      RunTq({"--adapter", "virtual:" + virtual_cards, "--workdir", temp.file("virtual-work"), "ls"});
  EXPECT_EQ(listed_over_usb.exit_code, 0) << listed_over_usb.output;
  EXPECT_EQ(WithoutLinesOf(listed_over_usb.output, rule_line), listed_over_virtual.output);
  EXPECT_NE(listed_over_usb.output.find("BASLUS-20001BBBB"), std::string::npos) << listed_over_usb.output;
}

}  // namespace
}  // namespace tq::usbtest
