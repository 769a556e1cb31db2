// The real USB transport when the adapter misbehaves: stalled, silent and short transfers end in a
// message (a silent adapter in the transfer time-out, never a hang) and the link recovers; an unplug
// ends a waiting read at once; an unplug in the middle of a backup or a restore ends the operation
// with a message and leaves the card as the fault sweeps require.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/link/commands.h"
#include "tests/usb/usb_bench.h"
#include "tests/usb/usb_journey.h"
#include "vadapter/virtual_adapter.h"

namespace tq::usbtest {
namespace {

namespace fs = std::filesystem;
using link::DetectedCard;
using link::LinkError;
using usbemu::UrbFault;
using Clock = std::chrono::steady_clock;

// Short enough to keep the tests fast, long enough for a loaded machine to answer a healthy transfer.
constexpr std::chrono::milliseconds kTestTimeout{300};
// However a transfer ends, it ends within this.
constexpr std::chrono::seconds kNoHang{5};

std::array<std::uint8_t, 16> IdentifyPacket() {
  namespace cmd = link::command;
  return {cmd::kReset.code, cmd::kReset.sub, cmd::kIdentifyArgument};
}

bool Identifies(link::Transport& transport) {
  std::array<std::uint8_t, 512> reply{};
  if (!transport.SendPacket(IdentifyPacket()) || !transport.ReadReply(reply)) return false;
  return reply[0] == link::command::kIdentifyReply0 && reply[1] == link::command::kIdentifyReply1;
}

struct FaultCase {
  const char* name;
  UrbFault fault;
  int transfer;  // 1: the command packet, 2: the reply read
  LinkError code;
  const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class UsbTransferFaultTest : public EmulatedUsbTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UsbTransferFaultTest, EndsInAMessageInTimeAndTheNextExchangeWorks) {
  const FaultCase& c = GetParam();
  EXPECT_EQ(emulator_->Plug(), "");
  link::UsbTransport& usb = ConnectUsb(kTestTimeout);
  ASSERT_TRUE(usb.IsPresent()) << usb.Problem();
  emulator_->FailTransfers(c.fault, c.transfer);

  const auto start = Clock::now();
  link::LinkStatus failed = usb.SendPacket(IdentifyPacket());
  if (c.transfer == 2) {
    ASSERT_TRUE(failed.ok()) << failed.message();
    std::array<std::uint8_t, 512> reply{};
    failed = usb.ReadReply(reply);
  }
  EXPECT_LT(Clock::now() - start, kNoHang);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.code(), c.code);
  EXPECT_EQ(failed.message(), c.message);

  EXPECT_TRUE(Identifies(usb));
  EXPECT_TRUE(usb.IsPresent());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsbTransferFaultTest,
    ::testing::Values(
        FaultCase{"StalledPacket", UrbFault::Stall, 1, LinkError::TransferFailed,
                  "the card adapter refused the transfer (endpoint stalled) while sending a command packet"},
        FaultCase{"StalledReply", UrbFault::Stall, 2, LinkError::TransferFailed,
                  "the card adapter refused the transfer (endpoint stalled) while reading a reply"},
        FaultCase{"SilentPacket", UrbFault::Silent, 1, LinkError::TransferFailed,
                  "the card adapter did not answer (timeout) while sending a command packet"},
        FaultCase{"SilentReply", UrbFault::Silent, 2, LinkError::TransferFailed,
                  "the card adapter did not answer (timeout) while reading a reply"},
        FaultCase{"ShortPacket", UrbFault::Short, 1, LinkError::ShortTransfer,
                  "the card adapter moved only 8 of 16 bytes while sending a command packet"},
        FaultCase{"ShortReply", UrbFault::Short, 2, LinkError::ShortTransfer,
                  "the card adapter moved only 256 of 512 bytes while reading a reply"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

using UsbUnplugTest = EmulatedUsbTest;

TEST_F(UsbUnplugTest, UnplugEndsAWaitingReadAtOnceAndLaterTransfersFailAtOnce) {
  EXPECT_EQ(emulator_->Plug(), "");
  // A time-out far beyond the test's patience: only the unplug can end the read in time.
  link::UsbTransport& usb = ConnectUsb(std::chrono::minutes(5));
  ASSERT_TRUE(usb.IsPresent()) << usb.Problem();
  emulator_->FailTransfers(UrbFault::Silent, 2);
  ASSERT_TRUE(usb.SendPacket(IdentifyPacket()).ok());

  std::thread puller([this] {
    if (emulator_->WaitForUnansweredRead(kNoHang)) emulator_->Unplug();
  });
  const auto start = Clock::now();
  std::array<std::uint8_t, 512> reply{};
  const link::LinkStatus read = usb.ReadReply(reply);
  puller.join();
  EXPECT_LT(Clock::now() - start, kNoHang);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.code(), LinkError::NotPresent);
  EXPECT_EQ(read.message(), "the card adapter was unplugged while reading a reply");

  const auto later = Clock::now();
  const link::LinkStatus sent = usb.SendPacket(IdentifyPacket());
  EXPECT_LT(Clock::now() - later, kNoHang);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.code(), LinkError::NotPresent);
}

TEST_F(UsbUnplugTest, SilentAdapterEndsTheScanInTheTimeOutWithAMessage) {
  PutPs2Card(UsbFolder(), false, 16384, {});
  EXPECT_EQ(emulator_->Plug(), "");
  link::UsbTransport& usb = ConnectUsb(kTestTimeout);
  ASSERT_TRUE(usb.IsPresent()) << usb.Problem();
  // The adapter takes the first packet, then never answers again.
  emulator_->FailTransfers(UrbFault::Silent, 2, 1000000);
  const auto start = Clock::now();
  const RunOutcome run = RunSteps(usb, UsbFolder(), (temp_.path() / "pc").string(), (temp_.path() / "work").string(),
                                  [](Stage& stage) {
                                    const auto found = stage.session.Scan();
                                    ASSERT_FALSE(found.ok());
                                    EXPECT_EQ(found.message(),
                                              "the card adapter did not answer (timeout) while reading a reply");
                                  });
  EXPECT_LT(Clock::now() - start, kNoHang);
  // The scan gives up at the first time-out instead of waiting out one per command.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"send 51260000000000000000000000000000", "read 512 failed"}));
}

// ---- An operation cut off in its middle ----

enum class Cut { Unplug, Silence };
enum class Operation { Backup, Restore };

struct CutCase {
  const char* name;
  Operation operation;
  Cut cut;
  const char* reason;  // what the link says went wrong
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

const std::string kRestoreFile = "restored.psu";

void OpenCard(Stage& stage) {
  ASSERT_TRUE(stage.session.Scan().ok());
  ASSERT_TRUE(stage.session.OpenMedium(DetectedCard::PS2)) << stage.dialogs.Transcript();
  stage.session.SetChosenIndex(0);
}

saves::FlowOutcome RunOperation(Stage& stage, Operation operation) {
  if (operation == Operation::Backup) {
    stage.dialogs.AnswerSaveFile(stage.pc + "backup.psu");
    return stage.session.Backup();
  }
  stage.dialogs.AnswerOpenFile(stage.pc + kRestoreFile);
  return stage.session.LoadSaver();
}

std::size_t Transfers(const std::vector<std::string>& trace) {
  return static_cast<std::size_t>(std::count_if(trace.begin(), trace.end(), [](const std::string& line) {
    return line.rfind("sleep", 0) != 0;
  }));
}

// The numbers (1 = the first transfer) of the data writes of a trace.
std::vector<std::size_t> WriteTransfers(const std::vector<std::string>& trace) {
  std::vector<std::size_t> writes;
  std::size_t number = 0;
  for (const std::string& line : trace) {
    if (line.rfind("sleep", 0) == 0) continue;
    ++number;
    if (line.rfind("write", 0) == 0) writes.push_back(number);
  }
  return writes;
}

// Blocks of the card image that are neither as before nor as the whole operation leaves them.
int MixedBlocks(const ByteVector& before, const ByteVector& after, const ByteVector& now) {
  constexpr std::size_t kBlock = 16 * 528;
  int mixed = 0;
  for (std::size_t at = 0; at < now.size(); at += kBlock) {
    const auto block = [&](const ByteVector& image) { return ByteVector(image.begin() + at, image.begin() + at + kBlock); };
    if (block(now) != block(before) && block(now) != block(after)) ++mixed;
  }
  return mixed;
}

class UsbCutOperationTest : public EmulatedUsbTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(UsbCutOperationTest, EndsWithAMessageAndLeavesTheCardWholeBlockByBlock) {
  const CutCase& c = GetParam();
  const std::string cards = (temp_.path() / "cards").string();
  fs::create_directories(cards);
  PutPs2Card(cards, false, 16384, {TitledSaver("BASLUS-20001AAAA", "FIRST", 40000, 1)});
  if (HasFatalFailure()) return;
  const ByteVector restore_file =
      ps2fs::fstest::BuildSaverFile(TitledSaver("BASLUS-20001CCCC", "THIRD", 30000, 3));
  for (const char* run : {"direct-pc", "usb-pc"}) {
    fs::create_directories(temp_.path() / run);
    ps2fs::fstest::WriteFileBytes((temp_.path() / run / kRestoreFile).string(), restore_file);
  }
  const std::string direct_folder = (temp_.path() / "direct-adapter").string();
  CopyFolder(cards, direct_folder);
  CopyFolder(cards, UsbFolder());
  const std::string image = std::string("/") + vadapter::kCardPortImage;
  const ByteVector before = ps2fs::fstest::ReadFileBytes(cards + image);

  // The whole operation over the virtual adapter: how many transfers it takes, and the card it leaves.
  std::size_t opened_transfers = 0;
  vadapter::VirtualAdapter direct(direct_folder);
  direct.Connect();
  const RunOutcome whole = RunSteps(direct, direct_folder, (temp_.path() / "direct-pc").string(),
                                    (temp_.path() / "direct-work").string(), [&](Stage& stage) {
                                      OpenCard(stage);
                                      opened_transfers = static_cast<std::size_t>(direct.transfers());
                                      EXPECT_TRUE(RunOperation(stage, c.operation).done());
                                    });
  const ByteVector after = whole.cards.at(vadapter::kCardPortImage);
  // The cut falls in the middle of the card writes, or of the whole operation when it writes nothing.
  const std::vector<std::size_t> writes = WriteTransfers(whole.trace);
  std::size_t first = opened_transfers + 1;
  std::size_t last = Transfers(whole.trace);
  if (!writes.empty()) {
    first = writes.front();
    last = writes.back();
  }
  ASSERT_GT(last - first, 20u);
  const auto cut = static_cast<std::int64_t>((first + last) / 2 - opened_transfers);

  EXPECT_EQ(emulator_->Plug(), "");
  link::UsbTransport& usb = ConnectUsb(kTestTimeout);
  ASSERT_TRUE(usb.IsPresent()) << usb.Problem();
  std::int64_t transfers_before_cut = 0;
  saves::FlowOutcome outcome;
  const auto start = Clock::now();
  const RunOutcome got = RunSteps(usb, UsbFolder(), (temp_.path() / "usb-pc").string(),
                                  (temp_.path() / "usb-work").string(), [&](Stage& stage) {
                                    OpenCard(stage);
                                    transfers_before_cut = emulator_->bulkTransfers() + cut - 1;
                                    if (c.cut == Cut::Unplug) {
                                      emulator_->UnplugAtTransfer(cut);
                                    } else {
                                      emulator_->FailTransfers(UrbFault::Silent, cut, 1000000);
                                    }
                                    outcome = RunOperation(stage, c.operation);
                                  });
  EXPECT_LT(Clock::now() - start, kNoHang);

  // The user is told the operation failed, and why: in the dialogs or in the detail next to them.
  const std::string failed_text =
      c.operation == Operation::Backup ? "inform: Saver backup Fail.\n" : "inform: Create saver Fail.\n";
  EXPECT_NE(got.dialogs.find(failed_text), std::string::npos) << got.dialogs;
  EXPECT_EQ(outcome.end, saves::FlowOutcome::End::Failed);
  EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
  // The operation stops talking to an adapter that is gone or hung.
  EXPECT_LE(Transfers(got.trace), static_cast<std::size_t>(transfers_before_cut) + 4);
  // The PC file the restore read stays; a backup leaves no file behind.
  EXPECT_EQ(got.pc_files.count("backup.psu"), 0u);
  EXPECT_EQ(got.pc_files.at(kRestoreFile), restore_file);
  const ByteVector now = got.cards.at(vadapter::kCardPortImage);
  if (c.operation == Operation::Backup) {
    EXPECT_TRUE(now == before) << "a backup changed the card";
  } else {
    // The new saver's slot lies past the root's length, so the restore first makes the root count it
    // in a commit of its own (the root's block); a cut in the restore's commit finds that block, and
    // the FAT's, as that commit left them. The card-level sweeps (tests/faults) judge those stages.
    EXPECT_LE(MixedBlocks(before, after, now), 3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, UsbCutOperationTest,
    ::testing::Values(
        CutCase{"UnplugMidBackup", Operation::Backup, Cut::Unplug, "the card adapter was unplugged while reading a reply"},
        CutCase{"UnplugMidRestore", Operation::Restore, Cut::Unplug, "the card adapter was unplugged while sending a command packet"},
        CutCase{"SilenceMidBackup", Operation::Backup, Cut::Silence, "the card adapter did not answer (timeout) while reading a reply"},
        CutCase{"SilenceMidRestore", Operation::Restore, Cut::Silence, "the card adapter did not answer (timeout) while sending a command packet"}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::usbtest
