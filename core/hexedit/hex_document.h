#pragma once
// The hex editor's document: the bytes of one file, every change to them as an undoable splice, and
// the two flags the EDIT flow reads back ("modified" since load or save, "saved" by the user).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/hexedit/hex_error.h"

namespace tq::hexedit {

// One change: at `offset`, the bytes `removed` were replaced by `inserted`. Overwriting keeps both the
// same length; cut inserts nothing; typing past the last byte removes nothing.
struct Splice {
  std::size_t offset = 0;
  std::vector<std::uint8_t> removed;
  std::vector<std::uint8_t> inserted;
};

class HexDocument {
 public:
  HexDocument() = default;
  static HexResult<HexDocument> Open(const std::string& path);

  const std::string& path() const { return path_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::uint8_t at(std::size_t offset) const { return bytes_[offset]; }
  Bytes bytes() const { return bytes_; }
  Bytes bytes(std::size_t offset, std::size_t count) const;

  // Replaces the document with `bytes` as if it had been loaded from `path` (flags cleared).
  void Reset(std::vector<std::uint8_t> bytes, std::string path);

  // Typing: sets the byte at `offset`; at offset == size() the byte is appended.
  void TypeByte(std::size_t offset, std::uint8_t value);
  // Typing one hex digit: sets the high (nibble 0) or low (nibble 1) half of the byte at `offset`;
  // at offset == size() a zero byte is appended first.
  void TypeNibble(std::size_t offset, int nibble, std::uint8_t digit);
  // Replaces `count` bytes from `offset` with `data` (paste over a selection; count 0 inserts).
  void Replace(std::size_t offset, std::size_t count, Bytes data);
  // Paste without a selection: overwrites from `offset`, growing the file when `data` runs past its end.
  void Overwrite(std::size_t offset, Bytes data);
  // Removes `count` bytes from `offset` and returns them (cut).
  std::vector<std::uint8_t> Cut(std::size_t offset, std::size_t count);
  // Swaps the high and low nibble of every byte in the range (12h becomes 21h).
  void SwapNibbles(std::size_t offset, std::size_t count);

  bool CanUndo() const { return applied_ > 0; }
  bool CanRedo() const { return applied_ < history_.size(); }
  // Undo and redo return the change they reverted or re-applied, so a view can put its caret there.
  const Splice* Undo();
  const Splice* Redo();

  // Any change since load or the last save (undoing back to the saved bytes counts as unchanged).
  bool modified() const { return applied_ != clean_point_ || clean_point_lost_; }
  // The user saved the document's own file at least once since the flags were cleared.
  bool saved() const { return saved_; }
  // The EDIT flow clears both flags before it shows the editor.
  void ClearFlags();

  // Writes the document's own file in place (temporary file, then rename); sets "saved".
  HexStatus Save();
  // Writes a copy of the bytes to another file. The document keeps editing its own file, so the flags
  // stay as they are: the file the EDIT flow reads back has not changed.
  HexStatus SaveCopyAs(const std::string& path) const;
  // Writes the bytes as lines of hexadecimal text, `bytes_per_line` per line.
  HexStatus SaveAsHexText(const std::string& path, std::size_t bytes_per_line) const;

 private:
  void Apply(Splice splice);
  void Exchange(std::size_t offset, std::size_t remove_count, Bytes insert);

  std::string path_;
  std::vector<std::uint8_t> bytes_;
  std::vector<Splice> history_;
  std::size_t applied_ = 0;       // history_[0, applied_) are in effect; the rest can be redone
  std::size_t clean_point_ = 0;   // applied_ at load or the last save
  bool clean_point_lost_ = false; // the saved state was in a redo branch that a new edit discarded
  bool saved_ = false;
};

}  // namespace tq::hexedit
