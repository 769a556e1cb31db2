#pragma once
// ".max" (".pws" alike): a 92-byte header ("Ps2PowerSave", CRC-32, directory name, ASCII title, sizes
// and file count) and an LZARI stream of the files (size, 32-byte name, data, padding). It carries
// names and data only: no modes and no time stamps.

#include <vector>

#include "core/common/bytes.h"
#include "core/formats/byte_sink.h"
#include "core/formats/format_error.h"
#include "core/formats/byte_source.h"
#include "core/formats/ps2_save_source.h"
#include "core/formats/save_model.h"
#include "core/formats/save_sink.h"

namespace tq::formats::max {

bool Recognise(Bytes content);
// Files get the console's file mode and, like the directory, zero time stamps: the caller puts the
// time it has for them in place.
FormatResult<Ps2Save> Read(Bytes content);
// The same from a source of `size` bytes that can go back: a first pass checks the CRC-32, the second
// decodes the files in pieces. Their data goes to `sink`, the save returned has none.
FormatResult<Ps2Save> ReadStream(ByteSource& source, std::uint64_t size, Ps2SaveSink& sink);
std::vector<std::uint8_t> Write(const Ps2Save& save);
// Write for a save read in pieces: the same bytes, made as the data comes, the header's sizes and
// CRC-32 put in place at the end.
FormatStatus WriteTo(Ps2SaveSource& source, ByteSink& sink);

}  // namespace tq::formats::max
