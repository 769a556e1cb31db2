// The virtual adapter as a device: what it answers per slot, plug and unplug of its folder, fault
// hooks, and the images it makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "adapter/adapter_selection.h"
#include "core/link/card_access.h"
#include "tests/support/card_bench.h"
#include "vadapter/card_images.h"
#include "vadapter/virtual_adapter.h"

namespace tq::vadapter {
namespace {
namespace fs = std::filesystem;

// Each case builds its own bench, so one case's images never carry into the next.
TEST(VirtualAdapter, QueryRepliesDescribeTheImages) {
  struct Case {
    const char* name;
    std::size_t port_bytes;     // 0: no file
    int smartmedia_pages;       // 0: no file
    std::array<std::uint8_t, 8> port_reply;
    std::array<std::uint8_t, 4> slot_reply;
  };
  // The last case has a 1000-byte port image and no SmartMedia file, and both queries must answer
  // all FFh.
  const std::vector<Case> cases = {
      {"8 MB PS2 and 4 MB SmartMedia", 8650752, 8192, {0x00, 0x02, 0x10, 0x00, 0x00, 0x40, 0x00, 0x00}, {0xEC, 0xE3, 0x00, 0x00}},
      {"16 MB PS2, 8 MB SmartMedia", 17301504, 16384, {0x00, 0x02, 0x10, 0x00, 0x00, 0x80, 0x00, 0x00}, {0xEC, 0xE6, 0x00, 0x00}},
      {"PS1 card, 32 MB SmartMedia", 131072, 65536, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}, {0xEC, 0x75, 0x00, 0x00}},
      {"odd-sized image is no card", 1000, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CardBench bench;
    // The port image is written at the case's size, filled with FFh; a size of 0 writes no file.
    if (c.port_bytes) std::ofstream(bench.cardPortImage(), std::ios::binary) << std::string(c.port_bytes, '\xFF');
    if (c.smartmedia_pages) bench.InsertErasedSmartMedia(c.smartmedia_pages);
    bench.Start();
    auto port = bench.command().PS2CardQuery();
    auto slot = bench.command().SMCardQuery();
    // Both queries must succeed as transfers even when a slot holds nothing; what a slot holds
    // shows only in the reply bytes.
    ASSERT_TRUE(port.ok() && slot.ok());
    EXPECT_EQ(*port, c.port_reply);
    EXPECT_EQ(*slot, c.slot_reply);
  }
}

// The bench starts with no cards, and a card put in after Start is seen by the next DetectCards
// without a restart.
TEST(VirtualAdapter, CardsCanBeSwappedBetweenScans) {
  testing::CardBench bench;
  bench.Start();
  auto empty = bench.access().DetectCards();
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  bench.InsertPs1Card();
  auto found = bench.access().DetectCards();
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, std::vector<link::DetectedCard>{link::DetectedCard::PS1});
}

// The adapter folder does not exist at Connect, so the adapter starts absent and is plugged by
// creating the folder.
TEST(VirtualAdapter, TheFolderComingAndGoingIsPlugAndUnplug) {
  testing::TempDir temp;
  const std::string folder = temp.file("adapter");
  VirtualAdapter adapter(folder);
  adapter.Connect();
  EXPECT_FALSE(adapter.IsPresent());
  const std::array<std::uint8_t, 16> packet{0xCA, 0x59, 0x02};
  EXPECT_EQ(adapter.SendPacket(packet).code(), link::LinkError::NotPresent);
  // A poll with nothing changed returns no changes, and each change is reported once, as the
  // second poll after the plug shows.
  EXPECT_TRUE(adapter.PollDeviceChanges().empty());

  fs::create_directory(folder);
  auto plugged = adapter.PollDeviceChanges();
  ASSERT_EQ(plugged.size(), 1u);
  EXPECT_TRUE(plugged[0].arrived);
  // Only the start of the arrival text is fixed; rfind at position 0 tests that prefix.
  EXPECT_EQ(plugged[0].description.rfind("Plug of VIRTUAL: VID=4670 PID=9394 ", 0), 0u) << plugged[0].description;
  EXPECT_TRUE(adapter.IsPresent());
  EXPECT_TRUE(adapter.SendPacket(packet).ok());
  EXPECT_TRUE(adapter.PollDeviceChanges().empty());

  // fs::remove only removes an empty folder, which this one still is.
  fs::remove(folder);
  auto unplugged = adapter.PollDeviceChanges();
  ASSERT_EQ(unplugged.size(), 1u);
  EXPECT_FALSE(unplugged[0].arrived);
  EXPECT_EQ(unplugged[0].description, "Unplug device ");
  EXPECT_FALSE(adapter.IsPresent());
  EXPECT_EQ(adapter.DevicePath(), "virtual:" + folder) << "an unplug leaves the device path";
}

// With unplug_after set to 2, the first query's two transfers pass and the second query fails.
TEST(VirtualAdapter, UnplugHookPullsTheAdapterUntilReplugged) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(256);
  bench.Start();
  bench.adapter().SetFaultPlan({.unplug_after = 2});
  EXPECT_TRUE(bench.command().PS2CardQuery().ok());   // transfers 1 and 2
  EXPECT_FALSE(bench.command().PS2CardQuery().ok());
  EXPECT_FALSE(bench.adapter().IsPresent());
  auto changes = bench.adapter().PollDeviceChanges();
  // An unplug made by the fault plan is not reported again by polling.
  EXPECT_TRUE(changes.empty()) << "the adapter is already known to be gone";
  // Replug brings the adapter back, and the same query then succeeds.
  bench.adapter().Replug();
  EXPECT_TRUE(bench.command().PS2CardQuery().ok());
}

// A data phase needs a command before it that calls for one: WriteData with no write command and
// ReadReply with nothing asked both fail.
TEST(VirtualAdapter, DataWithoutAWriteCommandIsRefused) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(256);
  bench.Start();
  const std::vector<std::uint8_t> data(512, 0);
  EXPECT_FALSE(bench.adapter().WriteData(data).ok());
  std::vector<std::uint8_t> reply(512);
  EXPECT_FALSE(bench.adapter().ReadReply(reply).ok()) << "nothing was asked, so nothing may be read";
}

// The image is 131072 bytes of 128-byte frames; each checked frame's last byte is the XOR of its
// first 127 bytes.
TEST(CardImages, AFreshPs1CardHasItsFramesSealed) {
  const auto card = FormattedPs1Card();
  ASSERT_EQ(card.size(), 131072u);
  auto check = [&](int frame) {
    std::uint8_t x = 0;
    // For example, frame 1 covers bytes 128 to 254 and its check byte is byte 255.
    for (int i = 0; i < 127; ++i) x ^= card[static_cast<std::size_t>(frame * 128 + i)];
    return x == card[static_cast<std::size_t>(frame * 128 + 127)];
  };
  EXPECT_EQ(card[0], 'M');
  EXPECT_EQ(card[1], 'C');
  // Frames 0 through 35 are checked.
  for (int frame = 0; frame <= 35; ++frame) EXPECT_TRUE(check(frame)) << frame;
  for (int slot = 1; slot <= 15; ++slot) {
    EXPECT_EQ(card[static_cast<std::size_t>(slot * 128)], 0xA0) << slot;
    EXPECT_EQ(card[static_cast<std::size_t>(slot * 128 + 8)], 0xFF) << slot;
  }
  // Frame 63 must equal frame 0 byte for byte.
  EXPECT_TRUE(std::equal(card.begin(), card.begin() + 128, card.begin() + 63 * 128));
  // Matches a card formatted by another tool, where one is at hand.
  const fs::path real = fs::path(TQ_SOURCE_DIR) / "../shared/fixtures/ps1/picomemcard-empty.mcr";
  // Without the fixture the test is skipped only after the built-in checks have run, so their
  // results still count.
  if (!fs::exists(real)) GTEST_SKIP() << "the shared fixtures folder is not present";
  std::ifstream in(real, std::ios::binary);
  std::vector<std::uint8_t> other(131072);
  in.read(reinterpret_cast<char*>(other.data()), 131072);
  // Only the first 64 frames, 8192 bytes, are compared with the other card.
  EXPECT_TRUE(std::equal(card.begin(), card.begin() + 64 * 128, other.begin()))
      << "the directory block differs from a real freshly formatted card";
}

// Accepts "usb" and "virtual:" followed by a folder; an empty folder, upper-case "USB", an empty
// string or any other name is refused.
TEST(AdapterSelection, ParsesTheTwoForms) {
  auto usb = adapter::ParseAdapterChoice("usb");
  ASSERT_TRUE(usb.ok());
  EXPECT_EQ(usb->kind, adapter::AdapterChoice::Kind::Usb);
  auto virtual_choice = adapter::ParseAdapterChoice("virtual:/tmp/cards");
  ASSERT_TRUE(virtual_choice.ok());
  EXPECT_EQ(virtual_choice->folder, "/tmp/cards");
  for (const char* bad : {"", "virtual:", "USB", "serial"}) EXPECT_FALSE(adapter::ParseAdapterChoice(bad).ok()) << bad;
}

}  // namespace
}  // namespace tq::vadapter
