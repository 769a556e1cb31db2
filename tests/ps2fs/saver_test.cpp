// Savers between card and PC: import of a save file, export back, delete, single files, and the save
// files and card states that must refuse an import without touching the card.

#include <gtest/gtest.h>

#include <sstream>

#include "core/ps2fs/ps2_format.h"
#include "tests/ps2fs/ps2fs_support.h"

namespace tq::ps2fs::fstest {
namespace {

using layout::kEndOfChain;
// The top bit of a FAT entry marks the cluster as in use; the tests read the low 16 bits of an
// in-use entry as the next cluster of the chain.
constexpr std::uint32_t kInUse = 0x80000000u;

// Offsets of every header in a save file laid out as its headers say.
std::vector<std::size_t> HeaderOffsets(const ByteVector& file) {
  // A save file always starts with three 512-byte headers: the directory, "." and "..", at 0, 512
  // and 1024.
  std::vector<std::size_t> offsets = {0, 512, 1024};
  // The directory header's length (bytes 4..7) counts every entry, "." and ".." included, so the
  // file headers run from index 2 up to that count.
  const std::uint32_t count = LoadLe32(file.data() + 4);
  std::size_t at = 1536;
  // Stops early when the next header would run past the end of the file, so a short file gives
  // fewer offsets instead of reading out of bounds.
  for (std::uint32_t i = 2; i < count && at + 512 <= file.size(); ++i) {
    offsets.push_back(at);
    const std::uint32_t length = LoadLe32(file.data() + at + 4);
    // Each file is its 512-byte header plus its data rounded up to 1024: a length of 1025 gives
    // (1025 + 1023) / 1024 * 1024 = 2048, a length of 0 gives no data at all.
    at += 512 + (static_cast<std::size_t>(length) + 1023) / 1024 * 1024;
  }
  return offsets;
}

// Bytes 16..23 of a header (first cluster, entry index) belong to the card, not to the saver.
ByteVector WithoutCardPlaces(ByteVector file) {
  // These bytes are set when a saver lands on a card and differ between a built file and an
  // exported one, so both sides are zeroed before comparing.
  for (std::size_t offset : HeaderOffsets(file)) std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(offset + 16), 8, 0);
  return file;
}

std::vector<bool> InUseBits(const CardImageView& view) {
  std::vector<bool> bits;
  // One flag per relative cluster across a fixed range, so two snapshots of the FAT compare
  // element by element.
  for (std::uint32_t c = 0; c < 8192 - 41; ++c) bits.push_back((view.Fat(c) & kInUse) != 0);
  return bits;
}

SaverContents FourFiles() {
  SaverContents contents;
  contents.name = "BESLES-12345GAME";
  // Lengths 0, 1, 1024 and 1025 sit on both sides of a cluster boundary, and each file gets its
  // own seed so a swap between files shows.
  contents.files = {{"EMPTY", {}}, {"ONE", Pattern(1, 1)}, {"KILO", Pattern(1024, 2)}, {"KILOPLUS", Pattern(1025, 3)}};
  return contents;
}

class SaverTest : public FormattedCardTest {};

TEST_F(SaverTest, ImportThenExportGivesBackTheSameSaver) {
  const ByteVector original = ImportSaver(FourFiles());

  const CardImageView view = View();
  // Entries are 512 bytes in 1024-byte clusters, so a cluster holds two: "." and ".." fill the
  // root's first cluster.
  EXPECT_EQ(view.EntryLength(0, 0), 3u) << "root: \".\", \"..\" and the saver";
  const TfileIP saver = FindRootEntry("BESLES-12345GAME");
  EXPECT_EQ(saver.entryCluster, 1u) << "the root's first cluster is full: it gained a second";
  // ".", ".." and the four files.
  EXPECT_EQ(saver.Length(), 6u);
  const ByteVector dot = view.Entry(saver.firstCluster, 0);
  // Slot 2 is the first root slot after "." and "..".
  EXPECT_EQ(LoadLe32(dot.data() + 20), 2u) << "\".\" records the saver's slot index in the root";
  // Mode, time stamps and name pass through unchanged.
  const ByteVector on_card = view.Entry(saver.entryCluster, saver.entryOffset);
  // Bytes 4..7 (length) and 16..23 (card places) are skipped; everything else of the header must
  // match.
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 4, on_card.begin()));
  EXPECT_TRUE(std::equal(original.begin() + 8, original.begin() + 16, on_card.begin() + 8));
  EXPECT_TRUE(std::equal(original.begin() + 24, original.begin() + 512, on_card.begin() + 24));

  const TfileIP empty = FindChildEntry("BESLES-12345GAME", "EMPTY");
  EXPECT_EQ(view.Fat(empty.firstCluster), kEndOfChain) << "a file of length 0 still owns one cluster";
  const TfileIP plus = FindChildEntry("BESLES-12345GAME", "KILOPLUS");
  EXPECT_EQ(view.Fat(plus.firstCluster) & kInUse, kInUse);
  // Follows the chain one step: the second cluster ends it, so the file owns exactly two clusters.
  EXPECT_EQ(view.Fat(view.Fat(plus.firstCluster) & 0xFFFF), kEndOfChain) << "1025 bytes take two clusters";

  std::ostringstream exported;
  auto written = fm_.ExportSaver(exported, saver);
  ASSERT_TRUE(written.ok()) << written.message();
  const ByteVector back = StreamBytes(exported);
  ASSERT_EQ(back.size(), original.size());
  // Same size and same bytes outside the card places means the saver came back whole.
  EXPECT_EQ(WithoutCardPlaces(back), WithoutCardPlaces(original));
}

TEST_F(SaverTest, ExportOfTwoFilesOf1024And1500BytesIs5632Bytes) {
  SaverContents contents;
  contents.files = {{"A", Pattern(1024, 4)}, {"B", Pattern(1500, 5)}};
  ImportSaver(contents);
  std::ostringstream out;
  ASSERT_TRUE(fm_.ExportSaver(out, FindRootEntry(contents.name)).ok());
  const ByteVector file = StreamBytes(out);
  // Five headers (directory, ".", "..", A, B) make 2560 bytes, A adds 1024 and B's 1500 bytes
  // round up to 2048: 2560 + 1024 + 2048 = 5632.
  EXPECT_EQ(file.size(), 5632u);
  const auto entries = ParseSaverFile(file);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3].data, Pattern(1024, 4));
  EXPECT_EQ(entries[4].data, Pattern(1500, 5));
}

TEST_F(SaverTest, ExportWritesOnlyTheClustersALengthNeedsAndOnlyWhatWasWritten) {
  SaverContents contents;
  contents.files = {{"A", Pattern(3000, 6)}, {"B", Pattern(10, 7)}, {"C", Pattern(20, 8)}};
  ImportSaver(contents);
  // A shrinks to 100 bytes on the card but keeps its three clusters; B is deleted.
  const TfileIP a = FindChildEntry(contents.name, "A");
  // Each 512-byte entry fills one page, so an entry at offset 512 sits in the page after the first
  // half of its cluster; bytes 4..7 of that header are A's length.
  PatchLe32(Image(), PageOfRelative(View(), a.entryCluster) + a.entryOffset / 512, 4, 100);
  const TfileIP b = FindChildEntry(contents.name, "B");
  ASSERT_TRUE(fm_.Volume().DeleteEntry(b).ok());

  const std::string path = TempFile("shrunk.psu");
  std::ostringstream out;
  ASSERT_TRUE(fm_.ExportSaver(out, FindRootEntry(contents.name)).ok());
  const ByteVector file = StreamBytes(out);
  WriteFileBytes(path, file);
  const auto entries = ParseSaverFile(file);  // fails the test when the file does not read back
  ASSERT_EQ(entries.size(), 5u) << "directory, \".\", \"..\", A, C";
  // ".", "..", A and C: the deleted B is neither written nor counted.
  EXPECT_EQ(LoadLe32(entries[0].header.data() + 4), 4u) << "the header counts the entries written";
  // A's 100 bytes need one cluster, though it still holds three on the card.
  EXPECT_EQ(file.size(), 512u * 5 + 1024 * 2);
  const ByteVector a_data = Pattern(3000, 6);
  EXPECT_EQ(entries[3].data, ByteVector(a_data.begin(), a_data.begin() + 100));
  EXPECT_EQ(entries[4].data, Pattern(20, 8));

  // And the file imports again as a saver of its own.
  Scan();
  TfileIP root = TfileIP::Root();
  // Page 0 of the file begins at its byte 0, so this writes the saver's name field at byte 64 and
  // the copy imports under a name the card does not yet hold.
  PatchPage(path, 0, 64, {'C', 'O', 'P', 'Y', 0});
  auto again = fm_.ImportSaver(FileStream(path), root);
  EXPECT_TRUE(again.ok()) << again.message();
}

TEST_F(SaverTest, DeletingEverySaverReturnsTheRootAndTheFatToAFreshCard) {
  // Snapshot of the FAT of the freshly formatted card, the state both deletes must restore.
  const std::vector<bool> fresh = InUseBits(View());
  SaverContents first = FourFiles();
  SaverContents second;
  second.name = "SECOND";
  second.files = {{"X", Pattern(5000, 9)}, {"Y", Pattern(1, 10)}, {"Z", Pattern(2048, 11)}};
  ImportSaver(first);
  ImportSaver(second);
  // ".", "..", and both savers.
  EXPECT_EQ(View().EntryLength(0, 0), 4u);

  ASSERT_TRUE(fm_.DeleteSaver(FindRootEntry(first.name)).ok());
  EXPECT_EQ(View().EntryLength(0, 0), 4u) << "the deleted saver's slot still counts";
  // The other saver is untouched.
  std::ostringstream out;
  ASSERT_TRUE(fm_.ExportSaver(out, FindRootEntry(second.name)).ok());
  EXPECT_EQ(WithoutCardPlaces(StreamBytes(out)), WithoutCardPlaces(BuildSaverFile(second)));

  ASSERT_TRUE(fm_.DeleteSaver(FindRootEntry(second.name)).ok());
  const CardImageView view = View();
  // With the last slot dead too, the trailing dead slots drop out of the count.
  EXPECT_EQ(view.EntryLength(0, 0), 2u);
  EXPECT_EQ(view.Fat(0), kEndOfChain) << "the root's second cluster is unlinked";
  EXPECT_EQ(InUseBits(view), fresh) << "every cluster of both savers is free again";

  std::vector<std::string> names;
  // The scan reports each root entry through this callback, so the list shows what a fresh listing
  // of the card finds.
  fm_.OnAddrootNode = [&](TfileIP& fileip) { names.push_back(fileip.name); };
  Scan();
  EXPECT_EQ(names, (std::vector<std::string>{".", ".."}));
}

TEST_F(SaverTest, DeleteAndExportRefuseEntriesThatAreNotSaverDirectories) {
  ImportSaver(FourFiles());
  const TfileIP file = FindChildEntry("BESLES-12345GAME", "ONE");
  const TfileIP dot = FindRootEntry(".");
  // Empties the trace so only traffic from the refused calls is checked below.
  bench_.TakeTrace();
  // A plain file inside a saver and the root's "." entry, neither of them a saver directory.
  for (const TfileIP& record : {file, dot}) {
    auto deleted = fm_.DeleteSaver(record);
    ASSERT_FALSE(deleted.ok());
    EXPECT_EQ(deleted.code(), FsError::WrongEntry);
    std::ostringstream out;
    auto exported = fm_.ExportSaver(out, record);
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.code(), FsError::WrongEntry);
    EXPECT_TRUE(out.str().empty());
  }
  EXPECT_TRUE(PagesWritten(bench_.TakeTrace()).empty());
}

// ---- Refused save files -----------------------------------------------------------------------

struct BadFileCase {
  const char* what;
  // Breaks one part of an otherwise valid save file in place.
  std::function<void(ByteVector&)> spoil;
  FsError expected;
};

class BadSaveFileTest : public FormattedCardTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadSaveFileTest, IsRefusedAndTheCardIsNotTouched) {
  SaverContents contents;
  contents.files = {{"A", Pattern(100, 1)}, {"B", Pattern(2000, 2)}};
  // A valid two-file save file, which each case then spoils in a single place.
  ByteVector file = BuildSaverFile(contents);
  GetParam().spoil(file);
  const std::string path = TempFile("bad.psu");
  WriteFileBytes(path, file);
  // Snapshot of the image before the import, to compare byte for byte afterwards.
  const ByteVector card_before = ReadFileBytes(Image());
  Scan();
  // Discards the scan's traffic so the checks see only the import's.
  bench_.TakeTrace();

  TfileIP root = TfileIP::Root();
  auto imported = fm_.ImportSaver(FileStream(path), root);
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.code(), GetParam().expected) << imported.message();
  const auto trace = bench_.TakeTrace();
  EXPECT_TRUE(BlocksErased(trace).empty());
  EXPECT_TRUE(PagesWritten(trace).empty());
  EXPECT_TRUE(ReadFileBytes(Image()) == card_before);
}

void SetLe32(ByteVector& file, std::size_t offset, std::uint32_t value) { StoreLe32(file.data() + offset, value); }
// The first file's header follows the directory, "." and ".." headers: 3 × 512.
constexpr std::size_t kFirstFile = 1536;

// Mode sits at byte 0, the entry count at bytes 4..7 and the name at byte 64 of a header; the file
// holds 4 entries (".", "..", A, B), so announcing 5 or cutting bytes off the end gives
// FileTooShort, and 900 bytes end before the ".." header is complete.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSaveFileTest,
    ::testing::Values(
        BadFileCase{"saver_header_without_directory_bit", [](ByteVector& f) { f[0] = 0x97; }, FsError::BadSaveFile},
        BadFileCase{"saver_named_dot", [](ByteVector& f) { f[64] = '.'; f[65] = 0; }, FsError::BadSaveFile},
        BadFileCase{"saver_length_below_two", [](ByteVector& f) { SetLe32(f, 4, 1); }, FsError::BadSaveFile},
        BadFileCase{"saver_length_negative", [](ByteVector& f) { SetLe32(f, 4, 0x80000000u); }, FsError::BadSaveFile},
        BadFileCase{"word_at_2_set", [](ByteVector& f) { f[2] = 1; }, FsError::BadSaveFile},
        BadFileCase{"file_entry_is_a_directory", [](ByteVector& f) { f[kFirstFile] = 0x27; }, FsError::BadSaveFile},
        BadFileCase{"file_entry_named_dotdot",
                    [](ByteVector& f) { f[kFirstFile + 64] = '.'; f[kFirstFile + 65] = '.'; f[kFirstFile + 66] = 0; },
                    FsError::BadSaveFile},
        BadFileCase{"more_files_announced_than_held", [](ByteVector& f) { SetLe32(f, 4, 5); }, FsError::FileTooShort},
        BadFileCase{"last_cluster_cut_short", [](ByteVector& f) { f.resize(f.size() - 1); }, FsError::FileTooShort},
        BadFileCase{"ends_inside_the_dot_headers", [](ByteVector& f) { f.resize(900); }, FsError::FileTooShort},
        BadFileCase{"empty_file", [](ByteVector& f) { f.clear(); }, FsError::FileTooShort}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.what); });

TEST_F(SaverTest, AFullCardRefusesTheImport) {
  // Only clusters 1 and 2 are free: the saver needs a root cluster, a directory cluster and two data
  // clusters.
  const CardImageView view = View();
  // Writing 0xFF over every FAT page from the one holding cluster 0 to the one holding cluster
  // 8150 sets the in-use bit in each of their entries.
  for (int page = view.FatPageOf(0); page <= view.FatPageOf(8150); ++page) PatchPage(Image(), page, 0, ByteVector(512, 0xFF));
  // This value has the in-use bit clear, so these two clusters read as free.
  SetFatEntry(Image(), 1, 0x7FFFFFFF);
  SetFatEntry(Image(), 2, 0x7FFFFFFF);
  SaverContents contents;
  contents.files = {{"BIG", Pattern(2048, 3)}};
  const std::string path = TempFile("big.psu");
  WriteFileBytes(path, BuildSaverFile(contents));
  // Taken after the FAT is patched, so it records the full card the refused import must leave
  // unchanged.
  const ByteVector card_before = ReadFileBytes(Image());
  Scan();
  bench_.TakeTrace();
  TfileIP root = TfileIP::Root();
  auto full = fm_.ImportSaver(FileStream(path), root);
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.code(), FsError::CardFull) << full.message();
  EXPECT_TRUE(BlocksErased(bench_.TakeTrace()).empty());
  EXPECT_TRUE(ReadFileBytes(Image()) == card_before);
}

TEST_F(SaverTest, AFailedTransferFailsTheImport) {
  SaverContents contents;
  contents.files = {{"A", Pattern(100, 1)}};
  const std::string path = TempFile("a.psu");
  WriteFileBytes(path, BuildSaverFile(contents));
  struct Case {
    const char* what;
    vadapter::FaultPlan plan;
    // Whether the fault comes after the import has begun erasing blocks.
    bool commit_started;
  };
  const Case cases[] = {
      {"the first read of the root directory's block", {2, 0}, false},
      {"the adapter pulled out during the commit", {0, 60}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears any plan so the scan before the import always works.
    bench_.adapter().SetFaultPlan({});
    Scan();
    bench_.TakeTrace();
    bench_.adapter().SetFaultPlan(c.plan);
    TfileIP root = TfileIP::Root();
    auto imported = fm_.ImportSaver(FileStream(path), root);
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.code(), FsError::LinkFailed) << imported.message();
    // Erases show up only when the fault comes during the commit; a fault on the first read stops
    // the import before anything is erased.
    EXPECT_EQ(BlocksErased(bench_.TakeTrace()).empty(), !c.commit_started) << "nothing is written after a failed read";
    // Restores the adapter before the next case, since a case can leave it unplugged.
    bench_.adapter().Replug();
  }
}

// ---- Single files -----------------------------------------------------------------------------

TEST_F(SaverTest, SingleFilesExportImportAndDelete) {
  ImportSaver(FourFiles());
  const std::string saver = "BESLES-12345GAME";

  std::ostringstream entry_out;
  ASSERT_TRUE(fm_.ExportEntry(entry_out, FindChildEntry(saver, "KILOPLUS")).ok());
  ByteVector entry_file = StreamBytes(entry_out);
  // A 512-byte header, then KILOPLUS's 1025 bytes padded to two clusters.
  ASSERT_EQ(entry_file.size(), 512u + 2048u);
  EXPECT_TRUE(std::equal(entry_file.begin() + 512, entry_file.begin() + 512 + 1025, Pattern(1025, 3).begin()));

  std::ostringstream directory_out;
  // A saver directory is not a single file, so ExportEntry refuses it and writes nothing.
  auto on_directory = fm_.ExportEntry(directory_out, FindRootEntry(saver));
  ASSERT_FALSE(on_directory.ok());
  EXPECT_EQ(on_directory.code(), FsError::WrongEntry);
  EXPECT_TRUE(directory_out.str().empty());

  // Delete the file, then import the copy into the saver through the record of its "..".
  ASSERT_TRUE(fm_.Volume().DeleteEntry(FindChildEntry(saver, "KILOPLUS")).ok());
  EXPECT_EQ(FindRootEntry(saver).Length(), 5u) << "a dead last slot is not counted";
  // Clears the whole 32-byte name field before writing the new name, so no byte of the old name is
  // left behind.
  std::fill_n(entry_file.begin() + 64, 32, 0);
  std::copy_n("COPY", 4, entry_file.begin() + 64);
  TfileIP dotdot = FindChildEntry(saver, "..");
  std::istringstream entry_in(std::string(entry_file.begin(), entry_file.end()));
  auto imported = fm_.Volume().ImportEntry(entry_in, dotdot);
  ASSERT_TRUE(imported.ok()) << imported.message();
  const TfileIP copy = FindChildEntry(saver, "COPY");
  // Slots run ".", "..", EMPTY, ONE, KILO, KILOPLUS at two per cluster, so KILOPLUS's slot 5 was
  // the second half of KILO's cluster.
  EXPECT_EQ(copy.entryCluster, FindChildEntry(saver, "KILO").entryCluster) << "the deleted slot is reused";
  EXPECT_EQ(copy.entryOffset, 512);
  // The reused slot is last again, so the saver counts six entries as before the delete.
  EXPECT_EQ(FindRootEntry(saver).Length(), 6u);
  EXPECT_EQ(View().EntryLength(0, 0), 3u) << "the root's length is not touched";

  std::ostringstream again;
  ASSERT_TRUE(fm_.ExportEntry(again, copy).ok());
  const ByteVector copied = StreamBytes(again);
  ASSERT_EQ(copied.size(), entry_file.size());
  // Only the data is compared: the header now carries the new name and the card's own places.
  EXPECT_TRUE(std::equal(copied.begin() + 512, copied.end(), entry_file.begin() + 512));

  // Volume-level DeleteEntry refuses a directory too, just as DeleteSaver refuses a plain file.
  auto directory = fm_.Volume().DeleteEntry(FindRootEntry(saver));
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.code(), FsError::WrongEntry);
}

}  // namespace
}  // namespace tq::ps2fs::fstest

namespace tq::ps2fs::fstest {
namespace {

TEST(SmartMediaSaverTest, ACardWith32PageBlocksTakesAndGivesBackASaver) {
  testing::CardBench bench;
  bench.InsertErasedSmartMedia(32768);  // 16 MB: 32 pages per block, 64 FAT clusters
  bench.Start();
  bench.access().SelectCard(link::DetectedCard::SmartMedia);
  ASSERT_TRUE(bench.access().OpenCard());
  // 32 pages of 528 bytes each.
  ASSERT_EQ(bench.access().BlockBytes(), 32 * 528);
  FormatOptions options;
  ASSERT_TRUE(FormatPs2Card(bench.access(), options).ok());

  link::RecordingTransport transport(bench.adapter(), bench.recorder());
  link::RecordingClock clock(bench.clock(), bench.recorder());
  TPS2MFMSYS fm;
  ASSERT_TRUE(fm.Initialise(transport, clock, bench.workFolder().string()).ok());
  // The file manager reaches the card through its own access object, which needs the SmartMedia
  // card selected before it can scan.
  fm.CardAccess().SelectCard(link::DetectedCard::SmartMedia);
  ASSERT_TRUE(fm.ScanPS2Card().ok());
  EXPECT_EQ(fm.Volume().FatClusterCount(), 64);
  EXPECT_EQ(fm.Cache().PagesPerBlock(), 32);

  SaverContents contents;
  // 40000 bytes span 40 clusters of 1024 bytes, more than one block holds.
  contents.files = {{"DATA", Pattern(40000, 1)}, {"ICON", Pattern(1, 2)}};
  const ByteVector original = BuildSaverFile(contents);
  const std::string path = bench.temp().file("sm.psu");
  WriteFileBytes(path, original);
  TfileIP root = TfileIP::Root();
  auto imported = fm.ImportSaver(FileStream(path), root);
  ASSERT_TRUE(imported.ok()) << imported.message();

  TfileIP saver;
  // Picks the saver's record out of the fresh scan.
  fm.OnAddrootNode = [&](TfileIP& fileip) {
    if (fileip.name == contents.name) saver = fileip;
  };
  ASSERT_TRUE(fm.ScanPS2Card().ok());
  ASSERT_EQ(saver.name, contents.name);
  std::ostringstream back;
  ASSERT_TRUE(fm.ExportSaver(back, saver).ok());
  const auto entries = ParseSaverFile(StreamBytes(back));
  // Directory, ".", "..", DATA and ICON.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3].data, Pattern(40000, 1));
  EXPECT_EQ(entries[4].data, Pattern(1, 2));
}

}  // namespace
}  // namespace tq::ps2fs::fstest
