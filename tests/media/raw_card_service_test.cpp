/*
 * Drives TRawCardService's EraseCard and FormatToPC against a CardBench adapter and checks the
 * results three ways: the packets the service sent (read from the bench trace), the card image
 * file after the call, and the MediaError code and message it returned. Each test calls TakeTrace
 * once before the service call to drop the setup traffic, so the next trace holds only that call's
 * packets. Images start all 00h and erasing turns bytes to FFh, so an untouched region shows as
 * zeros and an erased one as FFh.
 */
#include "core/media/raw_card_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/ps1/ps1_test_support.h"
#include "tests/support/card_bench.h"

namespace tq::media {
namespace {

using namespace tq::ps1::testing;
namespace cmd = link::command;

// One page record in an image or template is 512 data bytes followed by 16 spare bytes; every
// offset below is a multiple of this.
constexpr std::size_t kRecord = 528;

// A card image whose every byte is programmed (00h), so an erase that misses a block shows.
void InsertProgrammedImage(const std::string& path, int pages) {
  WriteWholeFile(path, std::vector<std::uint8_t>(static_cast<std::size_t>(pages) * kRecord, 0x00));
}

// A template of `records` page records: the data bytes tell the page, the spare bytes are 5Ah.
std::vector<std::uint8_t> MakeTemplate(int records) {
  // The whole buffer starts as 5Ah and only the first 512 bytes of each record are overwritten, so
  // just the 16 spare bytes per record stay 5Ah.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(records) * kRecord, 0x5A);
  for (int page = 0; page < records; ++page) {
    for (int i = 0; i < 512; ++i) bytes[static_cast<std::size_t>(page) * kRecord + i] = PatternByte(page, i);
  }
  return bytes;
}

// Checks the half-open range [from, to); an empty range gives true.
bool AllBytesAre(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to, std::uint8_t value) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to),
                     [&](std::uint8_t b) { return b == value; });
}

// 16384 pages at 16 pages per block make 1024 blocks, so the service must send 1024 block erases,
// and progress must report a total of 1024 and end with done equal to 1024.
TEST(RawCardErase, Ps2CardGetsOneEraseCommandPerBlockAndNoWrites) {
  tq::testing::CardBench bench;
  bench.Start();
  InsertProgrammedImage(bench.cardPortImage(), 16384);
  TRawCardService service(bench.access());
  int max = -1;
  int last = -1;
  Progress progress([&](std::int64_t done, std::int64_t total) {
    max = static_cast<int>(total);
    last = static_cast<int>(done);
  });
  service.SetProgress(&progress);
  bench.TakeTrace();

  ASSERT_TRUE(service.EraseCard().ok());
  const auto trace = bench.TakeTrace();
  const auto packets = SentPackets(trace);
  const auto erased = PagesOf(packets, cmd::kPS2BlockErase);
  ASSERT_EQ(erased.size(), 1024u);
  // Erase i must name page i * 16, the first page of block i, in ascending order with none
  // skipped.
  for (std::size_t i = 0; i < erased.size(); ++i) ASSERT_EQ(erased[i], static_cast<int>(i) * 16);
  EXPECT_FALSE(HasDataWrites(trace));
  EXPECT_TRUE(SentOf(packets, cmd::kPS2PageWrite).empty());
  EXPECT_TRUE(packets.back().Is(cmd::kReset));  // the adapter is identified again
  EXPECT_EQ(max, 1024);
  EXPECT_EQ(last, 1024);
  const auto image = ReadWholeFile(bench.cardPortImage());
  // Every byte, spare bytes included, must have gone from 00h to FFh.
  EXPECT_TRUE(AllBytesAre(image, 0, image.size(), 0xFF));
}

TEST(RawCardErase, StopsBetweenBlocksWhenAskedAndOnAFailedTransfer) {
  tq::testing::CardBench bench;
  bench.InsertErasedSmartMedia(8192);
  bench.Start();
  bench.access().SelectCard(link::DetectedCard::SmartMedia);
  TRawCardService service(bench.access());
  Progress stop_at_ten;
  // The receiver cancels when told ten blocks are done; exactly ten erase packets must follow, so
  // no eleventh block is started after the cancel.
  stop_at_ten.SetReceiver([&stop_at_ten](std::int64_t done, std::int64_t) {
    if (done == 10) stop_at_ten.Cancel();
  });
  service.SetProgress(&stop_at_ten);
  bench.TakeTrace();
  EXPECT_EQ(service.EraseCard().code(), MediaError::Cancelled);
  EXPECT_EQ(PagesOf(SentPackets(bench.TakeTrace()), cmd::kSMBlockErase).size(), 10u);

  // Progress is detached so the earlier cancel cannot end this run; a planned transfer failure
  // must then surface as LinkFailed rather than Cancelled.
  service.SetProgress(nullptr);
  bench.adapter().SetFaultPlan({.fail_transfer = 50});
  const auto failed = service.EraseCard();
  EXPECT_EQ(failed.code(), MediaError::LinkFailed) << failed.message();
}

TEST(RawCardErase, NoCardIsReportedAndNothingIsErased) {
  tq::testing::CardBench bench;
  bench.Start();
  TRawCardService service(bench.access());
  const auto result = service.EraseCard();
  EXPECT_EQ(result.code(), MediaError::NoCard);
  // rfind at position 0 matches only at the start, so this checks the message's prefix.
  EXPECT_EQ(result.message().rfind("Cannot Connect to PS.", 0), 0u);
  EXPECT_TRUE(PagesOf(SentPackets(bench.TakeTrace()), cmd::kPS2BlockErase).empty());
}

// 131072 pages: the second half lies past the adapter's 16-bit page numbers.
class SixtyFourMegabyteCard : public ::testing::Test {
 protected:
  void SetUp() override {
    bench_.InsertErasedSmartMedia(131072);
    bench_.Start();
    bench_.access().SelectCard(link::DetectedCard::SmartMedia);
    bench_.TakeTrace();
  }
  tq::testing::CardBench bench_;
  // Members are initialised in declaration order, so bench_ exists before service_ takes its
  // access().
  TRawCardService service_{bench_.access()};
};

TEST_F(SixtyFourMegabyteCard, EraseReachesEachAddressableBlockOnceAndReportsTheRest) {
  const auto result = service_.EraseCard();
  EXPECT_EQ(result.code(), MediaError::OutOfReach);
  EXPECT_NE(result.message().find("32 MB"), std::string::npos) << result.message();
  const auto pages = PagesOf(SentPackets(bench_.TakeTrace()), cmd::kSMBlockErase);
  // 2048 erases cover the 65536 pages a 16-bit page number can name (2048 blocks of 32 pages); the
  // set check proves no block was erased twice, as wrapped page numbers would do.
  EXPECT_EQ(pages.size(), 2048u);
  EXPECT_EQ(std::set<int>(pages.begin(), pages.end()).size(), pages.size());
}

TEST_F(SixtyFourMegabyteCard, FormatIsRefusedBeforeAnyErase) {
  // A full 1152-record template is in place, so the refusal cannot come from a missing or short
  // template.
  WriteWholeFile(bench_.access().WorkFolder() + "pcf32M.bin", MakeTemplate(1152));
  EXPECT_EQ(service_.FormatToPC("pcf32M.bin").code(), MediaError::OutOfReach);
  const auto packets = SentPackets(bench_.TakeTrace());
  EXPECT_TRUE(SentOf(packets, cmd::kSMBlockErase).empty());
  EXPECT_TRUE(SentOf(packets, cmd::kSMPageWrite).empty());
}

TEST(RawCardFormat, ErasesTheCardThenProgramsTheTemplatesPagesBlockByBlock) {
  struct Case {
    int pages;
    int pages_per_block;
    std::size_t template_blocks;
  };
  // Both cards have 1024 blocks; the 1152-page template fills 1152 / 32 = 36 blocks on the first
  // and 1152 / 16 = 72 on the second.
  for (const Case c : {Case{32768, 32, 36}, Case{16384, 16, 72}}) {
    SCOPED_TRACE(c.pages);
    tq::testing::CardBench bench;
    bench.Start();
    InsertProgrammedImage(bench.smartMediaImage(), c.pages);
    bench.access().SelectCard(link::DetectedCard::SmartMedia);
    // A longer template: only the first 1152 records are used.
    WriteWholeFile(bench.access().WorkFolder() + "pcfTest.bin", MakeTemplate(1160));
    TRawCardService service(bench.access());
    bench.TakeTrace();

    ASSERT_TRUE(service.FormatToPC("pcfTest.bin").ok());
    const auto packets = SentPackets(bench.TakeTrace());
    const auto erases = PagesOf(packets, cmd::kSMBlockErase);
    const std::size_t card_blocks = static_cast<std::size_t>(c.pages / c.pages_per_block);
    ASSERT_EQ(erases.size(), card_blocks + c.template_blocks);

    // After the whole-card erase: one block erase, then that block's pages in order, 1152 pages in all.
    std::vector<SentPacket> template_phase;
    std::copy_if(packets.begin(), packets.end(), std::back_inserter(template_phase), [](const SentPacket& p) {
      return p.Is(cmd::kSMBlockErase) || p.Is(cmd::kSMPageWrite);
    });
    // The first card_blocks erase packets belong to the whole-card erase; dropping them leaves
    // only the template phase.
    template_phase.erase(template_phase.begin(), template_phase.begin() + static_cast<std::ptrdiff_t>(card_blocks));
    ASSERT_EQ(template_phase.size(), c.template_blocks + 1152);
    int page = 0;
    for (std::size_t i = 0; i < template_phase.size(); ++i) {
      const SentPacket& p = template_phase[i];
      // The page number is little-endian: a holds the low byte and b the high byte.
      const int number = p.a | p.b << 8;
      // Each block takes one erase plus pages_per_block writes, so with 16 pages per block indexes
      // 0, 17, 34 and so on must be erases, each naming the first page about to be written.
      if (i % static_cast<std::size_t>(c.pages_per_block + 1) == 0) {
        ASSERT_TRUE(p.Is(cmd::kSMBlockErase)) << i;
        ASSERT_EQ(number, page);
      } else {
        ASSERT_TRUE(p.Is(cmd::kSMPageWrite)) << i;
        ASSERT_EQ(number, page++);
      }
    }
    EXPECT_TRUE(packets.back().Is(cmd::kReset));

    const auto image = ReadWholeFile(bench.smartMediaImage());
    const auto templ = MakeTemplate(1152);
    for (std::size_t p = 0; p < 1152; ++p) {
      ASSERT_TRUE(std::equal(templ.begin() + static_cast<std::ptrdiff_t>(p * kRecord),
                             templ.begin() + static_cast<std::ptrdiff_t>(p * kRecord + 512),
                             image.begin() + static_cast<std::ptrdiff_t>(p * kRecord)))
          << "page " << p;
    }
    // Everything past record 1152 must stay erased, proving the template's eight extra records
    // were not written.
    EXPECT_TRUE(AllBytesAre(image, 1152 * kRecord, image.size(), 0xFF));
  }
}

TEST(RawCardFormat, BadTemplatesAndTheWrongMediumLeaveTheCardUntouched) {
  struct Case {
    const char* what;
    std::string template_name;
    int template_records;  // -1: no file
    bool card_port;
    MediaError error;
    std::string message_start;  // after the working folder where it shows
  };
  // An empty message_start skips the message check, and '@' stands for the working folder.
  const Case cases[] = {
      {"one record short", "pcf4M.bin", 1151, false, MediaError::TemplateTooShort, ""},
      {"missing", "pcf4M.bin", -1, false, MediaError::MissingTemplate, "Missing file @pcf4M.bin"},
      {"no type chosen", "", -1, false, MediaError::MissingTemplate, "Missing file @"},
      {"card port", "pcf4M.bin", 1152, true, MediaError::NotSmartMedia, "Only for Smartmedia(TM)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tq::testing::CardBench bench;
    bench.Start();
    InsertProgrammedImage(bench.smartMediaImage(), 8192);
    // Leaving SmartMedia unselected keeps the service on the card port, which must yield
    // NotSmartMedia.
    if (!c.card_port) bench.access().SelectCard(link::DetectedCard::SmartMedia);
    if (c.template_records >= 0) WriteWholeFile(bench.access().WorkFolder() + c.template_name, MakeTemplate(c.template_records));
    TRawCardService service(bench.access());
    bench.TakeTrace();

    const auto result = service.FormatToPC(c.template_name);
    EXPECT_EQ(result.code(), c.error) << result.message();
    if (!c.message_start.empty()) {
      std::string expected = c.message_start;
      if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, bench.access().WorkFolder());
      EXPECT_EQ(result.message(), expected);
    }
    const auto packets = SentPackets(bench.TakeTrace());
    EXPECT_TRUE(SentOf(packets, cmd::kSMBlockErase).empty());
    EXPECT_TRUE(SentOf(packets, cmd::kSMPageWrite).empty());
    const auto image = ReadWholeFile(bench.smartMediaImage());
    // The image stays all 00h, so no block was erased before the refusal.
    EXPECT_TRUE(AllBytesAre(image, 0, image.size(), 0x00));
  }
}

}  // namespace
}  // namespace tq::media
