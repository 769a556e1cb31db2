#pragma once
// Where a save file's writer puts what it makes: bytes appended in order, and fields known only at the
// end (sizes, checksums, signatures) put back over bytes already appended. A writer that goes through
// a sink can fill a vector or a file on disk alike, so a save of most of a card need not sit in memory.

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/common/bytes.h"

namespace tq::formats {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Append(Bytes bytes) = 0;
  // `bytes` over those appended from `offset` on; they must all have been appended already.
  virtual void Overwrite(std::size_t offset, Bytes bytes) = 0;
  virtual std::size_t size() const = 0;
};

class MemorySink final : public ByteSink {
 public:
  void Append(Bytes bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void Overwrite(std::size_t offset, Bytes bytes) override;
  std::size_t size() const override { return bytes_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A seekable stream; its state tells the owner whether every write got through.
class StreamSink final : public ByteSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void Append(Bytes bytes) override;
  void Overwrite(std::size_t offset, Bytes bytes) override;
  std::size_t size() const override { return size_; }

 private:
  std::ostream& out_;
  std::size_t size_ = 0;
};

}  // namespace tq::formats
