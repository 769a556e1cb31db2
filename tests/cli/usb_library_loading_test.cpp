// tq loads libusb (and libudev behind it) only when it talks to a real adapter: start-up of a command
// on the virtual adapter, or of --help, must not pay for it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/tq_runner.h"
#include "tests/support/card_bench.h"

namespace tq::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

TEST(UsbLibraryLoading, OnlyCommandsOnTheUsbAdapterLoadLibusb) {
  TempDir temp;
  std::filesystem::create_directory(temp.file("adapter"));
  ASSERT_EQ(RunTq({"mkcard", "ps2", temp.file("adapter") + "/card-port.img"}).exit_code, 0);
  const std::string virtual_adapter = "virtual:" + temp.file("adapter");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    bool loads_libusb;
  };
  const Case cases[] = {
      {"help", {"--help"}, false},
      {"ls on the virtual adapter", {"--adapter", virtual_adapter, "--workdir", temp.file("work"), "ls"}, false},
      {"scan of USB", {"--adapter", "usb", "--workdir", temp.file("work"), "scan"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dynamic loader names every library it maps.
    const TqRun run = RunTq(c.arguments, "LD_DEBUG=files");
    if (c.loads_libusb) {
      EXPECT_THAT(run.output, HasSubstr("file=libusb-1.0.so.0"));
    } else {
      EXPECT_THAT(run.output, Not(HasSubstr("libusb"))) << "tq mapped libusb without using USB";
      EXPECT_THAT(run.output, Not(HasSubstr("libudev")));
    }
  }
}

}  // namespace
}  // namespace tq::testing
