/*
 * Builds the fixture and helpers behind the USB path tests. SetUp makes the served folder and
 * starts the emulated adapter, skipping the test with the emulator's message when it cannot be
 * created. ConnectUsb then opens a UsbTransport that the fixture owns, and TearDown drops the
 * transport before the emulator. The card helpers write images straight into a folder through the
 * virtual adapter, so a test can prepare cards before plugging the emulator in. FilesBelow
 * snapshots a folder so images can be compared after a run.
 */
#include "tests/usb/usb_bench.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "core/link/card_access.h"
#include "core/link/clock.h"
#include "core/ps2fs/ps2_format.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/saves/saver_session_fixture.h"
#include "vadapter/card_images.h"
#include "vadapter/virtual_adapter.h"

namespace tq::usbtest {
namespace fs = std::filesystem;

void EmulatedUsbTest::SetUp() {
  fs::create_directories(UsbFolder());
  auto emulator = usbemu::EmulatedAdapter::Create(UsbFolder());
  // GTEST_SKIP returns from SetUp and leaves emulator_ null; gtest then skips the test body.
  if (!emulator) GTEST_SKIP() << emulator.message();
  emulator_ = std::move(*emulator);
}

void EmulatedUsbTest::TearDown() {
  // The transport goes first so its handle is closed while the emulated device still exists.
  usb_.reset();
  emulator_.reset();
}

link::UsbTransport& EmulatedUsbTest::ConnectUsb(std::chrono::milliseconds timeout) {
  usb_ = std::make_unique<link::UsbTransport>(timeout);
  // Connect's result is not checked here; callers check IsPresent and Problem on the returned
  // transport.
  usb_->Connect();
  return *usb_;
}

std::vector<link::DeviceChange> EmulatedUsbTest::WaitForDeviceChanges() {
  // The events come from udev's monitor on a thread of libusb's own; each poll takes what has arrived.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // This loop yields instead of sleeping, so a change is picked up as soon as it arrives; if
  // nothing comes within 10 seconds, it returns an empty vector.
  while (std::chrono::steady_clock::now() < deadline) {
    auto changes = usb_->PollDeviceChanges();
    if (!changes.empty()) return changes;
    std::this_thread::yield();
  }
  return {};
}

void PutPs2Card(const std::string& folder, bool smart_media, int pages,
                const std::vector<ps2fs::fstest::SaverContents>& savers) {
  // The image file name decides where the card sits: the SmartMedia image or the card-port image.
  const std::string image = folder + "/" + (smart_media ? vadapter::kSmartMediaImage : vadapter::kCardPortImage);
  ASSERT_TRUE(vadapter::CreateErasedImage(image, pages).ok());
  ::tq::testing::TempDir work;
  vadapter::VirtualAdapter adapter(folder);
  adapter.Connect();
  // A virtual clock starting at the bench's start time keeps timing out of the real clock.
  link::VirtualClock clock{::tq::testing::CardBench::kStartMs};
  ps2fs::TPS2MFMSYS component;
  // The work folder is passed with a trailing slash, as a path prefix.
  auto initialised = component.Initialise(adapter, clock, work.path().string() + "/");
  ASSERT_TRUE(initialised.ok()) << initialised.message();
  link::TCardAccess& access = component.CardAccess();
  access.SelectCard(smart_media ? link::DetectedCard::SmartMedia : link::DetectedCard::PS2);
  ASSERT_TRUE(access.OpenCard()) << access.LastOpenProblem();
  ps2fs::FormatOptions options;
  options.format_time.year = 2026;
  ASSERT_TRUE(ps2fs::FormatPs2Card(access, options).ok());
  // The card is closed after formatting; each import below rescans it instead.
  access.CloseCard();
  for (const auto& saver : savers) {
    const ps2fs::fstest::ByteVector file = ps2fs::fstest::BuildSaverFile(saver);
    std::istringstream in(std::string(file.begin(), file.end()));
    // The card is rescanned before every import, so each saver is added to the card as the
    // previous import left it.
    ASSERT_TRUE(component.ScanPS2Card().ok());
    ps2fs::TfileIP root = ps2fs::TfileIP::Root();
    auto imported = component.ImportSaver(in, root);
    ASSERT_TRUE(imported.ok()) << imported.message();
  }
  component.Finalise();
}

void PutPs1Card(const std::string& folder) {
  ps1::testing::Ps1CardBuilder card;
  // This makes two single-block saves, in blocks 0 and 3, with different contents.
  card.SingleBlockSaves({0, 3}).Block(0, 7, "FIRST").Block(3, 9, "SECOND");
  ps1::testing::WriteWholeFile(folder + "/" + vadapter::kCardPortImage, card.bytes());
}

ps2fs::fstest::SaverContents TitledSaver(const std::string& name, const std::string& title, std::size_t bytes,
                                         std::uint8_t seed) {
  ps2fs::fstest::SaverContents saver;
  saver.name = name;
  // The seed changes the DATA.BIN pattern, so savers of equal size still hold different bytes.
  saver.files = {{"icon.sys", saves::testing::IconSysBytes(title, "list.ico")},
                 {"DATA.BIN", ps2fs::fstest::Pattern(bytes, seed)}};
  return saver;
}

std::map<std::string, ByteVector> FilesBelow(const std::string& folder) {
  std::map<std::string, ByteVector> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Keys are paths relative to the folder, and std::map orders them, so two snapshots of
    // different folders compare equal when their contents match.
    files[fs::relative(entry.path(), folder).string()] = ps2fs::fstest::ReadFileBytes(entry.path().string());
  }
  return files;
}

}  // namespace tq::usbtest
