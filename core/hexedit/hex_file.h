#pragma once
// Whole PC files in and out. Writing goes to a temporary file beside the target, which is renamed over
// the target only once every byte is on disk, so a failed save never leaves a half-written file where
// the good one was.

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/hexedit/hex_error.h"

namespace tq::hexedit {

HexResult<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// The temporary name used while `path` is being replaced (beside it, so the rename stays on one volume).
std::string TemporaryNameFor(const std::string& path);

HexStatus ReplaceFileContents(const std::string& path, Bytes bytes);

}  // namespace tq::hexedit
