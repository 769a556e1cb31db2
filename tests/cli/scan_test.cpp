// tq scan, identify and mkcard, run as a user runs them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each test runs tq, as a user would, against an adapter folder inside a temporary folder. The
// image files in that folder stand for the media in the adapter. The fixture creates the empty
// adapter folder when it is built, so a test only has to put images in it. With() points a run at
// that folder and at a private working folder, except where a test checks what tq picks without
// them. Lines() reads back the trace files that tq writes, so a test can compare their lines in
// order.
class TqCommandLine : public ::testing::Test {
 protected:
  TqCommandLine() { fs::create_directory(adapter()); }
  std::string adapter() const { return temp.file("adapter"); }
  // The adapter and workdir options go before the command so that tq reads them as global options.
  // The vector is taken by value, so the caller's list stays as it was.
  std::vector<std::string> With(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + adapter(), "--workdir", temp.file("work")});
    return arguments;
  }
  TempDir temp;
};

// A file that cannot be opened gives an empty vector, because the first getline on a failed stream
// returns false at once.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(TqCommandLine, ScanListsBothMediaAndTracesTheQueriesAndIdentify) {
  // The PS2 card is unformatted, yet scan still lists it along with its size and geometry.
  ASSERT_EQ(RunTq({"mkcard", "ps2", adapter() + "/card-port.img", "--unformatted"}).exit_code, 0);
  ASSERT_EQ(RunTq({"mkcard", "sm", adapter() + "/smartmedia.img", "--size", "16M"}).exit_code, 0);
  const std::string trace = temp.file("trace.txt");
  auto args = With({"--trace", trace, "--stats", "scan"});
  const TqRun run = RunTq(args);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("ps2  PS2 memory card        8192 KB  16384 pages, 16 pages per block"));
  EXPECT_THAT(run.output, HasSubstr("sm   SmartMedia card       16384 KB  32768 pages, 32 pages per block"));
  // The single pause counted by --stats is the "sleep 1000" line that appears in the trace below.
  EXPECT_THAT(run.output, HasSubstr("1 pauses of 1000 ms in all"));
  const auto lines = Lines(trace);
  // This is asserted rather than expected because the slice below would run past the end of a
  // shorter trace.
  ASSERT_GE(lines.size(), 8u);
  // The trace records each step of the queries in order. Here a send is followed by a 1000 ms
  // sleep before the next send, with no read in between.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{"send 51260000000000000000000000000000", "read 512",
                                      "send 2c880000000000000000000000000000", "read 512",
                                      "send ca590200000000000000000000000000", "sleep 1000",
                                      "send ca590300000000000000000000000000", "read 512"}));
  // When --workdir is given, the settings file is written in that working folder.
  EXPECT_TRUE(fs::exists(temp.file("work/RO2D.cfg"))) << "tq keeps its settings in its working folder";
}

// Without --workdir tq works in the user's XDG folders: settings in the config folder (which the
// desktop program reads too), everything else in the cache folder.
TEST_F(TqCommandLine, WithoutAWorkdirTheSettingsGoToTheConfigFolderAndTheRestToTheCache) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", adapter() + "/card-port.img"}).exit_code, 0);
  struct Case {
    const char* environment;  // "{home}" stands for the test's home folder
    const char* settings;     // below the temporary folder
    const char* work;
  };
  // In the third case the XDG variables hold relative paths. tq ignores them and falls back to the
  // HOME defaults, as it does when they are empty in the first case.
  for (const Case& c : std::vector<Case>{
           {"HOME={home} XDG_CONFIG_HOME= XDG_CACHE_HOME=", "home/.config/tessa-quillon", "home/.cache/tessa-quillon"},
           {"HOME={home} XDG_CONFIG_HOME={temp}/cfg XDG_CACHE_HOME={temp}/cch", "cfg/tessa-quillon", "cch/tessa-quillon"},
           {"HOME={home} XDG_CONFIG_HOME=cfg XDG_CACHE_HOME=cch", "home/.config/tessa-quillon",
            "home/.cache/tessa-quillon"}}) {
    SCOPED_TRACE(c.environment);
    // Each case starts from fresh folders, so that what an earlier case left behind cannot satisfy
    // this case's checks. Home is created again because the command changes into it.
    fs::remove_all(temp.path() / "home");
    fs::remove_all(temp.path() / "cfg");
    fs::remove_all(temp.path() / "cch");
    fs::create_directory(temp.path() / "home");
    std::string environment = c.environment;
    // Each pass searches from the start again, so every "{home}" is replaced. The 6 is the length
    // of the placeholder. The paths are shell-quoted because they become part of shell text.
    for (auto at = environment.find("{home}"); at != std::string::npos; at = environment.find("{home}")) {
      environment.replace(at, 6, ShellQuote(temp.file("home")));
    }
    for (auto at = environment.find("{temp}"); at != std::string::npos; at = environment.find("{temp}")) {
      environment.replace(at, 6, ShellQuote(temp.path().string()));
    }
    // This run has no --workdir. The prefix first changes into the home folder, so the last check
    // can show that nothing lands in the current folder.
    const TqRun run = RunTq({"--adapter", "virtual:" + adapter(), "scan"}, "cd " + ShellQuote(temp.file("home")) +
                                                                             " && " + environment);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(fs::is_regular_file(temp.path() / c.settings / "RO2D.cfg"));
    EXPECT_TRUE(fs::is_directory(temp.path() / c.work / "tmp"));
    EXPECT_FALSE(fs::exists(temp.path() / c.work / "RO2D.cfg")) << "one settings file, in the config folder";
    EXPECT_FALSE(fs::exists(temp.path() / "home" / "RO2D.cfg")) << "nothing in the current folder";
  }
}

TEST_F(TqCommandLine, TheEnvironmentChoosesTheAdapterAndTheTrace) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", adapter() + "/card-port.img"}).exit_code, 0);
  const std::string trace = temp.file("env-trace.txt");
  // No --adapter is given here, so TQ_ADAPTER has to supply it. The trace file is only non-empty
  // if tq honoured TQ_TRACE.
  const TqRun run = RunTq({"--workdir", temp.file("work"), "scan"},
                          "TQ_ADAPTER=" + ShellQuote("virtual:" + adapter()) + " TQ_TRACE=" + ShellQuote(trace));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("ps1  PS1 memory card"));
  EXPECT_FALSE(Lines(trace).empty());
}

TEST_F(TqCommandLine, FailuresSayWhyAndExitNonZero) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    const char* message;
  };
  // The unknown command case has an empty message, and HasSubstr("") matches any output, so only
  // its exit code of 2 is checked.
  const std::vector<Case> cases = {
      {"unplugged adapter", {"--adapter", "virtual:" + temp.file("missing"), "scan"}, 1, "does not exist"},
      {"bad adapter syntax", {"--adapter", "serial", "scan"}, 1, "unknown adapter 'serial'"},
      {"unknown command", {"fly"}, 2, ""},
      {"bad mkcard size", {"mkcard", "sm", temp.file("x.img"), "--size", "3M"}, 1, "4, 8, 16, 32 or 64 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TqRun run = RunTq(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.message));
  }
}

TEST_F(TqCommandLine, EmptyAdapterAndIdentify) {
  // With no image file in the adapter folder, scan still succeeds and reports that there is no
  // card.
  const TqRun scan = RunTq(With({"scan"}));
  EXPECT_EQ(scan.exit_code, 0);
  EXPECT_THAT(scan.output, HasSubstr("No card in the adapter."));
  const TqRun identify = RunTq(With({"identify"}));
  EXPECT_EQ(identify.exit_code, 0) << identify.output;
  EXPECT_THAT(identify.output, HasSubstr("Adapter answered"));
}

TEST_F(TqCommandLine, MkcardAsksBeforeOverwriting) {
  const std::string image = temp.file("card.img");
  ASSERT_EQ(RunTq({"mkcard", "sm", image, "--size", "4M"}).exit_code, 0);
  // A 4 MB SmartMedia image holds 8192 pages of 528 bytes (512 data bytes plus 16 spare), which is
  // 4325376 bytes. An 8 MB image doubles that to 16384 pages.
  EXPECT_EQ(fs::file_size(image), 8192u * 528);
  const TqRun refused = RunTq({"mkcard", "sm", image, "--size", "8M"});
  EXPECT_NE(refused.exit_code, 0);
  // The refused run must leave the file at its old size. A non-zero exit alone would not show that
  // nothing was written.
  EXPECT_EQ(fs::file_size(image), 8192u * 528) << "overwritten without a yes";
  ASSERT_EQ(RunTq({"--yes", "mkcard", "sm", image, "--size", "8M"}).exit_code, 0);
  EXPECT_EQ(fs::file_size(image), 16384u * 528);
}

// Image files the virtual adapter cannot serve: the user learns what the file is, not "insert a card".
TEST_F(TqCommandLine, AnImageTheAdapterCannotServeIsNamedWithWhatItIs) {
  struct Case {
    const char* file;
    std::uintmax_t size;
    const char* says;
  };
  // The PS2 cases work out as follows. 8650752 + 528 is one page past an 8 MB image, so it is not
  // a multiple of 135168 = 256 × 528. 16384 × 512 is 8 MB of bare pages. 65536 × 528 = 34603008
  // exceeds the largest size, 65280 × 528 = 34467840.
  const Case cases[] = {
      {"card-port.img", 1000, "card-port.img is 1000 bytes, which is no card image: a PS1 card image is 131072 bytes"},
      {"card-port.img", 8650752 + 528, "a PS2 card image is a multiple of 135168 bytes (256 pages of 528 bytes) up to "
                                      "34467840 bytes, such as 4325376 (4 MB), 8650752 (8 MB) or 17301504 (16 MB)"},
      {"card-port.img", 16384u * 512, "card-port.img holds 8 MB of 512-byte pages without their spare bytes"},
      {"card-port.img", 65536u * 528, "card-port.img is a 32 MB PS2 card image; the adapter's card query describes"},
      {"smartmedia.img", 12345, "smartmedia.img is 12345 bytes, which is no SmartMedia card image: one holds 4 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.size) + " bytes");
    fs::remove_all(adapter());
    fs::create_directory(adapter());
    { std::ofstream(adapter() + "/" + c.file, std::ios::binary); }
    fs::resize_file(adapter() + "/" + c.file, c.size);

    const TqRun scan = RunTq(With({"scan"}));
    EXPECT_EQ(scan.exit_code, 0) << scan.output;
    EXPECT_THAT(scan.output, HasSubstr(c.says));

    const TqRun ls = RunTq(With({"ls"}));
    // For the same image, scan exits 0 while only describing it, but ls exits 1 because it needs a
    // usable card.
    EXPECT_EQ(ls.exit_code, 1) << ls.output;
    EXPECT_THAT(ls.output, HasSubstr(c.says));
    EXPECT_THAT(ls.output, ::testing::Not(HasSubstr("insert the card")));
    EXPECT_THAT(ls.output, ::testing::Not(HasSubstr("no card in the adapter")));
  }
}

// --medium names one slot of the adapter: what tq does or says is about that slot, whatever the
// other one holds.
TEST_F(TqCommandLine, TheMediumAskedForIsTheOneWorkedOnAndReportedOn) {
  const std::string good_smartmedia = temp.file("good-smartmedia.img");
  ASSERT_EQ(RunTq({"mkcard", "sm", good_smartmedia, "--size", "8M"}).exit_code, 0);
  {
    fs::copy_file(good_smartmedia, adapter() + "/smartmedia.img");
    const TqRun formatted = RunTq(With({"--medium", "sm", "--yes", "format"}));
    ASSERT_EQ(formatted.exit_code, 0) << formatted.output;
    fs::copy_file(adapter() + "/smartmedia.img", good_smartmedia, fs::copy_options::overwrite_existing);
  }
  const std::string good_ps2 = temp.file("good-ps2.img");
  ASSERT_EQ(RunTq({"mkcard", "ps2", good_ps2}).exit_code, 0);
  const char* const kNoPortCard = "card-port.img is 1000 bytes";
  const char* const kNoSmartMedia = "smartmedia.img is 12345 bytes";
  enum class Slot { Empty, Unusable, Good };
  struct Case {
    const char* name;
    Slot port;
    Slot smartmedia;
    const char* medium;
    int exit_code;
    std::string says;
    std::string never_says;
  };
  const Case cases[] = {
      {"good SmartMedia card beside an unusable card port", Slot::Unusable, Slot::Good, "sm", 0,
       "0 savers, 0 of 8388608 bytes in use.", kNoPortCard},
      {"empty SmartMedia slot beside an unusable card port", Slot::Unusable, Slot::Empty, "sm", 1,
       "no SmartMedia card in the SmartMedia slot", kNoPortCard},
      {"unusable SmartMedia card beside an unusable card port", Slot::Unusable, Slot::Unusable, "sm", 1,
       kNoSmartMedia, kNoPortCard},
      {"unusable card port beside an unusable SmartMedia card", Slot::Unusable, Slot::Unusable, "ps2", 1, kNoPortCard,
       kNoSmartMedia},
      {"no PS1 card in a port with a PS2 card", Slot::Good, Slot::Unusable, "ps1", 1,
       "no PS1 memory card in the card port", kNoSmartMedia},
      // Without --medium the first medium found is used; with none found every slot's problem is told.
      {"no medium asked, nothing usable", Slot::Unusable, Slot::Unusable, nullptr, 1,
       std::string(kNoPortCard), "no card in the adapter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(adapter());
    fs::create_directory(adapter());
    // Good copies in a working image, Empty leaves the slot without a file, and Unusable makes a
    // zero-filled file of bad_size bytes.
    const auto put = [&](Slot slot, const std::string& file, const std::string& good, std::uintmax_t bad_size) {
      if (slot == Slot::Good) fs::copy_file(good, adapter() + "/" + file);
      if (slot != Slot::Unusable) return;
      { std::ofstream(adapter() + "/" + file, std::ios::binary); }
      fs::resize_file(adapter() + "/" + file, bad_size);
    };
    put(c.port, "card-port.img", good_ps2, 1000);
    put(c.smartmedia, "smartmedia.img", good_smartmedia, 12345);
    std::vector<std::string> arguments = c.medium ? std::vector<std::string>{"--medium", c.medium, "ls"}
                                                  : std::vector<std::string>{"ls"};
    const TqRun ls = RunTq(With(arguments));
    EXPECT_EQ(ls.exit_code, c.exit_code) << ls.output;
    EXPECT_THAT(ls.output, HasSubstr(c.says));
    EXPECT_THAT(ls.output, ::testing::Not(HasSubstr(c.never_says)));
  }
  // Both problems at once when no medium was asked for.
  EXPECT_THAT(RunTq(With({"ls"})).output, HasSubstr(kNoSmartMedia));
}

// The sizes the message above names are the sizes the adapter serves: each is found as a PS2 card,
// and so are the smallest and the largest image the card query can describe.
TEST_F(TqCommandLine, EveryPs2ImageSizeTheMessageNamesIsServed) {
  struct Case {
    std::uintmax_t bytes;
    const char* scan_says;
  };
  // The sizes run from one unit of 256 pages (135168 bytes, 128 KB of 512-byte pages) to 255 units
  // (65280 pages, 32640 KB).
  const Case cases[] = {
      {135168, "ps2  PS2 memory card         128 KB  256 pages"},
      {4325376, "ps2  PS2 memory card        4096 KB  8192 pages"},
      {8650752, "ps2  PS2 memory card        8192 KB  16384 pages"},
      {17301504, "ps2  PS2 memory card       16384 KB  32768 pages"},
      {34467840, "ps2  PS2 memory card       32640 KB  65280 pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    fs::remove_all(adapter());
    fs::create_directory(adapter());
    // Every image is filled with 0xFF bytes. The KB and page counts come from the file size alone,
    // for example 17301504 / 528 = 32768 pages.
    std::ofstream(adapter() + "/card-port.img", std::ios::binary) << std::string(c.bytes, '\xFF');
    const TqRun scan = RunTq(With({"scan"}));
    EXPECT_EQ(scan.exit_code, 0) << scan.output;
    EXPECT_THAT(scan.output, HasSubstr(c.scan_says));
  }
}

// An unformatted card is a failure for ls, and the message names the command that fixes it.
TEST_F(TqCommandLine, AnUnformattedCardPointsToTheFormatCommand) {
  ASSERT_EQ(RunTq({"mkcard", "ps2", adapter() + "/card-port.img", "--unformatted"}).exit_code, 0);
  const TqRun ls = RunTq(With({"ls"}));
  EXPECT_EQ(ls.exit_code, 1);
  EXPECT_THAT(ls.output, HasSubstr("not formatted as a PS2 memory card; `tq format` formats it"));
  // The message must not mention a console. The card can be formatted with tq itself.
  EXPECT_THAT(ls.output, ::testing::Not(HasSubstr("console")));
}

}  // namespace
}  // namespace tq::testing
