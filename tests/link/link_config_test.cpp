// "RO2D.cfg" and the hexadecimal reader.

#include "core/link/link_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/link/card_access.h"
#include "tests/link/scripted_transport.h"
#include "tests/support/card_bench.h"

namespace tq::link {
namespace {

// Binary mode keeps the CRLF line ends, which the exact-text checks compare.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is on disk before Load
  // runs.
  std::ofstream(path, std::ios::binary) << text;
}

// Each test gets a fresh temporary work folder. Load calls Init, which reads RO2D.cfg there, or
// writes the defaults when the file is absent.
class ConfigFile : public ::testing::Test {
 protected:
  ConfigStatus Load() { return access.Init(work.path().string(), transport, clock); }
  std::string path() const { return work.file("RO2D.cfg"); }

  testing::TempDir work;
  testing::ScriptedTransport transport;
  VirtualClock clock;
  TCardAccess access;
};

TEST_F(ConfigFile, FirstStartWritesTheDefaultTexts) {
  ASSERT_TRUE(Load().ok());
  // Port 888 and delay 0; the delay is written as eight zeros yet read back as 0.
  EXPECT_EQ(ReadFile(path()), "888\r\n00000000\r\n");
  EXPECT_EQ(access.Settings().port_base, 888);
  EXPECT_EQ(access.Settings().erase_delay, 0);
  EXPECT_EQ(access.WorkFolder().back(), '/');
}

TEST_F(ConfigFile, ReadsBothLinesAndDefaultsMissingOnes) {
  struct Case {
    const char* text;
    std::uint16_t port;
    std::int32_t delay;
  };
  // Missing or empty lines fall back to 888 and 0, and LF alone works as a line end. A negative
  // delay is kept, and 70000 wraps in the 16-bit port to 70000 − 65536 = 4464.
  for (const Case& c : std::vector<Case>{{"632\r\n3\r\n", 632, 3},
                                         {"956\r\n", 956, 0},
                                         {"", 888, 0},
                                         {"\r\n\r\n", 888, 0},
                                         {"70000\r\n-2\r\n", static_cast<std::uint16_t>(70000), -2},
                                         {"760\n5\n", 760, 5}}) {
    SCOPED_TRACE(c.text);
    WriteFile(path(), c.text);
    ASSERT_TRUE(Load().ok());
    EXPECT_EQ(access.Settings().port_base, c.port);
    EXPECT_EQ(access.Settings().erase_delay, c.delay);
  }
}

TEST_F(ConfigFile, ALineThatIsNoIntegerIsReportedWithItsText) {
  // A non-digit start, trailing letters and a value too large for a 32-bit integer all fail with
  // the same code.
  for (const char* bad : {"abc\r\n0\r\n", "888\r\n12x\r\n", "888\r\n99999999999\r\n"}) {
    WriteFile(path(), bad);
    auto loaded = Load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.code(), ConfigError::NotAnInteger);
  }
  WriteFile(path(), "abc\r\n0\r\n");
  // The message quotes the offending line's text.
  EXPECT_EQ(Load().message(), "'abc' is not a valid integer value");
}

TEST_F(ConfigFile, SavingWritesPlainDecimals) {
  ASSERT_TRUE(Load().ok());
  ASSERT_TRUE(SaveConfig(access, 760, 0).ok());
  EXPECT_EQ(ReadFile(path()), "760\r\n0\r\n");
}

// A program that keeps its settings apart from its working folder (the desktop program in the XDG
// folders) reads and writes them there only: the working folder gets no settings file.
TEST_F(ConfigFile, SettingsKeptApartAreReadAndWrittenInTheirOwnFolder) {
  testing::TempDir settings;
  WriteFile(settings.file("RO2D.cfg"), "632\r\n12\r\n");
  access.SetSettingsFolder(settings.path().string());
  ASSERT_TRUE(Load().ok());
  EXPECT_EQ(access.Settings().port_base, 632);
  EXPECT_EQ(access.Settings().erase_delay, 12);
  ASSERT_TRUE(SaveConfig(access, 760, 0).ok());
  EXPECT_EQ(ReadFile(settings.file("RO2D.cfg")), "760\r\n0\r\n");
  // The working folder gets no settings file, even after saving.
  EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST(ParseHexText, ReadsCleanHexAndGivesFFFFhForAnythingElse) {
  struct Case {
    const char* text;
    int value;
  };
  // Only upper-case hex digits with nothing around them parse. An empty text, a G, lower case or a
  // leading space all give 65535.
  for (const Case& c : std::vector<Case>{{"378", 0x378},
                                         {"0378", 0x378},
                                         {"2F8", 0x2F8},
                                         {"FFFF", 0xFFFF},
                                         {"12345678", 0x12345678},
                                         {"", 65535},
                                         {"37G", 65535},
                                         {"2f8", 65535},  // the edit forces upper case; lower is no digit
                                         {" 378", 65535}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHexText(c.text), c.value);
  }
}

}  // namespace
}  // namespace tq::link
