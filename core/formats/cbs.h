#pragma once
// ".cbs": a 296-byte header ("CFU\0", sizes, directory name, stamps and mode, title) and the files as
// a zlib stream encrypted with a fixed RC4 state. Each file keeps its name, mode and both stamps.

#include <vector>

#include "core/common/bytes.h"
#include "core/formats/byte_sink.h"
#include "core/formats/format_error.h"
#include "core/formats/byte_source.h"
#include "core/formats/ps2_save_source.h"
#include "core/formats/save_model.h"
#include "core/formats/save_sink.h"

namespace tq::formats::cbs {

bool Recognise(Bytes content);
FormatResult<Ps2Save> Read(Bytes content);
// The same from a source of `size` bytes, decrypted and inflated in pieces; the files' data goes to
// `sink`, the save returned has none.
FormatResult<Ps2Save> ReadStream(ByteSource& source, std::uint64_t size, Ps2SaveSink& sink);
std::vector<std::uint8_t> Write(const Ps2Save& save);
// Write for a save read in pieces: the same bytes, made as the data comes, the header's file size put
// in place at the end.
FormatStatus WriteTo(Ps2SaveSource& source, ByteSink& sink);

// The RC4 keystream from the format's fixed state, applied in place (it encrypts and decrypts).
void Crypt(MutableBytes bytes);

}  // namespace tq::formats::cbs
