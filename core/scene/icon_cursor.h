#pragma once
// Sequential reading of an icon file held in memory. Every read is checked against the end of the
// file by the caller through Has() first; a read past the end returns zeros rather than touching
// memory outside the file.

#include <cstddef>
#include <cstdint>

#include "core/common/bytes.h"

namespace tq::scene {

class IconCursor {
 public:
  explicit IconCursor(Bytes data) : data_(data) {}

  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return data_.size() - offset_; }
  bool Has(std::uint64_t count) const { return count <= remaining(); }

  std::uint16_t U16() {
    if (!Has(2)) return Exhaust(), 0;
    const std::uint16_t v = LoadLe16(data_.data() + offset_);
    offset_ += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Has(4)) return Exhaust(), 0;
    const std::uint32_t v = LoadLe32(data_.data() + offset_);
    offset_ += 4;
    return v;
  }
  std::uint8_t U8() {
    if (!Has(1)) return Exhaust(), 0;
    return data_[offset_++];
  }
  void Skip(std::uint64_t count) {
    if (!Has(count)) return Exhaust();
    offset_ += static_cast<std::size_t>(count);
  }
  // The next `count` bytes as a view, without moving.
  Bytes Peek(std::size_t count) const {
    return Has(count) ? data_.subspan(offset_, count) : Bytes{};
  }

 private:
  void Exhaust() { offset_ = data_.size(); }

  Bytes data_;
  std::size_t offset_ = 0;
};

}  // namespace tq::scene
