#pragma once
// Records of one size: what a write journal keeps of the units a command rewrites. They stay in
// memory up to a limit and move to an unnamed scratch file, which the system removes when it is
// closed, once they pass it: a restore that fills the card rewrites nearly every block, and its
// previous and new contents held in memory would be the card twice, while the few blocks of a delete
// are cheaper kept in memory than sought and written in a file page by page.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

namespace tq::link {

class UnitSpill {
 public:
  static constexpr std::size_t kKeptInMemoryBytes = 1u << 20;

  explicit UnitSpill(std::size_t record_bytes, std::size_t memory_limit = kKeptInMemoryBytes)
      : record_bytes_(record_bytes), memory_limit_(memory_limit) {}
  ~UnitSpill();
  UnitSpill(const UnitSpill&) = delete;
  UnitSpill& operator=(const UnitSpill&) = delete;

  std::size_t record_bytes() const { return record_bytes_; }
  // Adds a record of record_bytes() bytes; its index, or nothing when the scratch file cannot be made
  // or written.
  std::optional<std::size_t> Append(std::span<const std::uint8_t> record);
  // Overwrites bytes of record `index` from `offset`; false when they lie outside the record or the
  // file cannot be written.
  bool Write(std::size_t index, std::size_t offset, std::span<const std::uint8_t> bytes);
  // Record `index` whole into `out` (record_bytes() long); false when it cannot be read.
  bool Read(std::size_t index, std::span<std::uint8_t> out) const;

 private:
  bool Seek(std::size_t index, std::size_t offset) const;
  // Moves the records kept in memory to the scratch file; false when it cannot be made or written.
  bool MoveToFile();

  std::size_t record_bytes_;
  std::size_t memory_limit_;
  std::vector<std::uint8_t> memory_;  // the records while they fit within memory_limit_
  std::FILE* file_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace tq::link
