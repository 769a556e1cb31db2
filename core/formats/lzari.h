#pragma once
// LZARI, the compressor of ".max" files: LZSS over a 4096-byte window (matches of 3 to 60 bytes)
// with an adaptive arithmetic coder for bytes and match lengths and a fixed one for positions. Any
// change to its constants makes streams that other tools cannot read.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/byte_sink.h"
#include "core/formats/format_error.h"

namespace tq::formats::lzari {

// Decodes exactly `size` bytes. A stream that needs more than a few bits beyond its end is refused
// as cut short: a sound stream's last symbol is complete within its final byte.
FormatResult<std::vector<std::uint8_t>> Decode(Bytes stream, std::size_t size);
std::vector<std::uint8_t> Encode(Bytes data);

// Encode for data that comes in pieces: the stream goes to `sink` as it is made, the same bytes
// Encode gives for the data whole, while the encoder holds only its window and models.
class StreamEncoder {
 public:
  explicit StreamEncoder(ByteSink& sink);
  ~StreamEncoder();
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;
  void Feed(Bytes data);
  // Codes what is left and the stream's last bits; nothing may be fed after.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tq::formats::lzari
