#pragma once
// ".sps" and ".xps" (one format): "SharkPortSave", three length-prefixed strings, then a body of
// descriptors (the directory's, then each file's followed by its data) and a checksum of the body.
// Names, modes (stored big-endian) and both stamps travel with every entry.

#include <vector>

#include "core/common/bytes.h"
#include "core/formats/byte_sink.h"
#include "core/formats/format_error.h"
#include "core/formats/byte_source.h"
#include "core/formats/ps2_save_source.h"
#include "core/formats/save_model.h"
#include "core/formats/save_sink.h"

namespace tq::formats::sps {

bool Recognise(Bytes content);
FormatResult<Ps2Save> Read(Bytes content);
// The same from a source of `size` bytes that can go back (the checksum is checked over the body
// before any entry is read); the files' data goes to `sink`, the save returned has none.
FormatResult<Ps2Save> ReadStream(ByteSource& source, std::uint64_t size, Ps2SaveSink& sink);
std::vector<std::uint8_t> Write(const Ps2Save& save);
// Write for a save read in pieces: the same bytes, made as the data comes.
FormatStatus WriteTo(Ps2SaveSource& source, ByteSink& sink);

// The body checksum: h += byte << (h mod 24), modulo 2^32.
std::uint32_t Checksum(Bytes body);
// The checksum of a body so far (`checksum`) carried on over the bytes that follow.
std::uint32_t ChecksumOn(std::uint32_t checksum, Bytes more);

}  // namespace tq::formats::sps
