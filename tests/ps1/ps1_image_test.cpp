/*
 * Tests moving a whole 131072-byte card between the port and image files in two layouts. A .mem
 * file has a 64-byte header before the card bytes, and a .pss file is the bare card. Saving reads
 * all 1024 frames in order and reports progress up to 1024. Loading writes all 1024 frames, but
 * only after the file passes size and signature checks, and a refused file causes no traffic at
 * all. A cancelled save or one broken by a link fault leaves an existing target file as it was.
 * Name forcing by filter and the check for a ready PS1 card in the card port are covered too.
 */
#include "core/ps1/ps1_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/ps1/card_check.h"
#include "core/ps1/ps1_card.h"
#include "core/ps1/ps1_image_names.h"
#include "core/saves/ps1_card_files.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/support/card_bench.h"

namespace tq::ps1 {
namespace {

using namespace tq::ps1::testing;
namespace cmd = link::command;
namespace fs = std::filesystem;

// Every frame of the card in the port differs from every other.
std::vector<std::uint8_t> PatternedCard(int seed) {
  // 131072 bytes is 1024 frames of 128 bytes, the size of a .pss image.
  std::vector<std::uint8_t> card(131072);
  for (std::size_t i = 0; i < card.size(); ++i) card[i] = PatternByte(seed, static_cast<int>(i));
  return card;
}

class Ps1ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    card_ = PatternedCard(1);
    WriteWholeFile(bench_.cardPortImage(), card_);
    bench_.Start();
    bench_.TakeTrace();
  }
  std::string File(const std::string& name) { return bench_.temp().file(name); }

  tq::testing::CardBench bench_;
  // bench_ is declared before ps1_, so the access object exists when TPs1Card is constructed from
  // it.
  TPs1Card ps1_{bench_.access()};
  std::vector<std::uint8_t> card_;
};

TEST_F(Ps1ImageTest, CardToFileWritesTheHeaderAndEveryFrameInPlace) {
  struct Case {
    const char* name;
    Ps1ImageKind kind;
    std::size_t bytes;
    std::size_t frame_700_at;
  };
  // 131136 is 64 + 131072; frame 700 sits at 64 + 89600 = 89664 in .mem and at 89600 in .pss.
  for (const Case c : {Case{"card.mem", Ps1ImageKind::Mem, 131136, 64 + 700 * 128},
                       Case{"card.pss", Ps1ImageKind::Pss, 131072, 700 * 128}}) {
    SCOPED_TRACE(c.name);
    int last_process = -1;
    int max = 0;
    // The receiver keeps the last total and last done value, so after the save both must equal
    // 1024.
    Progress progress([&](std::int64_t done, std::int64_t total) {
      max = static_cast<int>(total);
      last_process = static_cast<int>(done);
    });
    // The .pss path reports through ps1_, the .mem path through the argument; both reach the same
    // receiver.
    ps1_.SetProgress(&progress);
    const auto saved = c.kind == Ps1ImageKind::Mem ? tq::saves::SaveMemImage(bench_.access(), File(c.name), progress)
                                                   : tq::saves::SavePssImage(ps1_, File(c.name));
    ASSERT_TRUE(saved.ok()) << saved.message();
    const auto file = ReadWholeFile(File(c.name));
    ASSERT_EQ(file.size(), c.bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(c.frame_700_at),
                                        file.begin() + static_cast<std::ptrdiff_t>(c.frame_700_at) + 128),
              std::vector<std::uint8_t>(card_.begin() + 700 * 128, card_.begin() + 701 * 128));
    // In both layouts the card is the file's last 131072 bytes, so this checks every frame once
    // any header is skipped.
    EXPECT_TRUE(std::equal(card_.begin(), card_.end(), file.end() - 131072));
    EXPECT_EQ(max, 1024);
    EXPECT_EQ(last_process, 1024);

    // Exactly one read per frame, and index 700 holding frame 700 matches reading in ascending
    // order.
    const auto reads = FramesOf(SentPackets(bench_.TakeTrace()), cmd::kPS1FrameRead);
    ASSERT_EQ(reads.size(), 1024u);
    EXPECT_EQ(reads[700], 700);
  }
  const auto mem = ReadWholeFile(File("card.mem"));
  // Expected .mem header: "VgsM", bytes 4, 8 and 12 set to 1, byte 17 set to 2, everything else
  // zero.
  std::vector<std::uint8_t> header(64, 0);
  header[0] = 'V';
  header[1] = 'g';
  header[2] = 's';
  header[3] = 'M';
  header[4] = header[8] = header[12] = 0x01;
  header[17] = 0x02;
  EXPECT_EQ(std::vector<std::uint8_t>(mem.begin(), mem.begin() + 64), header);
}

TEST_F(Ps1ImageTest, FileToCardWritesEveryFrameInPlace) {
  const auto image = PatternedCard(2);
  // Only the signature is set and the other header bytes stay zero, yet the load below still
  // succeeds.
  std::vector<std::uint8_t> mem(64 + image.size(), 0);
  mem[0] = 'V';
  mem[1] = 'g';
  mem[2] = 's';
  mem[3] = 'M';
  std::copy(image.begin(), image.end(), mem.begin() + 64);
  WriteWholeFile(File("in.mem"), mem);
  // A third seed makes the .pss content differ from both the port card and the .mem image, so its
  // load is seen to replace the previous one.
  WriteWholeFile(File("in.pss"), PatternedCard(3));

  ASSERT_TRUE(tq::saves::LoadMemImage(bench_.access(), File("in.mem")).ok());
  EXPECT_EQ(ReadWholeFile(bench_.cardPortImage()), image);
  const auto writes = FramesOf(SentPackets(bench_.TakeTrace()), cmd::kPS1FrameWrite);
  ASSERT_EQ(writes.size(), 1024u);
  EXPECT_EQ(writes[1023], 1023);

  ASSERT_TRUE(tq::saves::LoadPssImage(ps1_, File("in.pss")).ok());
  EXPECT_EQ(ReadWholeFile(bench_.cardPortImage()), PatternedCard(3));
}

TEST_F(Ps1ImageTest, ShortOrForeignImagesAreRefusedBeforeTheCardIsTouched) {
  auto mem_short = std::vector<std::uint8_t>{'V', 'g', 's', 'M'};
  // 131135 is one byte short of a full .mem image.
  mem_short.resize(131135, 0x11);
  // Full .mem length but no signature, so only the signature check can refuse it.
  auto mem_unsigned = std::vector<std::uint8_t>(131136, 0x11);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool write_file;
    Ps1ImageKind kind;
    CardServiceError error;
  };
  // tiny.mem has 2 bytes and is reported too short rather than not an image, while unsigned.mem,
  // at full length, gets NotAnImage.
  const Case cases[] = {
      {"short.mem", mem_short, true, Ps1ImageKind::Mem, CardServiceError::FileTooShort},
      {"header-only.mem", {'V', 'g', 's', 'M', 1, 0, 0, 0}, true, Ps1ImageKind::Mem, CardServiceError::FileTooShort},
      {"unsigned.mem", mem_unsigned, true, Ps1ImageKind::Mem, CardServiceError::NotAnImage},
      {"tiny.mem", {'V', 'g'}, true, Ps1ImageKind::Mem, CardServiceError::FileTooShort},
      {"short.pss", std::vector<std::uint8_t>(131071, 0x22), true, Ps1ImageKind::Pss, CardServiceError::FileTooShort},
      {"empty.pss", {}, true, Ps1ImageKind::Pss, CardServiceError::FileTooShort},
      {"missing.pss", {}, false, Ps1ImageKind::Pss, CardServiceError::FileOpenFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write_file) WriteWholeFile(File(c.name), c.bytes);
    const auto loaded = c.kind == Ps1ImageKind::Mem ? tq::saves::LoadMemImage(bench_.access(), File(c.name))
                                                    : tq::saves::LoadPssImage(ps1_, File(c.name));
    EXPECT_EQ(loaded.code(), c.error) << loaded.message();
    // No packet at all means refusal happens before the card is touched.
    EXPECT_TRUE(bench_.TakeTrace().empty());
    EXPECT_EQ(ReadWholeFile(bench_.cardPortImage()), card_);
  }
}

TEST_F(Ps1ImageTest, StoppedOrFailedReadingKeepsTheOldFileAndLeavesNoScraps) {
  const std::string path = File("keep.pss");
  // An existing file whose three bytes must survive both failed saves.
  WriteWholeFile(path, {9, 9, 9});

  Progress stop_at_500;
  stop_at_500.SetReceiver([&stop_at_500](std::int64_t done, std::int64_t) {
    // Cancelling when done reaches 500 stops the save after exactly 500 frame reads, as counted
    // below.
    if (done == 500) stop_at_500.Cancel();
  });
  ps1_.SetProgress(&stop_at_500);
  EXPECT_EQ(tq::saves::SavePssImage(ps1_, path).code(), CardServiceError::Cancelled);
  EXPECT_EQ(ReadWholeFile(path), (std::vector<std::uint8_t>{9, 9, 9}));
  EXPECT_EQ(FramesOf(SentPackets(bench_.TakeTrace()), cmd::kPS1FrameRead).size(), 500u);

  ps1_.SetProgress(nullptr);
  // With two transfers per frame read, packet then reply, transfer 301 is the packet of the 151st
  // read.
  bench_.adapter().SetFaultPlan({.fail_transfer = 301});
  EXPECT_EQ(tq::saves::SaveMemImage(bench_.access(), path).code(), CardServiceError::LinkFailed);
  EXPECT_EQ(ReadWholeFile(path), (std::vector<std::uint8_t>{9, 9, 9}));
  std::size_t files = 0;
  // Only regular files count; a leftover temporary file from either failed save would make this 3.
  for (const auto& entry : fs::directory_iterator(bench_.temp().path())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);  // the kept file and the link trace
}

TEST(Ps1ImageNames, TheFilterForcesTheExtensionAndTheExtensionPicksTheTransfer) {
  struct Case {
    const char* chosen;
    Ps1ImageFilter filter;
    const char* forced;
    Ps1ImageKind kind;
  };
  // The last extension, whatever it was, is replaced by the filter's uppercase one (my.card.bin
  // becomes my.card.MEM), and a bare name gets one appended.
  const Case cases[] = {
      {"/cards/card.pss", Ps1ImageFilter::Mem, "/cards/card.MEM", Ps1ImageKind::Mem},
      {"/cards/x.mem2", Ps1ImageFilter::Mem, "/cards/x.MEM", Ps1ImageKind::Mem},
      {"/cards/card", Ps1ImageFilter::Pss, "/cards/card.PSS", Ps1ImageKind::Pss},
      {"/cards/card.mem", Ps1ImageFilter::Pss, "/cards/card.PSS", Ps1ImageKind::Pss},
      {"/cards/my.card.bin", Ps1ImageFilter::Mem, "/cards/my.card.MEM", Ps1ImageKind::Mem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::string forced = ForceImageName(c.chosen, c.filter);
    EXPECT_EQ(forced, c.forced);
    EXPECT_EQ(ImageKindOf(forced), c.kind);
  }
  // "a.memory" still counts as Mem, while "a.bin" and a bare "mem" with no dot fall back to Pss.
  EXPECT_EQ(ImageKindOf("a.memory"), Ps1ImageKind::Mem);
  EXPECT_EQ(ImageKindOf("a.mem"), Ps1ImageKind::Mem);
  EXPECT_EQ(ImageKindOf("a.bin"), Ps1ImageKind::Pss);
  EXPECT_EQ(ImageKindOf("mem"), Ps1ImageKind::Pss);
}

TEST(Ps1CardCheck, OnlyAPs1CardInTheCardPortPasses) {
  enum class Medium { Ps1, Ps2, Nothing, SmartMediaSelected };
  struct Case {
    Medium medium;
    Ps1CheckOutcome outcome;
    bool beep_and_identify;
    std::size_t packets;
  };
  // SmartMediaSelected sends no packet, so that outcome is decided from the selection alone; the
  // other three each send one packet.
  for (const Case c : {Case{Medium::Ps1, Ps1CheckOutcome::Ready, false, 1},
                       Case{Medium::Ps2, Ps1CheckOutcome::Ps2CardThere, false, 1},
                       Case{Medium::Nothing, Ps1CheckOutcome::NoPs1Card, true, 1},
                       Case{Medium::SmartMediaSelected, Ps1CheckOutcome::NotCardPort, false, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.medium));
    tq::testing::CardBench bench;
    // A PS1 card is inserted in the SmartMediaSelected case too, so its refusal comes from the
    // selection, not from an empty port.
    if (c.medium == Medium::Ps1 || c.medium == Medium::SmartMediaSelected) bench.InsertPs1Card();
    if (c.medium == Medium::Ps2) bench.InsertErasedPs2Card();
    bench.Start();
    if (c.medium == Medium::SmartMediaSelected) bench.access().SelectCard(link::DetectedCard::SmartMedia);
    bench.TakeTrace();

    const Ps1CardCheck check = CheckPs1Card(bench.access(), {});
    EXPECT_EQ(check.outcome, c.outcome);
    EXPECT_EQ(check.beepFirst(), c.beep_and_identify);
    EXPECT_EQ(check.identifyAfter(), c.beep_and_identify);
    EXPECT_EQ(SentPackets(bench.TakeTrace()).size(), c.packets);
    if (c.outcome == Ps1CheckOutcome::Ready) {
      EXPECT_TRUE(check.status().ok());
    } else {
      EXPECT_EQ(check.status().code(), CardServiceError::NotPs1Card);
      // Every refusing outcome shares one error code and the same message.
      EXPECT_EQ(check.status().message(), "Please insert PS1 Card.");
    }
  }
}

}  // namespace
}  // namespace tq::ps1
