#pragma once
// Find of a byte string given as hex digits or as text, forwards from the caret, and find next. The
// document is one run of bytes, so a match may start on one row of the view and end on the next.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/hexedit/hex_error.h"

namespace tq::hexedit {

enum class PatternKind { Hex, Text };

// The bytes to look for: hex digit pairs, or the text's bytes as typed (Latin-1 for the character pane).
HexResult<std::vector<std::uint8_t>> PatternBytes(const std::string& pattern, PatternKind kind);

// The first offset at or after `from` where `pattern` starts; nothing when it does not occur there.
std::optional<std::size_t> FindForward(Bytes haystack, Bytes pattern, std::size_t from);

// The window's find state: the last pattern and where the last match was, for find next.
class ByteSearch {
 public:
  // Starts a new search at `from` (the caret); remembers the pattern for FindNext.
  HexResult<std::optional<std::size_t>> Find(Bytes haystack, const std::string& pattern, PatternKind kind,
                                             std::size_t from);
  // The next match of the remembered pattern at or after `from` (the view passes one past the match it
  // shows, so find next never finds the same match again); nothing without a pattern.
  std::optional<std::size_t> FindNext(Bytes haystack, std::size_t from) const;
  bool HasPattern() const { return !pattern_.empty(); }
  std::size_t PatternSize() const { return pattern_.size(); }

 private:
  std::vector<std::uint8_t> pattern_;
};

}  // namespace tq::hexedit
