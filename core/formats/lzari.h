#pragma once
// LZARI, the compressor of ".max" files: LZSS over a 4096-byte window (matches of 3 to 60 bytes)
// with an adaptive arithmetic coder for bytes and match lengths and a fixed one for positions. Any
// change to its constants makes streams that other tools cannot read.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/byte_sink.h"
#include "core/formats/byte_source.h"
#include "core/formats/format_error.h"

namespace tq::formats::lzari {

// Decodes exactly `size` bytes. A stream that needs more than a few bits beyond its end is refused
// as cut short: a sound stream's last symbol is complete within its final byte.
FormatResult<std::vector<std::uint8_t>> Decode(Bytes stream, std::size_t size);
std::vector<std::uint8_t> Encode(Bytes data);

class Decoder;

// The same decoding as a source of the `size` decoded bytes, reading the `stream_size` bytes of the
// stream from `stream` in pieces: it holds the 4096-byte window and one match, never the data. The
// failures are Decode's, returned by the read that meets them (and every read after).
class StreamDecoder final : public ByteSource {
 public:
  StreamDecoder(ByteSource& stream, std::uint64_t stream_size, std::uint64_t size);
  ~StreamDecoder() override;
  FormatResult<std::size_t> Read(MutableBytes into) override;

 private:
  FormatStatus DecodeSymbol();

  std::unique_ptr<Decoder> decoder_;
  std::uint64_t size_;
  std::uint64_t decoded_ = 0;
  std::array<std::uint8_t, 4096> window_{};
  int r_ = 0;  // where the next byte goes in the window
  std::array<std::uint8_t, 64> pending_{};  // the bytes of the last symbol not yet read
  std::size_t pending_at_ = 0;
  std::size_t pending_count_ = 0;
  std::optional<Failure<FormatError>> failure_;
};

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
