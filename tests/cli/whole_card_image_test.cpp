// tq image read|write with ".ps2" and ".bin" images of PS2 cards and SmartMedia cards, run as a user
// runs it: dumps equal the adapter's own card files and pass an independent image check, an image
// written back to an erased card gives the same card, a misfit image leaves the card untouched, and
// an image's spare bytes count only where its file system uses the page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/cli/tq_runner.h"
#include "tests/ps2fs/ps2fs_support.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ps2_image_check.h"
#include "core/link/ps2_page_ecc.h"

namespace tq::testing {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Fixture in which each run of tq uses the virtual adapter on the folder "adapter" and the working
// folder "work", both inside the test's own temporary folder, so runs in one test share one card
// and one undo state.
class TqWholeCardImage : public ::testing::Test {
 protected:
  TqWholeCardImage() { fs::create_directories(temp.file("adapter")); }
  // Prepends the adapter and working folder to `arguments`, leaving the command and its options
  // after them; RunTq alone is used where tq must not touch the adapter, as for mkcard.
  std::vector<std::string> With(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(),
                     {"--adapter", "virtual:" + temp.file("adapter"), "--workdir", temp.file("work")});
    return arguments;
  }
  TqRun Tq(std::vector<std::string> arguments) const { return RunTq(With(std::move(arguments))); }
  // The virtual adapter's card files: a PS2 or PS1 card sits in card-port.img, a SmartMedia card
  // in smartmedia.img.
  std::string CardPort() const { return temp.file("adapter/card-port.img"); }
  std::string SmartMedia() const { return temp.file("adapter/smartmedia.img"); }

  // A formatted card of `kind` ("ps2" or "sm") holding three savers of different sizes.
  void MakeCardWithSavers(const std::string& kind, const std::string& size) {
    // A PS2 card from mkcard takes a restore at once, while a SmartMedia card is formatted first
    // with --medium sm before anything is restored to it.
    if (kind == "ps2") {
      ASSERT_EQ(RunTq({"mkcard", "ps2", CardPort(), "--size", size}).exit_code, 0);
    } else {
      ASSERT_EQ(RunTq({"mkcard", "sm", SmartMedia(), "--size", size}).exit_code, 0);
      const TqRun formatted = Tq({"--yes", "--medium", "sm", "format"});
      ASSERT_EQ(formatted.exit_code, 0) << formatted.output;
    }
    // Three savers, BASLUS-20000SAVE to BASLUS-20002SAVE, each with a 964-byte icon.sys and a DATA
    // of 3000, 12000 and 21000 bytes, each restored by its own run of tq.
    for (int i = 0; i < 3; ++i) {
      ps2fs::fstest::SaverContents saver;
      saver.name = "BASLUS-2000" + std::to_string(i) + "SAVE";
      saver.files = {{"icon.sys", ps2fs::fstest::Pattern(964, static_cast<std::uint8_t>(i))},
                     {"DATA", ps2fs::fstest::Pattern(3000 + 9000 * static_cast<std::size_t>(i),
                                                     static_cast<std::uint8_t>(40 + i))}};
      const std::string file = temp.file("saver" + std::to_string(i) + ".psu");
      WriteFileBytes(file, ps2fs::fstest::BuildSaverFile(saver));
      const TqRun restored = Tq({"--medium", kind, "restore", file});
      ASSERT_EQ(restored.exit_code, 0) << restored.output;
    }
  }

  TempDir temp;
};

// The data bytes of every 528-byte record of a card file.
Bytes DataPages(const Bytes& records) {
  // Copies the first 512 bytes of each 528-byte record and drops its 16 spare bytes; a last record
  // shorter than 528 is dropped whole, so 1100 bytes give 1024.
  Bytes data;
  for (std::size_t at = 0; at + 528 <= records.size(); at += 528) {
    data.insert(data.end(), records.begin() + static_cast<std::ptrdiff_t>(at),
                records.begin() + static_cast<std::ptrdiff_t>(at + 512));
  }
  return data;
}

struct RoundTrip {
  const char* kind;
  const char* size;
  const char* image;
};

class TqWholeCardRoundTrip : public TqWholeCardImage, public ::testing::WithParamInterface<RoundTrip> {};

// The ".ps2" dump keeps whole records and must equal the card file byte for byte; the ".bin" dump
// keeps data only and must equal DataPages of it.
TEST_P(TqWholeCardRoundTrip, DumpEqualsTheCardAndWritesBackToAnErasedCard) {
  const RoundTrip& c = GetParam();
  MakeCardWithSavers(c.kind, c.size);
  const std::string card = std::string(c.kind) == "ps2" ? CardPort() : SmartMedia();
  const Bytes original = ReadFileBytes(card);
  const std::string image = temp.file(std::string("dump") + c.image);

  const TqRun read = Tq({"--medium", c.kind, "image", "read", image});
  ASSERT_EQ(read.exit_code, 0) << read.output;
  EXPECT_THAT(read.output, HasSubstr("CARD READ COMPLETE."));
  EXPECT_THAT(read.output, HasSubstr("modelled time on the USB link: "));
  const Bytes dumped = ReadFileBytes(image);
  if (std::string(c.image) == ".ps2") {
    EXPECT_TRUE(dumped == original) << "the dump differs from the adapter's card file";
    const Ps2ImageReport report = CheckPs2Image(dumped);
    EXPECT_TRUE(report.formatted);
    // Three saver folders with two files each give the 3 directories and 6 files the image check
    // counts.
    EXPECT_EQ(report.directories, 3);
    EXPECT_EQ(report.files, 6);
    EXPECT_THAT(report.problems, ::testing::IsEmpty());
  } else {
    EXPECT_TRUE(dumped == DataPages(original)) << "the dump differs from the card's data pages";
  }

  // Erasing first, and asserting the erase changed the card, makes the later equality prove the
  // image write rebuilt the card rather than left it as it was.
  ASSERT_EQ(Tq({"--yes", "--medium", c.kind, "erase"}).exit_code, 0);
  ASSERT_FALSE(ReadFileBytes(card) == original);
  const TqRun written = Tq({"--yes", "--medium", c.kind, "image", "write", image});
  ASSERT_EQ(written.exit_code, 0) << written.output;
  EXPECT_THAT(written.output, HasSubstr("CARD WRITE COMPLETE."));
  EXPECT_TRUE(ReadFileBytes(card) == original) << "the card written back differs from the original";
  const TqRun listed = Tq({"--medium", c.kind, "ls"});
  EXPECT_THAT(listed.output, HasSubstr("BASLUS-20002SAVE"));
}

INSTANTIATE_TEST_SUITE_P(Cards, TqWholeCardRoundTrip,
                         ::testing::Values(RoundTrip{"ps2", "8M", ".ps2"}, RoundTrip{"ps2", "16M", ".ps2"},
                                           RoundTrip{"sm", "8M", ".bin"}, RoundTrip{"sm", "16M", ".bin"}),
                         [](const auto& info) {
                           // The test name is kind, size and extension without its dot, as in
                           // "ps28Mps2" or "sm16Mbin".
                           return std::string(info.param.kind) + info.param.size + (info.param.image + 1);
                         });

// Image files that must not reach the card, each made from a good 8 MB dump.
struct Misfit {
  const char* name;
  const char* file;
  // Changes the bytes of the good 8 MB dump in place before it is written to its own file.
  void (*spoil)(Bytes& image);
  const char* reason;
};

// The images that must be refused. "records.bin" keeps the dump unchanged but, read as 512-byte
// pages, its 16384 records of 528 bytes are 8650752 bytes, or 16896 pages and 8448 KB, which the
// card cannot hold.
const Misfit kMisfits[] = {
    {"SixteenMegabytesOnEight", "big.ps2", [](Bytes& image) { image.resize(image.size() * 2, 0xFF); },
     "the image holds 32768 pages (16 MB) and the card is a card of 8 MB (16384 pages in blocks of 16)"},
    {"NotWholeRecords", "short.ps2", [](Bytes& image) { image.resize(image.size() - 100); },
     "not a whole number of 528-byte records"},
    {"RecordsNamedAsPages", "records.bin", [](Bytes&) {}, "the image holds 16896 pages (8448 KB)"},
    {"SuperblockOfAnotherGeometry", "geometry.ps2",
     [](Bytes& image) {
       image[0x2C] = 32;  // pages per block
       // Recomputes the spare bytes of page 0 from its changed data and writes them into bytes 512
       // to 527, so the page is not flagged as damaged and the refusal comes from the geometry the
       // superblock now states.
       const auto spare = link::Ps2PageSpare(std::span<const std::uint8_t, 512>(image.data(), 512));
       std::copy(spare.begin(), spare.end(), image.begin() + 512);
     },
     "the image's superblock describes a card of 16384 pages in blocks of 32"},
};

// Every write is given --yes, so the refusal comes from the fit check and not from the question,
// and the card must stay byte for byte as it was.
TEST_F(TqWholeCardImage, MisfitImagesAreRefusedWithTheirReasonAndTheCardUntouched) {
  MakeCardWithSavers("ps2", "8M");
  const std::string good = temp.file("good.ps2");
  ASSERT_EQ(Tq({"image", "read", good}).exit_code, 0);
  const Bytes card_before = ReadFileBytes(CardPort());
  for (const Misfit& m : kMisfits) {
    SCOPED_TRACE(m.name);
    Bytes image = ReadFileBytes(good);
    m.spoil(image);
    WriteFileBytes(temp.file(m.file), image);
    const TqRun run = Tq({"--yes", "image", "write", temp.file(m.file)});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("This image does not fit the card."));
    EXPECT_THAT(run.output, HasSubstr(m.reason));
    EXPECT_TRUE(ReadFileBytes(CardPort()) == card_before);
  }
}

// A dump spoiled the way images of other tools come: stale spare bytes on the pages nothing uses (the
// rest of the superblock's block, free clusters, the backup blocks), and flipped bits in a page the
// file system uses, the root directory's entry of a saver.
struct SpoiledImage {
  const char* name;
  // The spoil function is given the page index of the saver's root entry and of a free page, both
  // found by the test.
  void (*spoil)(Bytes& image, int entry_page, int free_page);
  bool yes;
  bool asks_about_damage;  // asks whether to go on, naming the saver entry's page
  int exit_code;
  const char* said;  // on the terminal
  // Original: the card equals the one the dump was read from. ImageData: its data pages equal the
  // image's, with spares not compared. Untouched: it equals the fresh card made just before the
  // write.
  enum class Card { Original, ImageData, Untouched } card;
};

constexpr std::size_t kRecord = 528;

// The pages whose data is all FFh are those nothing on this card uses: a saver's pages, its
// directory's, the tables and the superblock all hold other bytes.
void StaleSparesOnFreePages(Bytes& image) {
  // Sets the 16 spare bytes of every record whose 512 data bytes are all FFh to 00h, leaving used
  // pages intact.
  for (std::size_t at = 0; at < image.size(); at += kRecord) {
    const auto page = image.begin() + static_cast<std::ptrdiff_t>(at);
    if (std::all_of(page, page + 512, [](std::uint8_t b) { return b == 0xFF; })) {
      std::fill_n(page + 512, 16, 0x00);
    }
  }
}

void FlipBits(Bytes& image, int page, std::size_t byte, std::uint8_t bits) {
  // XORs `bits` into one data byte of the record for `page`; 0x04 flips one bit and 0x05 flips
  // two.
  image[static_cast<std::size_t>(page) * kRecord + byte] ^= bits;
}

const SpoiledImage kSpoiledImages[] = {
    {"StaleSparesAndOneBitInASaversName",
     [](Bytes& image, int entry_page, int) {
       StaleSparesOnFreePages(image);
       // The name starts at 0x40 in the entry, as the search below also reads it; a single flipped
       // bit is corrected from the ECC, so the card comes out as the original.
       FlipBits(image, entry_page, 0x40 + 4, 0x04);  // "BASLUS" becomes "BASLQS"
     },
     true, false, 0, "CARD WRITE COMPLETE.", SpoiledImage::Card::Original},
    {"TwoBitsInASaversEntryRefusedWithoutYes",
     [](Bytes& image, int entry_page, int) { FlipBits(image, entry_page, 0x40 + 4, 0x05); }, false, true, 1,
     "does not match the ECC stored with it, beyond what the ECC can correct", SpoiledImage::Card::Untouched},
    {"TwoBitsInASaversEntryWrittenWithYes",
     [](Bytes& image, int entry_page, int) { FlipBits(image, entry_page, 0x40 + 4, 0x05); }, true, true, 0,
     "CARD WRITE COMPLETE.", SpoiledImage::Card::ImageData},
    // Without --yes only the question every image write asks stops it.
    {"StaleSparesAndTwoBitsInAFreePage",
     [](Bytes& image, int, int free_page) {
       StaleSparesOnFreePages(image);
       FlipBits(image, free_page, 9, 0x30);
     },
     false, false, 1, "over everything on the PS2 MemoryCard ?", SpoiledImage::Card::Untouched},
    {"StaleSparesAndTwoBitsInAFreePageWithYes",
     [](Bytes& image, int, int free_page) {
       StaleSparesOnFreePages(image);
       FlipBits(image, free_page, 9, 0x30);
     },
     true, false, 0, "CARD WRITE COMPLETE.", SpoiledImage::Card::ImageData},
};

// Reads a good dump and a backup of the first saver before anything is spoiled, so each case's
// card and backup can be compared with them.
TEST_F(TqWholeCardImage, SpareBytesCountOnlyOnPagesTheFileSystemUses) {
  MakeCardWithSavers("ps2", "8M");
  const Bytes original = ReadFileBytes(CardPort());
  const std::string good = temp.file("good.ps2");
  ASSERT_EQ(Tq({"image", "read", good}).exit_code, 0);
  const std::string good_backup = temp.file("good.psu");
  ASSERT_EQ(Tq({"backup", "BASLUS-20000SAVE", good_backup}).exit_code, 0);
  // The root directory's page holding the first saver's entry, and a free page in the middle of the card.
  const ps2fs::fstest::CardImageView view(CardPort());
  int entry_page = -1;
  // Scans from the page of relative cluster 0 up to page 200 and stops at the first page whose
  // entry at 0x40 names the first saver.
  for (int page = ps2fs::fstest::PageOfRelative(view, 0); entry_page < 0 && page < 200; ++page) {
    if (std::string(reinterpret_cast<const char*>(view.PageData(page)) + 0x40) == "BASLUS-20000SAVE") entry_page = page;
  }
  ASSERT_GE(entry_page, 0);
  // Page 8000 must hold only FFh, so StaleSparesOnFreePages touches it and the file system does
  // not use it.
  const int free_page = 8000;
  ASSERT_TRUE(
      std::all_of(view.PageData(free_page), view.PageData(free_page) + 512, [](std::uint8_t b) { return b == 0xFF; }));

  for (const SpoiledImage& c : kSpoiledImages) {
    SCOPED_TRACE(c.name);
    Bytes image = ReadFileBytes(good);
    c.spoil(image, entry_page, free_page);
    const std::string spoiled = temp.file(std::string(c.name) + ".ps2");
    WriteFileBytes(spoiled, image);
    // Each case writes to a newly made card, so one case's result cannot carry into the next;
    // `fresh` is what Untouched compares with.
    ASSERT_EQ(RunTq({"--yes", "mkcard", "ps2", CardPort()}).exit_code, 0);
    const Bytes fresh = ReadFileBytes(CardPort());

    std::vector<std::string> arguments = {"image", "write", spoiled};
    // --yes goes in front of "image", as tq's options come before the command.
    if (c.yes) arguments.insert(arguments.begin(), "--yes");
    const TqRun run = Tq(arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.said));
    EXPECT_THAT(run.output, ::testing::Not(HasSubstr("This image does not fit the card.")));
    // With --yes the questions are answered without being printed, so the damage question is only
    // checked for runs without it, and must appear exactly when asks_about_damage is set.
    if (!c.yes) {  // --yes answers the questions unseen
      const std::string damage_question = "The data of page " + std::to_string(entry_page) +
                                          " of this image, used by the card's file system, does not match";
      EXPECT_EQ(run.output.find(damage_question) != std::string::npos, c.asks_about_damage) << run.output;
      EXPECT_EQ(run.output.find("does not match the ECC") != std::string::npos, c.asks_about_damage) << run.output;
    }
    const Bytes card = ReadFileBytes(CardPort());
    switch (c.card) {
      case SpoiledImage::Card::Original: {
        EXPECT_TRUE(card == original) << "the card differs from the one the image was read from";
        const TqRun listed = Tq({"ls"});
        EXPECT_THAT(listed.output, HasSubstr("BASLUS-20000SAVE"));
        EXPECT_THAT(listed.output, HasSubstr("BASLUS-20002SAVE"));
        const std::string backup = temp.file(std::string(c.name) + ".psu");
        const TqRun backed_up = Tq({"backup", "BASLUS-20000SAVE", backup});
        EXPECT_EQ(backed_up.exit_code, 0) << backed_up.output;
        if (backed_up.exit_code == 0) {
          EXPECT_TRUE(ReadFileBytes(backup) == ReadFileBytes(good_backup));
        }
        break;
      }
      case SpoiledImage::Card::ImageData:
        // Only data pages are compared, because the image's spare bytes were spoiled on pages the
        // file system does not use.
        EXPECT_TRUE(DataPages(card) == DataPages(image)) << "the card's pages differ from the image's data";
        break;
      case SpoiledImage::Card::Untouched:
        EXPECT_TRUE(card == fresh);
        break;
    }
  }
}

// Stdin is empty, so the question is answered no; the card was erased first, so a write that went
// ahead would show.
TEST_F(TqWholeCardImage, WritingAsksFirstAndANoLeavesTheCard) {
  MakeCardWithSavers("ps2", "8M");
  const std::string image = temp.file("card.ps2");
  ASSERT_EQ(Tq({"image", "read", image}).exit_code, 0);
  ASSERT_EQ(Tq({"--yes", "erase"}).exit_code, 0);
  const Bytes erased = ReadFileBytes(CardPort());
  const TqRun refused = Tq({"image", "write", image});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.output, HasSubstr("over everything on the PS2 MemoryCard ?"));
  EXPECT_THAT(refused.output, HasSubstr("This cannot be undone"));
  EXPECT_TRUE(ReadFileBytes(CardPort()) == erased);
}

// An existing file is kept without --yes and overwritten with it, and ".bin" receives only the
// data of each page.
TEST_F(TqWholeCardImage, ReadingDoesNotOverwriteAFileUnasked) {
  MakeCardWithSavers("ps2", "8M");
  const std::string image = temp.file("card.bin");
  WriteFileBytes(image, Bytes{1, 2, 3});
  const TqRun refused = Tq({"image", "read", image});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(ReadFileBytes(image) == (Bytes{1, 2, 3}));
  ASSERT_EQ(Tq({"--yes", "image", "read", image}).exit_code, 0);
  EXPECT_TRUE(ReadFileBytes(image) == DataPages(ReadFileBytes(CardPort())));
}

// A PS1 card has no whole-card image in ".ps2" form: tq exits 1 and creates no file.
TEST_F(TqWholeCardImage, AWholeCardImageOfAPs1CardIsRefused) {
  ASSERT_EQ(RunTq({"mkcard", "ps1", CardPort()}).exit_code, 0);
  const TqRun run = Tq({"image", "read", temp.file("x.ps2")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("read or write it with a .mem or .pss image"));
  EXPECT_FALSE(fs::exists(temp.file("x.ps2")));
}

}  // namespace
}  // namespace tq::testing
