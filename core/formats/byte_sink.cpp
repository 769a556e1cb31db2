/*
 * Overwrites earlier output in both sinks; the stream sink counts its own length in size_ instead
 * of asking the stream.
 */
#include "core/formats/byte_sink.h"

#include <algorithm>

namespace tq::formats {

void MemorySink::Overwrite(std::size_t offset, Bytes bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void StreamSink::Append(Bytes bytes) {
  out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  size_ += bytes.size();
}

void StreamSink::Overwrite(std::size_t offset, Bytes bytes) {
  out_.seekp(static_cast<std::streamoff>(offset));
  out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Puts the write position back at the end, so the next Append lands after everything already
  // written.
  out_.seekp(static_cast<std::streamoff>(size_));
}

}  // namespace tq::formats
