/*
 * Stores fixed-size records back to back by index, in a memory vector until an append would pass
 * the memory limit. At that point it moves all of them to a tmpfile and keeps every later record
 * there. Record i sits at offset i times the record size in whichever store is active, so Seek,
 * Write and Read address both the same way. count_ counts the records in either store.
 */
#include "core/link/unit_spill.h"

#include <algorithm>
#include <cstdint>

namespace tq::link {

UnitSpill::~UnitSpill() {
  if (file_ != nullptr) std::fclose(file_);
}

bool UnitSpill::Seek(std::size_t index, std::size_t offset) const {
  // For example, record 3 of 512-byte records at offset 16 is byte 1552 of the file.
  const auto at = static_cast<long>(index * record_bytes_ + offset);
  return file_ != nullptr && std::fseek(file_, at, SEEK_SET) == 0;
}

bool UnitSpill::MoveToFile() {
  file_ = std::tmpfile();
  if (file_ == nullptr) return false;
  // fwrite must not be given an empty vector's null data, even for no bytes.
  const bool moved = memory_.empty() || std::fwrite(memory_.data(), 1, memory_.size(), file_) == memory_.size();
  // Swapping with an empty vector frees the capacity, not just the contents.
  std::vector<std::uint8_t>().swap(memory_);
  return moved;
}

std::optional<std::size_t> UnitSpill::Append(std::span<const std::uint8_t> record) {
  if (record.size() != record_bytes_) return std::nullopt;
  // With 512-byte records and the 1 MiB default, 2048 records fit; the 2049th append moves them
  // all to the file.
  if (file_ == nullptr && (count_ + 1) * record_bytes_ <= memory_limit_) {
    // Reserved whole at once: growing step by step would copy the records and touch fresh pages
    // each time, and untouched reserved pages cost nothing.
    if (memory_.capacity() == 0) memory_.reserve(memory_limit_ / record_bytes_ * record_bytes_);
    memory_.insert(memory_.end(), record.begin(), record.end());
    return count_++;
  }
  if (file_ == nullptr && !MoveToFile()) return std::nullopt;
  if (!Seek(count_, 0) || std::fwrite(record.data(), 1, record.size(), file_) != record.size()) return std::nullopt;
  return count_++;
}

bool UnitSpill::Write(std::size_t index, std::size_t offset, std::span<const std::uint8_t> bytes) {
  // Checking the offset first keeps the subtraction from wrapping.
  if (index >= count_ || offset > record_bytes_ || bytes.size() > record_bytes_ - offset) return false;
  if (file_ == nullptr) {
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + static_cast<std::ptrdiff_t>(index * record_bytes_ + offset));
    return true;
  }
  return Seek(index, offset) && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool UnitSpill::Read(std::size_t index, std::span<std::uint8_t> out) const {
  if (index >= count_ || out.size() != record_bytes_) return false;
  if (file_ == nullptr) {
    const auto first = memory_.begin() + static_cast<std::ptrdiff_t>(index * record_bytes_);
    std::copy(first, first + static_cast<std::ptrdiff_t>(record_bytes_), out.begin());
    return true;
  }
  return Seek(index, 0) && std::fread(out.data(), 1, out.size(), file_) == out.size();
}

}  // namespace tq::link
