// The virtual adapter's flash: erased pages read FFh, programming only clears bits, an erase restores a
// whole block, page numbers wrap, and PS2 page writes carry the card's ECC.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "core/link/card_access.h"
#include "tests/support/card_bench.h"
#include "vadapter/flash_image.h"
#include "core/link/ps2_page_ecc.h"

namespace tq::vadapter {
namespace {
using link::Ps2ChunkEcc;
using link::Ps2PageSpare;

std::vector<std::uint8_t> RawRecord(const std::string& image, int page) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(page) * 528);
  std::vector<std::uint8_t> record(528);
  in.read(reinterpret_cast<char*>(record.data()), 528);
  return record;
}

link::PageRecord Filled(std::uint8_t value) {
  link::PageRecord record;
  record.fill(value);
  return record;
}

TEST(Ps2Ecc, MatchesKnownChunkVectors) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::uint8_t>> bytes;  // index, value; the rest is `fill`
    std::uint8_t fill;
    std::array<std::uint8_t, 3> ecc;
  };
  const std::vector<Case> cases = {
      {"zeros", {}, 0x00, {0x77, 0x7F, 0x7F}},
      {"ones", {}, 0xFF, {0x77, 0x7F, 0x7F}},
      {"byte0=01", {{0, 0x01}}, 0x00, {0x70, 0x00, 0x7F}},
      {"byte1=01", {{1, 0x01}}, 0x00, {0x70, 0x01, 0x7E}},
      {"byte0=80", {{0, 0x80}}, 0x00, {0x07, 0x00, 0x7F}},
      {"byte127=01", {{127, 0x01}}, 0x00, {0x70, 0x7F, 0x00}},
      {"byte5=01", {{5, 0x01}}, 0x00, {0x70, 0x05, 0x7A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, 128> chunk;
    chunk.fill(c.fill);
    for (auto [index, value] : c.bytes) chunk[static_cast<std::size_t>(index)] = value;
    EXPECT_EQ(Ps2ChunkEcc(chunk), c.ecc);
  }
  std::array<std::uint8_t, 128> magic{};
  const std::string text = "Sony PS2 Memory Card Format 1.2.0.0";
  std::copy(text.begin(), text.end(), magic.begin());
  EXPECT_EQ(Ps2ChunkEcc(magic), (std::array<std::uint8_t, 3>{0x22, 0x74, 0x74}));
}

// The chunk ECC as the card format defines it, byte by byte: column parities of the bytes' bits, and
// line parities from the index of every byte of odd parity.
std::array<std::uint8_t, 3> ReferenceChunkEcc(const std::array<std::uint8_t, 128>& chunk) {
  const auto parity = [](unsigned value) { return static_cast<unsigned>(__builtin_popcount(value) & 1); };
  unsigned column = 0, line0 = 0, line1 = 0;
  for (unsigned i = 0; i < 128; ++i) {
    const unsigned b = chunk[i];
    column ^= parity(b & 0x55) | parity(b & 0x33) << 1 | parity(b & 0x0F) << 2 | parity(b & 0xAA) << 4 |
              parity(b & 0xCC) << 5 | parity(b & 0xF0) << 6;
    if (parity(b)) {
      line0 ^= ~i & 0x7F;
      line1 ^= i;
    }
  }
  return {static_cast<std::uint8_t>(~column & 0x77), static_cast<std::uint8_t>(~line0 & 0x7F),
          static_cast<std::uint8_t>(~line1 & 0x7F)};
}

TEST(Ps2Ecc, AgreesWithTheByteByByteDefinitionOnRandomAndSparseChunks) {
  std::mt19937 random(128);
  std::array<std::uint8_t, 128> chunk{};
  for (int round = 0; round < 3000; ++round) {
    // Dense random chunks, and chunks with a few set bytes, where a wrong index shows at once.
    if (round % 2 == 0) {
      for (auto& byte : chunk) byte = static_cast<std::uint8_t>(random());
    } else {
      chunk.fill(static_cast<std::uint8_t>(round % 3 == 0 ? 0x00 : 0xFF));
      for (int k = 0; k < 1 + round % 5; ++k) chunk[random() % 128] = static_cast<std::uint8_t>(random());
    }
    ASSERT_EQ(Ps2ChunkEcc(chunk), ReferenceChunkEcc(chunk)) << "round " << round;
  }
}

TEST(VirtualFlash, ProgrammingClearsBitsAndStoresTheEcc) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(256);
  bench.Start();
  link::TCardAccess& access = bench.access();
  ASSERT_TRUE(access.OpenCard());

  link::PageDevice& pages = access.Pages();
  link::PageRecord erased{};
  ASSERT_TRUE(pages.ReadPage(link::PageNo{3}, erased).ok());
  EXPECT_EQ(std::vector<std::uint8_t>(erased.begin(), erased.begin() + 512), std::vector<std::uint8_t>(512, 0xFF));

  ASSERT_TRUE(pages.ProgramPage(link::PageNo{3}, Filled(0xF0)).ok());
  ASSERT_TRUE(pages.ProgramPage(link::PageNo{3}, Filled(0x3C)).ok());  // a second program can only clear more bits
  link::PageRecord read{};
  ASSERT_TRUE(pages.ReadPage(link::PageNo{3}, read).ok());
  EXPECT_EQ(read[0], 0x30);
  EXPECT_EQ(read[511], 0x30);

  const auto raw = RawRecord(bench.cardPortImage(), 3);
  EXPECT_EQ(raw[0], 0x30);
  // The first program stored the ECC of F0h data (77 7F 7F, as for any byte of even parity); the
  // second ANDs its own ECC over it, as flash does.
  const std::array<std::uint8_t, 16> spare_first = Ps2PageSpare(std::span<const std::uint8_t, 512>(Filled(0xF0).data(), 512));
  const std::array<std::uint8_t, 16> spare_second = Ps2PageSpare(std::span<const std::uint8_t, 512>(Filled(0x30).data(), 512));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(raw[512 + i], spare_first[i] & spare_second[i]) << i;
  EXPECT_EQ(raw[524], 0x00) << "a written page must not end its spare with FFh";
  EXPECT_EQ(raw[527], 0x00);
}

TEST(VirtualFlash, EraseRestoresTheWholeBlockOnly) {
  testing::CardBench bench;
  bench.InsertErasedPs2Card(256);
  bench.Start();
  link::TCardAccess& access = bench.access();
  ASSERT_TRUE(access.OpenCard());
  for (std::uint32_t page : {15, 16, 31, 32}) ASSERT_TRUE(access.Pages().ProgramPage(link::PageNo{page}, Filled(0x00)).ok());
  // An erase addressed inside a block erases the block that holds the page.
  ASSERT_TRUE(bench.command().PS2BlockErase(link::PageNo{20}).ok());
  EXPECT_EQ(RawRecord(bench.cardPortImage(), 15)[0], 0x00);
  EXPECT_EQ(RawRecord(bench.cardPortImage(), 16), std::vector<std::uint8_t>(528, 0xFF));
  EXPECT_EQ(RawRecord(bench.cardPortImage(), 31), std::vector<std::uint8_t>(528, 0xFF));
  EXPECT_EQ(RawRecord(bench.cardPortImage(), 32)[0], 0x00);
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both ways of reaching an image (through a mapping, or with file calls that keep recently used blocks
// in memory): after any mix of reads, programs and erases over more blocks than are kept, every read,
// and the file as another process reads it while the image is still open, equal plain flash semantics.
class FlashAccess : public ::testing::TestWithParam<ImageAccess> {};

TEST_P(FlashAccess, ReadsAndTheFileFollowFlashSemantics) {
  constexpr int kPagesPerBlock = 16;
  constexpr int kBlocks = 80;
  constexpr int kPages = kPagesPerBlock * kBlocks;
  const testing::TempDir folder;
  const std::string path = folder.file("flash.img");
  std::vector<std::uint8_t> model(static_cast<std::size_t>(kPages) * 528);
  std::mt19937 random(20261213);
  for (auto& byte : model) byte = static_cast<std::uint8_t>(random());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(model.data()), static_cast<std::streamsize>(model.size()));
  }
  auto image = FlashImage::Open(path, kPagesPerBlock, GetParam());
  ASSERT_TRUE(image.ok()) << image.message();
  if (GetParam() == ImageAccess::FileCalls) {
    ASSERT_FALSE(image->mapped());
  }
  if (GetParam() == ImageAccess::MappedWhereSafe && !image->mapped()) {
    GTEST_SKIP() << "the temporary folder's file system is not one images are mapped on";
  }

  std::array<std::uint8_t, 528> record{};
  std::array<std::uint8_t, 512> data{};
  std::array<std::uint8_t, 16> spare{};
  for (int step = 0; step < 4000; ++step) {
    // Pages beyond the card wrap around it.
    const int page = static_cast<int>(random() % (2 * kPages));
    std::uint8_t* stored = model.data() + static_cast<std::size_t>(page % kPages) * 528;
    switch (random() % 4) {
      case 0:
      case 1:
        ASSERT_TRUE(image->Read(page, record).ok());
        ASSERT_TRUE(std::equal(record.begin(), record.end(), stored)) << "step " << step << ", page " << page;
        break;
      case 2:
        for (auto& byte : data) byte = static_cast<std::uint8_t>(random() | random());
        for (auto& byte : spare) byte = static_cast<std::uint8_t>(random() | random());
        ASSERT_TRUE(image->Program(page, data, spare).ok());
        for (std::size_t i = 0; i < 512; ++i) stored[i] &= data[i];
        for (std::size_t i = 0; i < 16; ++i) stored[512 + i] &= spare[i];
        break;
      default: {
        ASSERT_TRUE(image->EraseBlockOf(page).ok());
        const int first = page % kPages / kPagesPerBlock * kPagesPerBlock;
        std::fill_n(model.begin() + static_cast<std::ptrdiff_t>(first) * 528, kPagesPerBlock * 528, 0xFF);
        break;
      }
    }
    // Every change is in the file when the call returns, not when the image is closed.
    if (step % 1000 == 999) {
      ASSERT_EQ(FileBytes(path), model) << "step " << step;
    }
  }
  image = FlashImage();
  EXPECT_EQ(FileBytes(path), model);
}

INSTANTIATE_TEST_SUITE_P(VirtualFlash, FlashAccess,
                         ::testing::Values(ImageAccess::MappedWhereSafe, ImageAccess::FileCalls),
                         [](const auto& info) { return info.param == ImageAccess::FileCalls ? "FileCalls" : "Mapped"; });

// A store through a mapping into a hole needs disk space, and without it the process would die, so an
// image with holes is reached with file calls; it still reads and writes as flash.
TEST(VirtualFlash, AnImageWithHolesIsNotMapped) {
  const testing::TempDir folder;
  const std::string path = folder.file("sparse.img");
  { std::ofstream(path, std::ios::binary); }
  std::filesystem::resize_file(path, 64 * 528);
  auto image = FlashImage::Open(path, 16);
  ASSERT_TRUE(image.ok()) << image.message();
  EXPECT_FALSE(image->mapped());
  std::array<std::uint8_t, 512> data{};
  std::array<std::uint8_t, 16> spare{};
  ASSERT_TRUE(image->EraseBlockOf(20).ok());
  data.fill(0x5A);
  ASSERT_TRUE(image->Program(21, data, spare).ok());
  const std::vector<std::uint8_t> file = FileBytes(path);
  EXPECT_EQ(file[16 * 528], 0xFF);
  EXPECT_EQ(file[21 * 528], 0x5A);
  EXPECT_EQ(file[21 * 528 + 512], 0x00);
  EXPECT_EQ(file[0], 0x00);  // outside the erased block the hole still reads as zeros
}

TEST(VirtualFlash, PageNumbersWrapAtSixteenBitsOnA64MegabyteSmartMedia) {
  testing::CardBench bench;
  bench.InsertErasedSmartMedia(131072);
  bench.Start();
  link::TCardAccess& access = bench.access();
  access.SelectCard(link::DetectedCard::SmartMedia);
  ASSERT_TRUE(access.OpenCard());
  EXPECT_EQ(access.PageCount(), 131072);
  ASSERT_TRUE(access.Pages().ProgramPage(link::PageNo{65536 + 5}, Filled(0x42)).ok());
  EXPECT_EQ(RawRecord(bench.smartMediaImage(), 5)[0], 0x42);
  EXPECT_EQ(RawRecord(bench.smartMediaImage(), 65536 + 5)[0], 0xFF);
  // SmartMedia spare bytes do not travel over the link and stay erased.
  EXPECT_EQ(RawRecord(bench.smartMediaImage(), 5)[520], 0xFF);
}

TEST(VirtualFlash, Ps1FramesAreReadAndWrittenWhole) {
  testing::CardBench bench;
  bench.InsertPs1Card();
  bench.Start();
  link::Ps1FrameDevice& frames = bench.access().Frames();
  link::PageRecord frame{};
  ASSERT_TRUE(frames.ReadFrame(link::FrameNo{0}, frame).ok());
  EXPECT_EQ(frame[0], 'M');
  EXPECT_EQ(frame[1], 'C');
  EXPECT_EQ(frame[127], 0x0E);

  link::PageRecord data = Filled(0x00);
  data[0] = 0xAB;
  data[127] = 0xCD;
  ASSERT_TRUE(frames.WriteFrame(link::FrameNo{700}, data).ok());
  std::ifstream in(bench.cardPortImage(), std::ios::binary);
  in.seekg(700 * 128);
  std::vector<std::uint8_t> raw(128);
  in.read(reinterpret_cast<char*>(raw.data()), 128);
  EXPECT_EQ(raw[0], 0xAB);
  EXPECT_EQ(raw[127], 0xCD);
}

}  // namespace
}  // namespace tq::vadapter
