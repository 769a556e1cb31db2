// Finding the emulated adapter through the real USB transport: its strings and path, the plug texts,
// hot-plug arrive and leave as the "USB" label follows them, and the udev rule against its attributes.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "core/link/commands.h"
#include "tests/usb/usb_bench.h"
#include "tools/usbemu/udev_rule.h"

namespace tq::usbtest {
namespace {

// The arrival text every plug of the emulated adapter must produce; the hot-plug test compares
// each arrival change with it, and the first test compares what DescribeUsbArrival builds from the
// adapter's strings.
constexpr const char* kPlugText =
    "Plug of USB: VID=4670 PID=9394 Emulated card adapter (Tessa Quillon: Emulated card adapter)";

// The identify exchange: the adapter is reachable exactly when it answers A0h 21h.
bool Identifies(link::Transport& transport) {
  namespace cmd = link::command;
  // Only the first three bytes are set: the reset command's code and sub-code and the identify
  // argument; the rest of the 16-byte packet stays zero.
  std::array<std::uint8_t, 16> packet{cmd::kReset.code, cmd::kReset.sub, cmd::kIdentifyArgument};
  std::array<std::uint8_t, 512> reply{};
  // Either transfer failing counts as not identifying, so the hot-plug test can use this as a
  // presence probe after an unplug.
  if (!transport.SendPacket(packet) || !transport.ReadReply(reply)) return false;
  return reply[0] == cmd::kIdentifyReply0 && reply[1] == cmd::kIdentifyReply1;
}

using UsbPlugTest = EmulatedUsbTest;

// The emulator is plugged before the transport connects, so the adapter must be found at connect
// rather than through a hot-plug change; every test expects Plug to return an empty string.
TEST_F(UsbPlugTest, AdapterPresentAtStartIsFoundWithItsStringsAndOpened) {
  EXPECT_EQ(emulator_->Plug(), "");
  link::UsbTransport& usb = ConnectUsb();
  ASSERT_TRUE(usb.IsPresent()) << usb.Problem();
  EXPECT_EQ(usb.Problem(), "");
  // The same device path must appear on the transport and in its AdapterInfo.
  EXPECT_EQ(usb.DevicePath(), "usb:1-1");
  const link::AdapterInfo& info = usb.Info();
  EXPECT_EQ(info.VID, 0x4670);
  EXPECT_EQ(info.PID, 0x9394);
  EXPECT_EQ(info.Manufacturer, "Tessa Quillon");
  EXPECT_EQ(info.Product, "Emulated card adapter");
  EXPECT_EQ(info.SerialNumber, "EMU00001");
  EXPECT_EQ(info.DevicePath, "usb:1-1");
  EXPECT_EQ(link::DescribeUsbArrival(info), kPlugText);
  EXPECT_TRUE(Identifies(usb));
}

// With nothing plugged, ConnectUsb still yields a transport, but it reports no presence and its
// Problem text names the USB id it looked for.
TEST_F(UsbPlugTest, NoAdapterAttachedSaysSoAndEveryTransferFails) {
  link::UsbTransport& usb = ConnectUsb();
  EXPECT_FALSE(usb.IsPresent());
  EXPECT_EQ(usb.Problem(), "no adapter with USB id 4670:9394 is attached");
  std::array<std::uint8_t, 16> packet{};
  // A transfer on an absent adapter fails with NotPresent, and its message wraps the Problem text
  // in parentheses.
  const auto sent = usb.SendPacket(packet);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.code(), link::LinkError::NotPresent);
  EXPECT_EQ(sent.message(),
            "the card adapter cannot be reached (no adapter with USB id 4670:9394 is attached)");
}

// Order matters: the transport is connected and watching by hot-plug before the first Plug, so the
// arrival must come as a device change rather than being found at connect.
TEST_F(UsbPlugTest, HotPlugArrivesLeavesAndArrivesAgainUnderANewAddress) {
  link::UsbTransport& usb = ConnectUsb();
  ASSERT_TRUE(usb.WatchesByHotplug());
  ASSERT_FALSE(usb.IsPresent());

  EXPECT_EQ(emulator_->Plug(), "");
  // Exactly one change is expected per plug or unplug; a second entry would be a duplicate event.
  auto changes = WaitForDeviceChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].arrived);
  EXPECT_EQ(changes[0].description, kPlugText);
  EXPECT_EQ(changes[0].devicePath, "usb:1-1");
  EXPECT_TRUE(usb.IsPresent());
  EXPECT_TRUE(Identifies(usb)) << usb.Problem();

  emulator_->Unplug();
  changes = WaitForDeviceChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0].arrived);
  // The leave text ends in a space and names no device, yet the change still carries the path that
  // left.
  EXPECT_EQ(changes[0].description, "Unplug device ");
  EXPECT_EQ(changes[0].devicePath, "usb:1-1");
  EXPECT_FALSE(usb.IsPresent());
  // After the unplug the identify exchange must fail and Problem must switch to the unplug text.
  EXPECT_FALSE(Identifies(usb));
  EXPECT_EQ(usb.Problem(), "the adapter was unplugged");

  // On the second plug only the arrival, presence and a working identify exchange are checked.
  EXPECT_EQ(emulator_->Plug(), "");
  changes = WaitForDeviceChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].arrived);
  EXPECT_TRUE(usb.IsPresent());
  EXPECT_TRUE(Identifies(usb)) << usb.Problem();
}

// Reads the project's packaged udev rule file from the source tree; if the file cannot be opened
// nothing is streamed and the result is an empty string.
std::string RuleFileText() {
  std::ifstream file(std::string(TQ_SOURCE_DIR) + "/packaging/udev/70-tessa-quillon-adapter.rules");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The attributes are read from the emulator's sysfs folder, so the rule is judged against what the
// plugged device exposes rather than hand-written values.
TEST_F(UsbPlugTest, UdevRuleMatchesTheEmulatedDeviceAndLetsItsGroupReadAndWrite) {
  EXPECT_EQ(emulator_->Plug(), "");
  const usbemu::UdevDevice device = usbemu::ReadUsbDevice(emulator_->sysfsFolder());
  EXPECT_EQ(device.attributes.at("idVendor"), "4670");
  EXPECT_EQ(device.attributes.at("idProduct"), "9394");
  const usbemu::UdevVerdict verdict = usbemu::JudgeUdevRules(RuleFileText(), device);
  EXPECT_TRUE(verdict.matches) << verdict.reason;
  // Mode 0660 with group plugdev gives the group read and write and the world neither; seat user
  // access comes from the uaccess tag, as the SeatUserOnly case shows.
  EXPECT_EQ(verdict.mode, "0660");
  EXPECT_EQ(verdict.group, "plugdev");
  EXPECT_TRUE(verdict.GroupMayReadAndWrite());
  EXPECT_TRUE(verdict.seat_user_access);
  EXPECT_FALSE(verdict.WorldMayWrite());
}

// One row of the rule table: a null `rules` means the project's rule file, and the expected
// verdict fields follow from the rules and the device's vendor id.
struct RuleCase {
  const char* name;
  const char* rules;
  const char* vendor;
  bool matches;
  const char* reason;
  bool group_may_write;
  bool seat_user_access;
  bool world_may_write;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class UdevRuleJudgeTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(UdevRuleJudgeTest, JudgesTheDeviceByEveryMatchKey) {
  const RuleCase& c = GetParam();
  // Only the vendor id varies between cases; the product id is the same in every row.
  usbemu::UdevDevice device{"usb", {{"idVendor", c.vendor}, {"idProduct", "9394"}}};
  // No rules of its own: the project's rule file.
  const usbemu::UdevVerdict verdict = usbemu::JudgeUdevRules(c.rules != nullptr ? c.rules : RuleFileText(), device);
  EXPECT_EQ(verdict.matches, c.matches);
  // The reason is expected empty on every match, and on a miss it names the failing key, the
  // device's value and the value the rule wants.
  EXPECT_EQ(verdict.reason, c.reason);
  EXPECT_EQ(verdict.GroupMayReadAndWrite(), c.group_may_write);
  EXPECT_EQ(verdict.seat_user_access, c.seat_user_access);
  EXPECT_EQ(verdict.WorldMayWrite(), c.world_may_write);
}

// Worked from the rows: MODE 0600 keeps the group out, MODE 0666 with no GROUP lets the world
// write, a uaccess tag alone gives seat access but no group write, and another tag gives neither;
// a key the device lacks reads as "missing" in the reason.
INSTANTIATE_TEST_SUITE_P(
    Rules, UdevRuleJudgeTest,
    ::testing::Values(
        RuleCase{"ProjectRule", nullptr, "4670", true, "", true, true, false},
        RuleCase{"OtherVendor", nullptr, "1234", false, "ATTR{idVendor} is 1234, the rule wants 4670", false, false,
                 false},
        RuleCase{"OwnerOnly", "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"4670\", MODE=\"0600\", GROUP=\"plugdev\"",
                 "4670", true, "", false, false, false},
        RuleCase{"NoGroup", "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"4670\", MODE=\"0666\"", "4670", true, "", false,
                 false, true},
        RuleCase{"SeatUserOnly", "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"4670\", TAG+=\"uaccess\"", "4670", true, "",
                 false, true, false},
        RuleCase{"OtherTag", "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"4670\", MODE=\"0664\", TAG+=\"systemd\"", "4670",
                 true, "", false, false, false},
        RuleCase{"WrongSubsystem", "SUBSYSTEM==\"hidraw\", ATTR{idVendor}==\"4670\", MODE=\"0660\", GROUP=\"plugdev\"",
                 "4670", false, "SUBSYSTEM is usb, the rule wants hidraw", false, false, false},
        RuleCase{"AttributeTheDeviceLacks", "SUBSYSTEM==\"usb\", ATTR{serial}==\"X\", MODE=\"0660\", GROUP=\"g\"",
                 "4670", false, "ATTR{serial} is missing, the rule wants X", false, false, false},
        RuleCase{"OnlyComments", "# nothing here\n\n", "4670", false, "the rules hold no rule line", false, false,
                 false}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::usbtest
