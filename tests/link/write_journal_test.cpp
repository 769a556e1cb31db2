// The write journal keeps a block's contents before its first write from the pages the command read,
// however many it read: past what the journal holds in memory they wait in its scratch file, and a
// page is read from the card only when the command did not read it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/link/seen_pages.h"
#include "core/link/write_journal.h"

namespace tq::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes PageOf(std::uint32_t page, std::uint8_t seed, std::size_t bytes = 512) {
  Bytes data(bytes);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(page * 7 + i * 13 + seed);
  return data;
}

TEST(WriteJournal, KeepsBlocksFromThePagesTheCommandReadBeyondItsMemory) {
  // 4 MB of pages read, four times what the journal holds in memory.
  const JournalCard card{JournalMedium::Ps2Card, 512, 16, 512};
  const std::uint32_t pages = card.units * card.pages_per_unit;
  WriteJournal journal;
  journal.Begin(JournalMode::Record, "restore");
  for (std::uint32_t page = 0; page < pages; ++page) {
    // The last block's page 9 is never read; page 1 is read twice and changed in between.
    if (page != pages - 16 + 9) journal.Read(card, page, PageOf(page, 0));
  }
  journal.Read(card, 1, PageOf(1, 99));

  std::vector<std::uint32_t> read_from_card;
  const auto read_page = [&](std::uint32_t page, std::span<std::uint8_t> out) {
    read_from_card.push_back(page);
    const Bytes data = PageOf(page, 0);
    std::copy(data.begin(), data.end(), out.begin());
    return true;
  };
  // The first block read and the last one.
  for (const std::uint32_t unit : {0u, card.units - 1}) {
    const std::uint32_t page = unit * card.pages_per_unit + 3;
    ASSERT_TRUE(journal.BeforeWrite(card, page, read_page));
    journal.Programmed(card, page, PageOf(page, 50));
  }
  EXPECT_EQ(read_from_card, std::vector<std::uint32_t>{pages - 16 + 9}) << "only the page never read is read";

  const JournalEnd end = journal.Finish();
  ASSERT_EQ(end.kind, JournalEnd::Kind::Undoable);
  ASSERT_EQ(end.record.units.size(), 2u);
  Bytes before(card.UnitBytes());
  for (std::size_t i = 0; i < end.record.units.size(); ++i) {
    const std::uint32_t first = end.record.units[i].number * card.pages_per_unit;
    Bytes expected;
    for (std::uint32_t page = first; page < first + card.pages_per_unit; ++page) {
      const Bytes data = PageOf(page, page == 1 ? 99 : 0);
      expected.insert(expected.end(), data.begin(), data.end());
    }
    ASSERT_TRUE(end.ReadBefore(i, before));
    EXPECT_TRUE(before == expected) << "block " << end.record.units[i].number << " was kept otherwise than read";
  }
}

TEST(SeenPages, GivesEachPageBackOnceAsLastKept) {
  const struct {
    const char* what;
    std::size_t memory_limit;
  } cases[] = {{"in memory", 1u << 20}, {"in the file", 0}, {"moved to the file at the third page", 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SeenPages seen(c.memory_limit);
    seen.Keep(JournalMedium::Ps2Card, 7, PageOf(7, 1));
    seen.Keep(JournalMedium::SmartMedia, 7, PageOf(7, 2));
    seen.Keep(JournalMedium::Ps1Card, 7, PageOf(7, 3, 128));
    seen.Keep(JournalMedium::Ps2Card, 7, PageOf(7, 4));
    seen.Keep(JournalMedium::Ps2Card, 8, PageOf(8, 5));

    Bytes page(512);
    Bytes frame(128);
    ASSERT_TRUE(seen.Take(JournalMedium::Ps2Card, 7, page));
    EXPECT_EQ(page, PageOf(7, 4)) << "the page as last kept";
    EXPECT_FALSE(seen.Take(JournalMedium::Ps2Card, 7, page)) << "a page is given back once";
    ASSERT_TRUE(seen.Take(JournalMedium::SmartMedia, 7, page));
    EXPECT_EQ(page, PageOf(7, 2)) << "each medium has pages of its own";
    EXPECT_FALSE(seen.Take(JournalMedium::Ps1Card, 7, page)) << "a frame is not a whole page";
    EXPECT_FALSE(seen.Take(JournalMedium::Ps2Card, 9, page)) << "a page never kept";

    // A page kept after one was given back takes its record; the others keep theirs.
    seen.Keep(JournalMedium::Ps2Card, 9, PageOf(9, 6));
    ASSERT_TRUE(seen.Take(JournalMedium::Ps2Card, 9, page));
    EXPECT_EQ(page, PageOf(9, 6));
    ASSERT_TRUE(seen.Take(JournalMedium::Ps2Card, 8, page));
    EXPECT_EQ(page, PageOf(8, 5));

    seen.Keep(JournalMedium::Ps2Card, 10, PageOf(10, 7));
    seen.Clear();
    EXPECT_FALSE(seen.Take(JournalMedium::Ps2Card, 10, page)) << "cleared";
    seen.Keep(JournalMedium::Ps1Card, 1, PageOf(1, 8, 128));
    ASSERT_TRUE(seen.Take(JournalMedium::Ps1Card, 1, frame));
    EXPECT_EQ(frame, PageOf(1, 8, 128));
  }
}

}  // namespace
}  // namespace tq::link
