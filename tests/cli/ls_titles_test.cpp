// tq ls shows titles read off a card, and a card may hold any bytes there: a title must end where its
// zero byte ends it, a save without a title shows none, and no control byte of a title reaches the
// terminal (an escape sequence in a title would retitle the terminal or clear the screen).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// Every control byte but the zero byte, which ends a title: 01h to 1Fh and 7Fh.
std::string EveryControlByte() {
  std::string bytes;
  for (int c = 0x01; c < 0x20; ++c) bytes += static_cast<char>(c);
  return bytes + '\x7F';
}

// An escape sequence that retitles a terminal, one that clears it, then every other control byte.
const std::string kHostileTitle = "A\x1B]0;owned\x07" "B\x1B[2J" + EveryControlByte() + "Z";
// The same title as tq must show it.
const std::string kHostileTitleShown =
    "A\\u001b]0;owned\\u0007B\\u001b[2J"
    "\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\u0009\\u000a\\u000b\\u000c\\u000d\\u000e\\u000f"
    "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e"
    "\\u001f\\u007fZ";

Bytes IconSys(const std::string& title_field) {
  Bytes bytes(964, 0);
  std::copy_n("PS2D", 4, bytes.begin());
  std::copy(title_field.begin(), title_field.end(), bytes.begin() + 0xC0);
  for (std::size_t field : {0x104u, 0x144u, 0x184u}) std::copy_n("_SCE8", 5, bytes.begin() + static_cast<std::ptrdiff_t>(field));
  return bytes;
}

// Data that holds every byte value, none of them zero where a PS1 save keeps its title.
Bytes PlainData() {
  Bytes bytes(2048);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// A ".ps1" single save of one block: directory frame, then the block with its header frame ("SC",
// the title field at 4).
Bytes Ps1Save(const std::string& name, const std::string& title_field) {
  Bytes file(128 + 8192, 0);
  file[0] = 0x51;
  file[5] = 0x20;  // 8192 bytes
  file[8] = file[9] = 0xFF;
  std::copy(name.begin(), name.end(), file.begin() + 10);
  for (int i = 0; i < 127; ++i) file[127] ^= file[static_cast<std::size_t>(i)];
  file[128] = 'S';
  file[129] = 'C';
  file[130] = 0x11;
  file[131] = 1;
  std::copy(title_field.begin(), title_field.end(), file.begin() + 132);
  return file;
}

// What a table line shows after the saver's name and size: its title, or "" when it shows none.
std::string TitleShown(const std::string& output, const std::string& name) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("  " + name + " ");
    if (at == std::string::npos) continue;
    std::size_t rest = line.find_first_not_of(' ', at + 2 + name.size());
    if (rest == std::string::npos) return "(no size)";
    rest = line.find_first_not_of("0123456789", rest);
    if (rest == std::string::npos) return "";
    return line.substr(rest + 2);
  }
  return "(no line)";
}

// The bytes a terminal would take as commands: C0 controls but the line feed, and DEL.
std::string ControlBytesIn(const std::string& output) {
  std::string found;
  for (char c : output) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", byte);
      found += hex;
    }
  }
  return found;
}

struct TitleCase {
  std::string name;
  std::string shown;  // in the table
  std::string json;   // the "title" of --json
};

class TqLsTitles : public ::testing::Test {
 protected:
  TqLsTitles() { fs::create_directories(temp.file("adapter")); }
  std::vector<std::string> With(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return arguments;
  }
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }
  void Restore(const std::string& file, const Bytes& bytes) {
    WriteFileBytes(temp.file(file), bytes);
    const TqRun restored = RunTq(With({"restore", temp.file(file)}));
    ASSERT_EQ(restored.exit_code, 0) << restored.output;
  }
  // `ls` and `ls --json` show each saver's title as the case says, and no raw control byte at all.
  template <std::size_t N>
  void ExpectTitlesListed(const TitleCase (&cases)[N]) {
    const TqRun listed = RunTq(With({"ls"}));
    ASSERT_EQ(listed.exit_code, 0) << listed.output;
    EXPECT_EQ(ControlBytesIn(listed.output), "");
    const TqRun json = RunTq(With({"ls", "--json"}));
    ASSERT_EQ(json.exit_code, 0) << json.output;
    EXPECT_EQ(ControlBytesIn(json.output), "");
    for (const TitleCase& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(TitleShown(listed.output, c.name), c.shown);
      EXPECT_THAT(json.output, HasSubstr("\"name\": \"" + c.name + "\", \"title\": \"" + c.json + "\""));
    }
  }
  TempDir temp;
};

TEST_F(TqLsTitles, Ps2TitlesEndAtTheirZeroAndShowNoControlByte) {
  ASSERT_EQ(RunTq({"mkcard", "ps2", CardPort()}).exit_code, 0);
  using Files = std::vector<std::pair<std::string, Bytes>>;
  const std::vector<std::pair<std::string, Files>> savers = {
      {"BASLUS-00001HOSTILE", {{"icon.sys", IconSys(kHostileTitle)}}},
      {"BASLUS-00002EARLY", {{"icon.sys", IconSys("SHORT\0JUNK AFTER"s)}}},
      {"BASLUS-00003EMPTY", {{"icon.sys", IconSys("\0ADDR"s)}}},
      // A PS2 save that lost its icon.sys: its data is no PS1 header frame and has no title.
      {"BASLUS-00004NOSYS", {{"DATA", PlainData()}}},
  };
  for (const auto& [name, files] : savers) {
    ASSERT_NO_FATAL_FAILURE(Restore(name + ".psu", ps2fs::fstest::BuildSaverFile({name, files})));
  }
  const TitleCase cases[] = {
      {"BASLUS-00001HOSTILE", kHostileTitleShown, kHostileTitleShown},
      {"BASLUS-00002EARLY", "SHORT", "SHORT"},
      {"BASLUS-00003EMPTY", "", ""},
      {"BASLUS-00004NOSYS", "", ""},
  };

  ExpectTitlesListed(cases);
}

TEST_F(TqLsTitles, Ps1TitlesEndAtTheirZeroAndShowNoControlByte) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
  const std::vector<std::pair<std::string, std::string>> saves = {
      {"BASLUS-00001HOSTILE", kHostileTitle},
      {"BASLUS-00002EARLY", "SHORT\0JUNK AFTER"s},
      {"BASLUS-00003EMPTY", "\0ADDR"s},
  };
  for (const auto& [name, title] : saves) ASSERT_NO_FATAL_FAILURE(Restore(name + ".ps1", Ps1Save(name, title)));
  const TitleCase cases[] = {
      {"BASLUS-00001HOSTILE", kHostileTitleShown, kHostileTitleShown},
      {"BASLUS-00002EARLY", "SHORT", "SHORT"},
      {"BASLUS-00003EMPTY", "", ""},
  };

  ExpectTitlesListed(cases);
}

}  // namespace
}  // namespace tq::testing
