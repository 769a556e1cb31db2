/*
 * Exercises the USB transport's pure helpers with hand-built input, then the transport itself on a
 * machine without the card adapter. The helpers cover the way from enumeration to transfers.
 * Hardware id texts become AdapterInfo and an arrival line, endpoint descriptors yield the bulk
 * reply and command pipes, and libusb results become LinkStatus codes and messages. Bus and port
 * numbers become a device path, and string descriptors become UTF-8 text and a language id. Large
 * reply reads are split into fixed chunks through a scratch buffer. The last group calls Connect
 * against the real libusb and skips itself when an adapter is attached.
 */
#include "usb/usb_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tq::link {
namespace {

// ---- hardware ids ----

struct HardwareIdCase {
  // An id text and what it must yield: the hex numbers after "VID_" and "PID_", 0 where one is
  // absent or unreadable, and the text before the first backslash as the bus.
  const char* id;
  std::uint16_t vid;
  std::uint16_t pid;
  const char* bus;
};

class HardwareIdTest : public ::testing::TestWithParam<HardwareIdCase> {};

TEST_P(HardwareIdTest, ParsesIdsAndBusAndLeavesTextsEmpty) {
  const HardwareIdCase& c = GetParam();
  EXPECT_EQ(ParseHardwareIdNumber(c.id, "VID_"), c.vid);
  EXPECT_EQ(ParseHardwareIdNumber(c.id, "PID_"), c.pid);
  EXPECT_EQ(HardwareIdBus(c.id), c.bus);

  // MakeAdapterInfo fills only what the id text gives; every descriptor text and the device path
  // stay empty.
  const AdapterInfo info = MakeAdapterInfo(c.id);
  EXPECT_EQ(info.HardwareId, c.id);
  EXPECT_EQ(info.VID, c.vid);
  EXPECT_EQ(info.PID, c.pid);
  EXPECT_TRUE(info.Manufacturer.empty());
  EXPECT_TRUE(info.Product.empty());
  EXPECT_TRUE(info.SerialNumber.empty());
  EXPECT_TRUE(info.PhysicalDescriptor.empty());
  EXPECT_TRUE(info.DevicePath.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ids, HardwareIdTest,
    ::testing::Values(HardwareIdCase{"USB\\VID_4670&PID_9394\\INST_0", 0x4670, 0x9394, "USB"},
                      HardwareIdCase{"USB\\ROOT_HUB\\4&1A2B", 0, 0, "USB"},
                      // The ids are cut short by the end of the text: no adapter has them.
                      HardwareIdCase{"USB\\VID_46", 0, 0, "USB"},
                      HardwareIdCase{"PCI\\VID_8086&PID_ZZZZ", 0x8086, 0, "PCI"},
                      HardwareIdCase{"", 0, 0, ""}));

TEST(UsbArrivalDescription, ProductStandsForTheDeviceDescription) {
  AdapterInfo info = MakeAdapterInfo(kAdapterHardwareId);
  // With no product text the arrival line ends in the generic adapter name, and the ids are
  // printed as four hex digits.
  EXPECT_EQ(DescribeUsbArrival(info), "Plug of USB: VID=4670 PID=9394 USB card adapter");

  info.Manufacturer = "Quillon Works";
  info.Product = "Card Adapter";
  // Once a product is known it replaces the generic name and is followed by manufacturer and
  // product in parentheses.
  EXPECT_EQ(DescribeUsbArrival(info),
            "Plug of USB: VID=4670 PID=9394 Card Adapter (Quillon Works: Card Adapter)");
}

// ---- endpoint choice ----

libusb_endpoint_descriptor Endpoint(std::uint8_t address, std::uint8_t type) {
  // A minimal endpoint descriptor: by the USB standard, bit 7 of the address marks an IN endpoint
  // (0x81 in, 0x02 out) and the low two bits of bmAttributes give the transfer type.
  libusb_endpoint_descriptor endpoint{};
  endpoint.bLength = LIBUSB_DT_ENDPOINT_SIZE;
  endpoint.bDescriptorType = LIBUSB_DT_ENDPOINT;
  endpoint.bEndpointAddress = address;
  endpoint.bmAttributes = type;
  endpoint.wMaxPacketSize = 64;
  return endpoint;
}

constexpr std::uint8_t kBulk = LIBUSB_TRANSFER_TYPE_BULK;
constexpr std::uint8_t kInterrupt = LIBUSB_TRANSFER_TYPE_INTERRUPT;
constexpr std::uint8_t kIsochronous = LIBUSB_TRANSFER_TYPE_ISOCHRONOUS;

struct EndpointCase {
  const char* name;
  // Endpoints in the order the interface lists them, with the expected first bulk IN and first
  // bulk OUT address, nullopt when a direction has none.
  std::vector<libusb_endpoint_descriptor> endpoints;
  std::optional<std::uint8_t> reply_in;
  std::optional<std::uint8_t> command_out;
};

class ChoosePipeEndpointsTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(ChoosePipeEndpointsTest, TakesTheFirstBulkEndpointOfEachDirection) {
  const EndpointCase& c = GetParam();
  // The direction comes from the address bit, not the position: in OutListedFirst the reply pipe
  // is the second entry, 0x82.
  const PipeEndpoints chosen = ChoosePipeEndpoints(c.endpoints);
  EXPECT_EQ(chosen.reply_in, c.reply_in);
  EXPECT_EQ(chosen.command_out, c.command_out);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ChoosePipeEndpointsTest,
    ::testing::Values(
        EndpointCase{"InThenOut", {Endpoint(0x81, kBulk), Endpoint(0x02, kBulk)}, 0x81, 0x02},
        EndpointCase{"OutListedFirst", {Endpoint(0x01, kBulk), Endpoint(0x82, kBulk)}, 0x82, 0x01},
        EndpointCase{"OtherTypesSkipped",
                     {Endpoint(0x83, kInterrupt), Endpoint(0x84, kIsochronous),
                      Endpoint(0x04, kInterrupt), Endpoint(0x86, kBulk), Endpoint(0x05, kBulk)},
                     0x86, 0x05},
        EndpointCase{"LaterBulkIgnored",
                     {Endpoint(0x81, kBulk), Endpoint(0x02, kBulk), Endpoint(0x83, kBulk),
                      Endpoint(0x04, kBulk)},
                     0x81, 0x02},
        // Attribute bits above the transfer type (usage, synchronisation) do not hide a bulk pipe.
        EndpointCase{"ExtraAttributeBits",
                     {Endpoint(0x81, kBulk | 0x30), Endpoint(0x02, kBulk | 0x0C)}, 0x81, 0x02},
        EndpointCase{"OnlyIn", {Endpoint(0x81, kBulk)}, 0x81, std::nullopt},
        EndpointCase{"OnlyInterrupt", {Endpoint(0x81, kInterrupt), Endpoint(0x01, kInterrupt)},
                     std::nullopt, std::nullopt},
        EndpointCase{"None", {}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- libusb results ----

struct StatusCase {
  const char* name;
  int result;
  int transferred;
  std::size_t expected;
  bool ok;
  LinkError code;
  const char* message;
};

class BulkTransferStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(BulkTransferStatusTest, MapsResultToCodeAndMessage) {
  const StatusCase& c = GetParam();
  // The last argument names the operation; every failure message ends with "while" and that text.
  const LinkStatus status = BulkTransferStatus(c.result, c.transferred, c.expected, "reading a reply");
  ASSERT_EQ(status.ok(), c.ok);
  if (c.ok) return;
  EXPECT_EQ(status.code(), c.code);
  EXPECT_EQ(status.message(), c.message);
}

// A LIBUSB_SUCCESS that moved fewer bytes than expected is ShortTransfer with both counts in the
// message; an unplug maps to NotPresent and every other listed error to TransferFailed, with a
// text for the libusb code.
INSTANTIATE_TEST_SUITE_P(
    Results, BulkTransferStatusTest,
    ::testing::Values(
        StatusCase{"AllBytes", LIBUSB_SUCCESS, 512, 512, true, {}, ""},
        StatusCase{"Short", LIBUSB_SUCCESS, 100, 512, false, LinkError::ShortTransfer,
                   "the card adapter moved only 100 of 512 bytes while reading a reply"},
        StatusCase{"NothingMoved", LIBUSB_SUCCESS, 0, 16, false, LinkError::ShortTransfer,
                   "the card adapter moved only 0 of 16 bytes while reading a reply"},
        // A timeout fails even when part of the data came through before it.
        StatusCase{"Timeout", LIBUSB_ERROR_TIMEOUT, 256, 512, false, LinkError::TransferFailed,
                   "the card adapter did not answer (timeout) while reading a reply"},
        StatusCase{"Unplugged", LIBUSB_ERROR_NO_DEVICE, 0, 512, false, LinkError::NotPresent,
                   "the card adapter was unplugged while reading a reply"},
        StatusCase{"Stall", LIBUSB_ERROR_PIPE, 0, 512, false, LinkError::TransferFailed,
                   "the card adapter refused the transfer (endpoint stalled) while reading a reply"},
        StatusCase{"Overflow", LIBUSB_ERROR_OVERFLOW, 512, 512, false, LinkError::TransferFailed,
                   "the card adapter sent more bytes than were asked for while reading a reply"},
        StatusCase{"Io", LIBUSB_ERROR_IO, 0, 512, false, LinkError::TransferFailed,
                   "the USB transfer failed (input/output error) while reading a reply"},
        StatusCase{"Other", LIBUSB_ERROR_NO_MEM, 0, 512, false, LinkError::TransferFailed,
                   "the USB transfer failed (Insufficient memory) while reading a reply"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- device paths ----

TEST(FormatUsbDevicePath, NamesTheSocketOrFallsBackToTheAddress) {
  const std::array<std::uint8_t, 2> nested{1, 4};
  const std::array<std::uint8_t, 1> direct{3};
  // With a port chain the path is the bus, a dash and the ports joined by dots, and the device
  // address is left out: bus 1, ports 1 and 4 give "usb:1-1.4".
  EXPECT_EQ(FormatUsbDevicePath(1, nested, 7), "usb:1-1.4");
  EXPECT_EQ(FormatUsbDevicePath(2, direct, 5), "usb:2-3");
  // With no ports it falls back to the bus and the device address after a colon: bus 3, address 12
  // give "usb:3:12".
  EXPECT_EQ(FormatUsbDevicePath(3, {}, 12), "usb:3:12");
  // Seven ports of up to 255 each and a bus of 255 must all print in full.
  const std::array<std::uint8_t, 7> deepest{1, 2, 3, 4, 5, 6, 255};
  EXPECT_EQ(FormatUsbDevicePath(255, deepest, 127), "usb:255-1.2.3.4.5.6.255");
}

// ---- string descriptors ----

struct StringCase {
  const char* name;
  std::vector<std::uint8_t> raw;
  std::string text;
};

class DecodeUsbStringDescriptorTest : public ::testing::TestWithParam<StringCase> {};

// Byte 0 is bLength and byte 1 must be 3, the string type; the UTF-16LE units after them are read
// up to whichever ends first, bLength or the bytes present, stop at a NUL unit, and come out as
// UTF-8.
TEST_P(DecodeUsbStringDescriptorTest, DecodesUtf16WithinTheBytesPresent) {
  EXPECT_EQ(DecodeUsbStringDescriptor(GetParam().raw), GetParam().text);
}

// An odd byte left at the end is dropped, an unpaired surrogate becomes the replacement character
// U+FFFD, and a header that is short or of another type gives empty text.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, DecodeUsbStringDescriptorTest,
    ::testing::Values(
        StringCase{"Ascii", {8, 3, 'T', 0, 'Q', 0, '2', 0}, "TQ2"},
        StringCase{"Latin", {4, 3, 0xE9, 0x00}, "\xC3\xA9"},
        StringCase{"ThreeByte", {4, 3, 0xAC, 0x20}, "\xE2\x82\xAC"},
        StringCase{"SurrogatePair", {6, 3, 0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
        StringCase{"LoneHighSurrogate", {6, 3, 0x3D, 0xD8, 'A', 0}, "\xEF\xBF\xBD" "A"},
        StringCase{"LoneLowSurrogate", {4, 3, 0x00, 0xDE}, "\xEF\xBF\xBD"},
        // A high surrogate cut off by bLength: its partner beyond bLength is not read.
        StringCase{"PairCutByLength", {4, 3, 0x3D, 0xD8, 0x00, 0xDE}, "\xEF\xBF\xBD"},
        StringCase{"StopsAtNul", {10, 3, 'A', 0, 0, 0, 'B', 0, 'C', 0}, "A"},
        // bLength promises more than arrived: only the bytes present are read.
        StringCase{"LengthBeyondData", {40, 3, 'O', 0, 'K', 0}, "OK"},
        StringCase{"OddTrailingByte", {5, 3, 'O', 0, 'K'}, "O"},
        // Bytes past bLength belong to nothing.
        StringCase{"DataBeyondLength", {4, 3, 'O', 0, 'K', 0}, "O"},
        StringCase{"NotAStringDescriptor", {8, 1, 'T', 0, 'Q', 0, '2', 0}, ""},
        StringCase{"LengthTooSmall", {1, 3, 'T', 0}, ""},
        StringCase{"HeaderOnly", {2, 3}, ""},
        StringCase{"OneByte", {8}, ""},
        StringCase{"Empty", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirstUsbLanguageId, TakesTheFirstListedLanguageElseUsEnglish) {
  const std::vector<std::uint8_t> german_then_english{6, 3, 0x07, 0x04, 0x09, 0x04};
  // Descriptor 0 lists 16-bit language ids little-endian after the two-byte header, so bytes 07 04
  // give 0x0407.
  EXPECT_EQ(FirstUsbLanguageId(german_then_english), 0x0407);
  const std::vector<std::uint8_t> no_languages{2, 3};
  // With no id, a truncated one, the wrong descriptor type, a zero id or no bytes at all, the
  // answer is 0x0409, US English.
  EXPECT_EQ(FirstUsbLanguageId(no_languages), 0x0409);
  const std::vector<std::uint8_t> truncated{4, 3, 0x07};
  EXPECT_EQ(FirstUsbLanguageId(truncated), 0x0409);
  const std::vector<std::uint8_t> wrong_type{4, 2, 0x07, 0x04};
  EXPECT_EQ(FirstUsbLanguageId(wrong_type), 0x0409);
  const std::vector<std::uint8_t> zero_language{4, 3, 0x00, 0x00};
  EXPECT_EQ(FirstUsbLanguageId(zero_language), 0x0409);
  EXPECT_EQ(FirstUsbLanguageId({}), 0x0409);
}

// ---- reply reads ----

// Stands in for the reply pipe: numbers each read and fills what it reads with that number, and can
// fail one read.
class ChunkedReadTest : public ::testing::Test {
 protected:
  // Routes a read through ReadReplyInChunks with chunk_ as scratch; the callback logs each read's
  // size and whether it targets chunk_, fails the fail_on_read_-th read counting from 1, and
  // otherwise fills the bytes with that count.
  LinkStatus Read(std::span<std::uint8_t> buffer) {
    return ReadReplyInChunks(buffer, chunk_, [this](std::span<std::uint8_t> into) -> LinkStatus {
      reads_.push_back(into.size());
      into_chunk_.push_back(into.data() == chunk_.data());
      if (static_cast<int>(reads_.size()) == fail_on_read_) {
        return Fail(LinkError::TransferFailed, "the card adapter did not answer (timeout)");
      }
      std::fill(into.begin(), into.end(), static_cast<std::uint8_t>(reads_.size()));
      return {};
    });
  }

  std::array<std::uint8_t, kReadChunkBytes> chunk_{};
  std::vector<std::size_t> reads_;
  std::vector<bool> into_chunk_;
  // 0 never matches, because the count is at least 1 when it is compared.
  int fail_on_read_ = 0;
};

TEST_F(ChunkedReadTest, BelowTheLargeSizeOneReadGoesStraightIntoTheBuffer) {
  // Every size below kLargeReadBytes, down to one byte, takes a single read of exactly its length
  // straight into the caller's buffer, with no copy through chunk_.
  for (const std::size_t length : {std::size_t{1}, std::size_t{512}, kLargeReadBytes - 1}) {
    reads_.clear();
    into_chunk_.clear();
    std::vector<std::uint8_t> buffer(length, 0xEE);
    ASSERT_TRUE(Read(buffer).ok()) << length;
    EXPECT_EQ(reads_, std::vector<std::size_t>{length});
    EXPECT_FALSE(into_chunk_[0]);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 1; }));
  }
}

TEST_F(ChunkedReadTest, LargeReadsGoThroughTheChunkBufferInPlace) {
  std::vector<std::uint8_t> buffer(kLargeReadBytes, 0xEE);
  ASSERT_TRUE(Read(buffer).ok());
  // kLargeReadBytes is read as 64 reads of kReadChunkBytes, each into chunk_; chunk n then lands
  // at offset n × 512 filled with n + 1, so the chunk size is 512 and the large size 32768.
  EXPECT_EQ(reads_, std::vector<std::size_t>(64, kReadChunkBytes));
  EXPECT_TRUE(std::all_of(into_chunk_.begin(), into_chunk_.end(), [](bool b) { return b; }));
  for (std::size_t chunk = 0; chunk < 64; ++chunk) {
    EXPECT_EQ(buffer[chunk * 512], chunk + 1) << chunk;
    EXPECT_EQ(buffer[chunk * 512 + 511], chunk + 1) << chunk;
  }
}

TEST_F(ChunkedReadTest, TrailingPartialChunkIsNotRead) {
  std::vector<std::uint8_t> buffer(kLargeReadBytes + 700, 0xEE);
  ASSERT_TRUE(Read(buffer).ok());
  // kLargeReadBytes + 700 = 33468 bytes hold 65 whole chunks (33280 bytes); the last 188 bytes get
  // no 66th read and keep 0xEE.
  EXPECT_EQ(reads_.size(), 65u);  // 33468 / 512 whole chunks
  EXPECT_EQ(buffer[65 * 512 - 1], 65);
  EXPECT_TRUE(std::all_of(buffer.begin() + 65 * 512, buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

TEST_F(ChunkedReadTest, FailedChunkStopsTheReadAndIsReported) {
  fail_on_read_ = 3;
  std::vector<std::uint8_t> buffer(kLargeReadBytes, 0xEE);
  const LinkStatus status = Read(buffer);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.code(), LinkError::TransferFailed);
  // The third read fails: the first two chunks, 1024 bytes, are in place, the third is not copied,
  // no fourth read happens, and the callback's status is what Read returns.
  EXPECT_EQ(reads_.size(), 3u);
  EXPECT_EQ(buffer[2 * 512 - 1], 2);
  EXPECT_EQ(buffer[2 * 512], 0xEE);  // the failed chunk is not copied
}

TEST_F(ChunkedReadTest, EmptyBufferReadsNothing) {
  std::vector<std::uint8_t> buffer;
  // A zero-length buffer returns success without calling the reader at all.
  EXPECT_TRUE(Read(buffer).ok());
  EXPECT_TRUE(reads_.empty());
}

// ---- the transport without an adapter ----

class UsbTransportWithoutAdapterTest : public ::testing::Test {
 protected:
  void ExpectTransfersUnreachable() {
    // Every transfer must fail NotPresent with this message built from Problem(), and none may
    // touch the caller's buffer.
    const std::string reason = "the card adapter cannot be reached (" + usb_.Problem() + ")";
    const std::array<std::uint8_t, 16> packet{0xAA};
    std::array<std::uint8_t, 512> reply{};
    reply.fill(0x5A);

    const LinkStatus sent = usb_.SendPacket(packet);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.code(), LinkError::NotPresent);
    EXPECT_EQ(sent.message(), reason);

    const LinkStatus read = usb_.ReadReply(reply);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.code(), LinkError::NotPresent);
    EXPECT_EQ(read.message(), reason);
    EXPECT_TRUE(std::all_of(reply.begin(), reply.end(), [](std::uint8_t b) { return b == 0x5A; }));

    // A read of kLargeReadBytes must be refused the same way.
    std::vector<std::uint8_t> large(kLargeReadBytes, 0x5A);
    EXPECT_EQ(usb_.ReadReply(large).code(), LinkError::NotPresent);

    const LinkStatus written = usb_.WriteData(reply);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.code(), LinkError::NotPresent);
    EXPECT_EQ(written.message(), reason);
  }

  // Connects and skips when an adapter is in fact attached to this machine.
  bool ConnectExpectingNone() {
    usb_.Connect();
    // False means an adapter answered, and the caller then skips, since the rest of the test needs
    // none attached.
    return !usb_.IsPresent();
  }

  UsbTransport usb_;
};

TEST_F(UsbTransportWithoutAdapterTest, BeforeConnectNothingIsPresentAndTransfersFail) {
  // Before any Connect, Problem() already holds a reason and polling reports no changes.
  EXPECT_FALSE(usb_.IsPresent());
  EXPECT_TRUE(usb_.DevicePath().empty());
  EXPECT_FALSE(usb_.Problem().empty());
  ExpectTransfersUnreachable();
  EXPECT_TRUE(usb_.PollDeviceChanges().empty());
}

TEST_F(UsbTransportWithoutAdapterTest, ConnectLeavesItAbsentWithAReason) {
  if (!ConnectExpectingNone()) GTEST_SKIP() << "a card adapter is attached to this machine";
  EXPECT_TRUE(usb_.DevicePath().empty());
  // Either USB cannot be used here at all (a container without /dev/bus/usb) or no adapter is on it.
  const std::string& problem = usb_.Problem();
  // The three accepted reasons: libusb could not start, no device has the adapter's USB id, or a
  // message about one particular adapter.
  EXPECT_TRUE(problem.starts_with("USB is not available here: libusb could not start (") ||
              problem == "no adapter with USB id 4670:9394 is attached" ||
              problem.starts_with("the adapter at "))
      << problem;
  // Even when absent, Info() carries the known hardware id and USB ids, while the descriptor texts
  // and device path stay empty.
  const AdapterInfo& info = usb_.Info();
  EXPECT_EQ(info.HardwareId, kAdapterHardwareId);
  EXPECT_EQ(info.VID, kAdapterVendorId);
  EXPECT_EQ(info.PID, kAdapterProductId);
  EXPECT_TRUE(info.Manufacturer.empty());
  EXPECT_TRUE(info.DevicePath.empty());
  ExpectTransfersUnreachable();
}

TEST_F(UsbTransportWithoutAdapterTest, ReconnectAndRepeatedClosesAreHarmless) {
  if (!ConnectExpectingNone()) GTEST_SKIP() << "a card adapter is attached to this machine";
  const std::string first_problem = usb_.Problem();
  // Closing twice with no pipes open and connecting again must leave the same reason and the same
  // refusals.
  usb_.ClosePipes();
  usb_.ClosePipes();
  usb_.Connect();
  EXPECT_FALSE(usb_.IsPresent());
  EXPECT_EQ(usb_.Problem(), first_problem);
  ExpectTransfersUnreachable();
}

TEST_F(UsbTransportWithoutAdapterTest, PollingReportsNothingAndReturnsAtOnce) {
  if (!ConnectExpectingNone()) GTEST_SKIP() << "a card adapter is attached to this machine";
  const auto start = std::chrono::steady_clock::now();
  for (int poll = 0; poll < 20; ++poll) {
    EXPECT_TRUE(usb_.PollDeviceChanges().empty());
  }
  // A poll that waited for USB events would take at least a transfer timeout; these take microseconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(usb_.IsPresent());
  ExpectTransfersUnreachable();
}

}  // namespace
}  // namespace tq::link
