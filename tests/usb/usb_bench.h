#pragma once
// The bench of the USB path tests: a folder of card images served by the emulated USB adapter, the
// real UsbTransport on it, and the same folder's twin for runs over the virtual adapter directly.
// Tests skip, saying why, only where umockdev cannot start.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "usb/usb_transport.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tools/usbemu/emulated_adapter.h"

namespace tq::usbtest {

using ByteVector = std::vector<std::uint8_t>;

class EmulatedUsbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The folder the emulated adapter serves.
  std::string UsbFolder() const { return (temp_.path() / "usb-adapter").string(); }
  // Starts libusb on the emulated adapter with `timeout` per transfer (plug it in first to find it).
  link::UsbTransport& ConnectUsb(std::chrono::milliseconds timeout = link::kUsbTransferTimeout);
  // Polls the transport until it reports a plug or an unplug; empty when none comes within seconds.
  std::vector<link::DeviceChange> WaitForDeviceChanges();

  ::tq::testing::TempDir temp_;
  std::unique_ptr<usbemu::EmulatedAdapter> emulator_;
  // Declared after the emulator: the transport closes its handle before the device goes away.
  std::unique_ptr<link::UsbTransport> usb_;
};

// Card images for the tests, made through the virtual adapter directly.
// A formatted PS2 card (in the card port, or a SmartMedia card of `pages`) holding `savers`.
void PutPs2Card(const std::string& folder, bool smart_media, int pages,
                const std::vector<ps2fs::fstest::SaverContents>& savers);
// A PS1 card with two one-block saves.
void PutPs1Card(const std::string& folder);
// A saver with an icon.sys titled `title`, so the saver list shows it, and a data file of `bytes`.
ps2fs::fstest::SaverContents TitledSaver(const std::string& name, const std::string& title, std::size_t bytes,
                                         std::uint8_t seed);

// Every regular file below `folder`, by path relative to it, with its bytes.
std::map<std::string, ByteVector> FilesBelow(const std::string& folder);

}  // namespace tq::usbtest
