#pragma once
// ".psu" (".psd" alike): the save directory's 512-byte entry, its "." and ".." entries, then per file
// its entry and its data padded to whole 1024-byte clusters. The entries are the card's own layout,
// so names, modes and both time stamps travel unchanged.

#include <vector>

#include "core/common/bytes.h"
#include "core/formats/format_error.h"
#include "core/formats/save_model.h"

namespace tq::formats::psu {

inline constexpr std::size_t kEntryBytes = 512;
inline constexpr std::size_t kClusterBytes = 1024;

bool Recognise(Bytes content);
FormatResult<Ps2Save> Read(Bytes content);
// One 512-byte entry: mode, length, both stamps and the name; cluster and parent fields left 0.
std::vector<std::uint8_t> EncodeEntry(std::uint16_t mode, std::uint32_t length, const TimeOfDay& created,
                                      const TimeOfDay& modified, const std::string& name);
// Pads with zero bytes; cluster and parent fields are left 0 (the card fills them on import).
std::vector<std::uint8_t> Write(const Ps2Save& save);

}  // namespace tq::formats::psu
