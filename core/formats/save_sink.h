#pragma once
// Where a streaming reader puts the files of the PS2 save it reads: each file's name, mode and stamps,
// then its data in pieces. The reader returns the save itself (directory, and files without their
// data) once every check has passed; a sink only keeps what it is handed, so what it made must be
// thrown away when the reader fails.

#include <cstdint>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/byte_source.h"
#include "core/formats/format_error.h"
#include "core/formats/save_model.h"

namespace tq::formats {

class Ps2SaveSink {
 public:
  virtual ~Ps2SaveSink() = default;
  // `file` has no data yet; `length` bytes of it follow.
  virtual FormatStatus BeginFile(const Ps2File& file, std::uint32_t length) = 0;
  virtual FormatStatus FileData(Bytes piece) = 0;
};

// Keeps the data in memory, for the readers of bytes in memory.
class Ps2DataCollector final : public Ps2SaveSink {
 public:
  // The length is not reserved: it is checked against the input only as the data is read.
  FormatStatus BeginFile(const Ps2File&, std::uint32_t) override {
    data_.emplace_back();
    return {};
  }
  FormatStatus FileData(Bytes piece) override {
    data_.back().insert(data_.back().end(), piece.begin(), piece.end());
    return {};
  }
  // The save a streaming reader returned, with the data it was handed.
  Ps2Save Complete(Ps2Save save) {
    for (std::size_t i = 0; i < save.files.size() && i < data_.size(); ++i) save.files[i].data = std::move(data_[i]);
    return save;
  }

 private:
  std::vector<std::vector<std::uint8_t>> data_;
};

// A streaming reader run over bytes in memory, the save's data kept with it: what each format's
// Read(Bytes) is.
template <typename StreamReaderFn>
FormatResult<Ps2Save> ReadWholeWith(StreamReaderFn read_stream, Bytes content) {
  MemorySource source(content);
  Ps2DataCollector collector;
  auto save = read_stream(source, content.size(), collector);
  if (!save) return save.failure();
  return collector.Complete(std::move(*save));
}

}  // namespace tq::formats
