/*
 * Turns the typed pattern into bytes and scans the document for it. ByteSearch keeps the last good
 * pattern, so find next can repeat the scan from a later offset without the user's text.
 */
#include "core/hexedit/hex_search.h"

#include <algorithm>
#include <functional>

#include "core/hexedit/hex_text.h"

namespace tq::hexedit {

HexResult<std::vector<std::uint8_t>> PatternBytes(const std::string& pattern, PatternKind kind) {
  if (kind == PatternKind::Text) {
    if (pattern.empty()) return Fail(HexError::EmptyPattern, "Type the text to find.");
    return std::vector<std::uint8_t>(pattern.begin(), pattern.end());
  }
  auto bytes = ParseHexBytes(pattern);
  // Input of blanks or commas only parses to no bytes, and it is refused here rather than searched
  // for.
  if (bytes && bytes->empty()) return Fail(HexError::EmptyPattern, "Type the hex bytes to find, e.g. 4A 6F.");
  return bytes;
}

std::optional<std::size_t> FindForward(Bytes haystack, Bytes pattern, std::size_t from) {
  // Nothing can match when fewer bytes remain than the pattern holds: with 10 bytes, a 4-byte
  // pattern and from 7, only 3 remain.
  if (pattern.empty() || from >= haystack.size() || haystack.size() - from < pattern.size()) return std::nullopt;
  const auto begin = haystack.begin() + static_cast<std::ptrdiff_t>(from);
  const auto found = std::search(begin, haystack.end(),
                                 std::boyer_moore_horspool_searcher(pattern.begin(), pattern.end()));
  if (found == haystack.end()) return std::nullopt;
  return static_cast<std::size_t>(found - haystack.begin());
}

HexResult<std::optional<std::size_t>> ByteSearch::Find(Bytes haystack, const std::string& pattern,
                                                       PatternKind kind, std::size_t from) {
  auto bytes = PatternBytes(pattern, kind);
  // A failed parse returns before the assignment, so the previous pattern stays for find next.
  if (!bytes) return bytes.failure();
  pattern_ = std::move(*bytes);
  return FindForward(haystack, pattern_, from);
}

std::optional<std::size_t> ByteSearch::FindNext(Bytes haystack, std::size_t from) const {
  return FindForward(haystack, pattern_, from);
}

}  // namespace tq::hexedit
