// The scratch records a write journal keeps its units in: each reads back as it was last written,
// whether the records are all in memory, all in the scratch file or moved there on the way, and a
// record or bytes outside what was added are refused rather than read or written.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/link/unit_spill.h"

namespace tq::link {
namespace {

using Record = std::vector<std::uint8_t>;

Record Filled(std::size_t size, std::uint8_t seed) {
  Record record(size);
  for (std::size_t i = 0; i < size; ++i) record[i] = static_cast<std::uint8_t>(seed + i * 13);
  return record;
}

TEST(UnitSpill, RecordsReadBackAsLastWritten) {
  const struct {
    const char* what;
    std::size_t memory_limit;
  } cases[] = {{"in memory", 1u << 20}, {"in the file", 0}, {"moved to the file at the third record", 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UnitSpill spill(64, c.memory_limit);
    const Record first = Filled(64, 1);
    const Record second = Filled(64, 2);
    const Record third = Filled(64, 3);
    ASSERT_EQ(spill.Append(first), std::optional<std::size_t>(0));
    ASSERT_EQ(spill.Append(second), std::optional<std::size_t>(1));
    ASSERT_TRUE(spill.Write(0, 60, Record{0xA, 0xB, 0xC, 0xD}));
    ASSERT_EQ(spill.Append(third), std::optional<std::size_t>(2));
    ASSERT_TRUE(spill.Write(1, 0, Record{0xEE}));

    Record expected_first = first;
    std::copy_n(Record{0xA, 0xB, 0xC, 0xD}.begin(), 4, expected_first.begin() + 60);
    Record expected_second = second;
    expected_second[0] = 0xEE;
    Record out(64);
    ASSERT_TRUE(spill.Read(0, out));
    EXPECT_EQ(out, expected_first);
    ASSERT_TRUE(spill.Read(1, out));
    EXPECT_EQ(out, expected_second) << "a write to one record leaves the other alone";
    ASSERT_TRUE(spill.Read(2, out));
    EXPECT_EQ(out, third);
  }
}

TEST(UnitSpill, RefusesWhatLiesOutsideItsRecords) {
  UnitSpill spill(64, 0);
  ASSERT_TRUE(spill.Append(Filled(64, 1)));
  Record out(64);
  Record short_out(63);
  const struct {
    const char* what;
    bool done;
  } cases[] = {
      {"a record of another size", spill.Append(Filled(65, 1)).has_value()},
      {"a write past the record's end", spill.Write(0, 61, Record(4))},
      {"a write at an offset past the end", spill.Write(0, 65, Record{})},
      {"a write to a record never added", spill.Write(1, 0, Record(1))},
      {"a read of a record never added", spill.Read(1, out)},
      {"a read into a buffer of another size", spill.Read(0, short_out)},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.done) << c.what;
  ASSERT_TRUE(spill.Read(0, out));
  EXPECT_EQ(out, Filled(64, 1)) << "refused writes changed nothing";
}

}  // namespace
}  // namespace tq::link
