#pragma once
// Test support for the file system: a formatted card in the virtual adapter with the file-manager
// component on it, a view of the raw card image, save-file builders and link-trace readers.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/link/link_recorder.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"

namespace tq::ps2fs::fstest {

using ByteVector = std::vector<std::uint8_t>;
using ::tq::testing::FileStream;
using ::tq::testing::StreamBytes;

ByteVector ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const ByteVector& bytes);
// `count` bytes of a pattern that differs per seed, so swapped or shifted data shows.
ByteVector Pattern(std::size_t count, std::uint8_t seed);

// A card image file read whole: page data, clusters and FAT entries located as the card's own
// superblock and indirect FAT place them.
class CardImageView {
 public:
  explicit CardImageView(const std::string& path);
  const std::uint8_t* PageData(int page) const;
  std::uint32_t AllocOffset() const { return alloc_offset_; }
  int FatPageOf(std::uint32_t relative) const;
  std::uint32_t Fat(std::uint32_t relative) const;
  ByteVector Cluster(std::uint32_t relative) const;
  // Bytes 0..511 of the entry at (cluster, offset).
  ByteVector Entry(std::uint32_t relative, int offset) const;
  std::uint32_t EntryLength(std::uint32_t relative, int offset) const;
  const ByteVector& bytes() const { return bytes_; }

 private:
  ByteVector bytes_;
  std::vector<std::uint32_t> fat_clusters_;
  std::uint32_t alloc_offset_ = 0;
};

// Changes the data bytes of a page of the image file in place (the adapter keeps the file open).
void PatchPage(const std::string& image, int page, int offset, const ByteVector& bytes);
void PatchLe32(const std::string& image, int page, int offset, std::uint32_t value);
void SetFatEntry(const std::string& image, std::uint32_t relative, std::uint32_t value);
// Page of the first half of relative cluster `c` on the standard 8 MB layout.
int PageOfRelative(const CardImageView& view, std::uint32_t c);

// A save file as the layout gives it: directory header, "." and "..", then each file's header and its
// data padded to whole clusters (the padding is a pattern, not zeros, so it is checked too).
struct SaverContents {
  std::string name = "BASLUS-20001SAVE";
  std::vector<std::pair<std::string, ByteVector>> files;
};
ByteVector BuildEntryBytes(std::uint16_t mode, std::uint32_t length, const std::string& name);
ByteVector BuildSaverFile(const SaverContents& contents);

struct SaverFileEntry {
  ByteVector header;  // 512 bytes
  ByteVector data;    // the file's data, exactly `length` bytes
};
// Splits a save file into its entries; ADD_FAILURE when the file is shorter than its headers say.
std::vector<SaverFileEntry> ParseSaverFile(const ByteVector& file);

// Pages the trace read from the card with page-read packets, in order.
std::vector<int> PagesRead(const std::vector<std::string>& trace);
// First pages of the blocks the trace erased, in order.
std::vector<int> BlocksErased(const std::vector<std::string>& trace);
// Pages the trace programmed, in order.
std::vector<int> PagesWritten(const std::vector<std::string>& trace);
// First pages of the blocks of an 8 MB card the trace rewrote, in order: the blocks erased other
// than its two backup blocks.
std::vector<int> BlocksRewritten(const std::vector<std::string>& trace);
// The backup blocks of an 8 MB card, by first page: the copy (backup block 1) and the marker.
inline constexpr int kBackupCopyPage = 1023 * 16;
inline constexpr int kBackupMarkerPage = 1022 * 16;

// A formatted 8 MB PS2 card in the virtual adapter, and the file-manager component on the adapter's
// traced link. The trace is emptied after set-up.
class FormattedCardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Formats the card in the adapter again (for tests that insert a different card).
  void FormatCard();
  std::string TempFile(const std::string& name) { return bench_.temp().file(name); }
  std::string Image() const { return bench_.cardPortImage(); }
  CardImageView View() const { return CardImageView(Image()); }
  // Mounts and lists the card, failing the test when the scan fails.
  void Scan();
  // Imports a saver from a save file made from `contents` and returns the file's bytes.
  ByteVector ImportSaver(const SaverContents& contents);
  // The catalog record of a root entry or of an entry inside a save directory, from a fresh scan.
  TfileIP FindRootEntry(const std::string& name);
  TfileIP FindChildEntry(const std::string& directory, const std::string& name);

  testing::CardBench bench_;
  link::RecordingTransport transport_{bench_.adapter(), bench_.recorder()};
  link::RecordingClock clock_{bench_.clock(), bench_.recorder()};
  TPS2MFMSYS fm_;
};

}  // namespace tq::ps2fs::fstest
