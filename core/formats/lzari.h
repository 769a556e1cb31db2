#pragma once
// LZARI, the compressor of ".max" files: LZSS over a 4096-byte window (matches of 3 to 60 bytes)
// with an adaptive arithmetic coder for bytes and match lengths and a fixed one for positions. Any
// change to its constants makes streams that other tools cannot read.

#include <cstdint>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/format_error.h"

namespace tq::formats::lzari {

// Decodes exactly `size` bytes. A stream that needs more than a few bits beyond its end is refused
// as cut short: a sound stream's last symbol is complete within its final byte.
FormatResult<std::vector<std::uint8_t>> Decode(Bytes stream, std::size_t size);
std::vector<std::uint8_t> Encode(Bytes data);

}  // namespace tq::formats::lzari
