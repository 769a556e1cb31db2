/*
 * Keeps a file's bytes in memory and makes every edit through Replace, which records the removed
 * and inserted bytes as a Splice so that Undo and Redo can swap them back. Exchange does the byte
 * change for edits, undo and redo alike. applied_, clean_point_ and clean_point_lost_ together
 * decide modified(); Save and ClearFlags move the clean point to the current position in the
 * history.
 */
#include "core/hexedit/hex_document.h"

#include <algorithm>
#include <utility>

#include "core/hexedit/hex_file.h"
#include "core/hexedit/hex_text.h"

namespace tq::hexedit {

HexResult<HexDocument> HexDocument::Open(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return bytes.failure();
  HexDocument document;
  document.Reset(std::move(*bytes), path);
  return document;
}

Bytes HexDocument::bytes(std::size_t offset, std::size_t count) const {
  // Both ends are clamped, so a range past the end gives a shorter or empty view instead of
  // failing: on a 10-byte document, bytes(8, 5) covers bytes 8 and 9.
  offset = std::min(offset, bytes_.size());
  count = std::min(count, bytes_.size() - offset);
  return Bytes(bytes_).subspan(offset, count);
}

void HexDocument::Reset(std::vector<std::uint8_t> bytes, std::string path) {
  bytes_ = std::move(bytes);
  path_ = std::move(path);
  history_.clear();
  applied_ = 0;
  clean_point_ = 0;
  clean_point_lost_ = false;
  saved_ = false;
}

void HexDocument::TypeByte(std::size_t offset, std::uint8_t value) {
  if (offset > bytes_.size()) return;
  const std::uint8_t data[1] = {value};
  Replace(offset, offset < bytes_.size() ? 1 : 0, data);
}

void HexDocument::TypeNibble(std::size_t offset, int nibble, std::uint8_t digit) {
  if (offset > bytes_.size()) return;
  const std::uint8_t old = offset < bytes_.size() ? bytes_[offset] : 0;
  // The digit goes into the chosen half and the other half is kept: old 0x3A with digit 0x7 gives
  // 0x7A for nibble 0 and 0x37 for nibble 1. Past the end, old is 0.
  const std::uint8_t value = nibble == 0 ? static_cast<std::uint8_t>((old & 0x0F) | (digit << 4))
                                         : static_cast<std::uint8_t>((old & 0xF0) | (digit & 0x0F));
  TypeByte(offset, value);
}

void HexDocument::Replace(std::size_t offset, std::size_t count, Bytes data) {
  if (offset > bytes_.size()) return;
  // A count running past the end is cut to what is there; edits that change nothing are never
  // recorded, so they never show up in undo.
  count = std::min(count, bytes_.size() - offset);
  if (count == 0 && data.empty()) return;
  Splice splice;
  splice.offset = offset;
  splice.removed.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                        bytes_.begin() + static_cast<std::ptrdiff_t>(offset + count));
  splice.inserted.assign(data.begin(), data.end());
  if (splice.removed == splice.inserted) return;  // typing the digit already there changes nothing
  Apply(std::move(splice));
}

void HexDocument::Overwrite(std::size_t offset, Bytes data) { Replace(offset, data.size(), data); }

std::vector<std::uint8_t> HexDocument::Cut(std::size_t offset, std::size_t count) {
  const Bytes taken = bytes(offset, count);
  std::vector<std::uint8_t> copy(taken.begin(), taken.end());
  Replace(offset, copy.size(), {});
  return copy;
}

void HexDocument::SwapNibbles(std::size_t offset, std::size_t count) {
  const Bytes range = bytes(offset, count);
  std::vector<std::uint8_t> swapped(range.begin(), range.end());
  for (auto& b : swapped) b = SwappedNibbles(b);
  Replace(offset, swapped.size(), swapped);
}

void HexDocument::Apply(Splice splice) {
  Exchange(splice.offset, splice.removed.size(), splice.inserted);
  // If the last save lay among the undone splices, no undo or redo can reach it again, so the
  // document stays modified until the next save; the resize then drops that redo branch.
  if (clean_point_ > applied_) clean_point_lost_ = true;  // the saved state is dropped with the redo tail
  history_.resize(applied_);
  history_.push_back(std::move(splice));
  applied_ = history_.size();
}

void HexDocument::Exchange(std::size_t offset, std::size_t remove_count, Bytes insert) {
  const auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
  // A change of the same length is copied in place; otherwise the old bytes are erased and the new
  // ones are inserted at the same offset.
  if (remove_count == insert.size()) {
    std::copy(insert.begin(), insert.end(), at);
    return;
  }
  bytes_.erase(at, at + static_cast<std::ptrdiff_t>(remove_count));
  bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), insert.begin(), insert.end());
}

const Splice* HexDocument::Undo() {
  if (!CanUndo()) return nullptr;
  // Reversing swaps the roles: the inserted bytes are taken out and the removed ones are put back.
  // The returned pointer lasts only until history_ next changes.
  const Splice& splice = history_[--applied_];
  Exchange(splice.offset, splice.inserted.size(), splice.removed);
  return &splice;
}

const Splice* HexDocument::Redo() {
  if (!CanRedo()) return nullptr;
  const Splice& splice = history_[applied_++];
  Exchange(splice.offset, splice.removed.size(), splice.inserted);
  return &splice;
}

void HexDocument::ClearFlags() {
  clean_point_ = applied_;
  clean_point_lost_ = false;
  saved_ = false;
}

HexStatus HexDocument::Save() {
  if (path_.empty()) return Fail(HexError::FileUnwritable, "The document has no file name; use Save As.");
  auto status = ReplaceFileContents(path_, bytes_);
  if (!status) return status;
  // The flags move only after the file has been replaced, so a failed save leaves modified() as it
  // was.
  clean_point_ = applied_;
  clean_point_lost_ = false;
  saved_ = true;
  return status;
}

HexStatus HexDocument::SaveCopyAs(const std::string& path) const { return ReplaceFileContents(path, bytes_); }

HexStatus HexDocument::SaveAsHexText(const std::string& path, std::size_t bytes_per_line) const {
  const std::string text = FormatHexLines(bytes_, bytes_per_line);
  return ReplaceFileContents(
      path, Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tq::hexedit
