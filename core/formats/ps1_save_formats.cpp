/*
 * Reads, checks and writes the three single-save PS1 file forms. Each reader turns its file into a
 * Ps1Save: a directory frame plus whole 8192-byte blocks. The frame is copied where the file has
 * one and built from a name and the block count where it does not. Every reader ends in
 * CheckPs1Save, so all three forms accept saves by the same rules. Each writer lays the same parts
 * out again in its own form.
 */
#include "core/formats/ps1_save_formats.h"

#include <algorithm>
#include <filesystem>

#include "core/formats/byte_io.h"
#include "core/formats/save_title.h"

namespace tq::formats {
namespace {

// Looks for the title block's "SC" at `offset`; lower-case "sc" counts only when the caller asks
// for it.
bool HasTitleAt(Bytes content, std::size_t offset, bool lower_case_too) {
  if (content.size() < offset + 2) return false;
  const bool upper = content[offset] == 'S' && content[offset + 1] == 'C';
  const bool lower = content[offset] == 's' && content[offset + 1] == 'c';
  return upper || (lower_case_too && lower);
}

// The whole blocks of `content` from `offset`; bytes past the last whole block are ignored.
std::vector<std::uint8_t> WholeBlocks(Bytes content, std::size_t offset) {
  // Too little content gives no blocks, which CheckPs1Save then refuses. With content of 2 blocks
  // plus 100 bytes after `offset`, 16384 bytes are kept and the 100 dropped.
  if (content.size() <= offset) return {};
  const std::size_t blocks = (content.size() - offset) / kPs1BlockBytes;
  const auto begin = content.begin() + static_cast<std::ptrdiff_t>(offset);
  return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(blocks * kPs1BlockBytes));
}

// Tools name a raw save after its card name ("BASLUS-01066TNHXG01"), sometimes behind a prefix of
// their own ("game-1-BASLUS-..."): the card name is taken from its region code on, else the stem.
std::string SaveNameInFileName(const std::string& stem) {
  auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  // Looks for "B", then I, A or E, then four upper-case letters and a dash. In
  // "game-1-BASLUS-01066TNHXG01" this matches at index 7, giving "BASLUS-01066TNHXG01" cut to
  // kPs1NameMax. The loop bound keeps stem[i + 6] in range.
  for (std::size_t i = 0; i + 7 <= stem.size(); ++i) {
    const bool region = stem[i] == 'B' && (stem[i + 1] == 'I' || stem[i + 1] == 'A' || stem[i + 1] == 'E');
    if (region && is_upper(stem[i + 2]) && is_upper(stem[i + 3]) && is_upper(stem[i + 4]) && is_upper(stem[i + 5]) &&
        stem[i + 6] == '-') {
      return stem.substr(i, kPs1NameMax);
    }
  }
  return stem.substr(0, kPs1NameMax);
}

}  // namespace

FormatStatus CheckPs1Save(const Ps1Save& save, const std::string& format) {
  const std::size_t blocks = save.BlockCount();
  // No block at all is reported as a short file; the other faults below are reported as damage.
  if (blocks == 0) {
    return Fail(FormatError::TooShort, "The " + format + " file holds no whole 8192-byte block of save data.");
  }
  if (blocks > kPs1DataBlocks) {
    return Fail(FormatError::Corrupt, "The " + format + " file holds " + std::to_string(blocks) +
                                          " blocks, more than the 15 a PS1 card has; the file is damaged.");
  }
  if (!HasTitleAt(save.blocks, 0, true)) {
    return Fail(FormatError::Corrupt, "The " + format + " file's first block does not start with \"SC\", so it is "
                                      "no PS1 save; the file is damaged.");
  }
  const std::string name = save.Name();
  if (!IsUsableSaveName(name) || name.size() > kPs1NameMax) {
    return Fail(FormatError::Corrupt, "The " + format + " file names its save \"" + ShownName(name) +
                                          "\", which no card can hold (empty, \".\", \"..\", over 20 characters, or with '/', "
                                          "'\\' or control characters); the file is damaged.");
  }
  return {};
}

std::string AsciiTitleOf(const Ps1Save& save) {
  if (save.blocks.size() < 0x44) return {};
  return AsciiFromShiftJis(Bytes(save.blocks).subspan(4, 64));
}

namespace mcs {

bool Recognise(Bytes content) {
  // Read makes the same frame test itself, because Read may be called without Recognise.
  return content.size() >= kPs1FrameBytes && content[0] == 0x51 && content[1] == 0 &&
         HasTitleAt(content, kPs1FrameBytes, true);
}

FormatResult<Ps1Save> Read(Bytes content) {
  ByteReader reader(content, ".ps1/.mcs");
  auto frame = reader.Take(kPs1FrameBytes, "the directory frame");
  if (!frame) return frame.failure();
  Ps1Save save;
  std::copy(frame->begin(), frame->end(), save.dir_frame.begin());
  if (save.dir_frame[0] != 0x51 || save.dir_frame[1] != 0) {
    return reader.Corrupt("it does not start with the directory frame of a save's first block (51h 00h).");
  }
  save.blocks = WholeBlocks(content, kPs1FrameBytes);
  if (auto checked = CheckPs1Save(save, ".ps1/.mcs"); !checked) return checked.failure();
  // The save's size is the little-endian word at byte 4 of the frame. It is tested after
  // CheckPs1Save, so faults in the blocks are reported first.
  const std::uint32_t size = LoadLe32(save.dir_frame.data() + 4);
  if (size == 0) return reader.Corrupt("its directory frame gives the save a size of 0 bytes.");
  return save;
}

std::vector<std::uint8_t> Write(const Ps1Save& save) {
  std::vector<std::uint8_t> out(save.dir_frame.begin(), save.dir_frame.end());
  out.insert(out.end(), save.blocks.begin(), save.blocks.end());
  return out;
}

}  // namespace mcs

namespace ps1_header54 {

// The 54-byte form has no mark of its own, so only an upper-case "SC" right after the header is
// taken as one.
bool Recognise(Bytes content) { return HasTitleAt(content, kHeaderBytes, false); }

FormatResult<Ps1Save> Read(Bytes content) {
  ByteReader reader(content, "54-byte-header PS1 save");
  // Only the 21-byte name is read; the title that follows is skipped, because WholeBlocks starts
  // at kHeaderBytes.
  auto name = reader.Take(21, "the file name");
  if (!name) return name.failure();
  auto blocks = WholeBlocks(content, kHeaderBytes);
  Ps1Save save;
  // Having no frame of its own, the save gets one built from the name (cut to a card's limit) and
  // the number of whole blocks.
  save.dir_frame = MakePs1DirectoryFrame(FieldText(*name).substr(0, kPs1NameMax), blocks.size() / kPs1BlockBytes);
  save.blocks = std::move(blocks);
  if (auto checked = CheckPs1Save(save, "54-byte-header PS1 save"); !checked) return checked.failure();
  return save;
}

std::vector<std::uint8_t> Write(const Ps1Save& save) {
  ByteWriter out;
  // The 21-byte name field and the 33-byte title field make the 54 bytes that Read skips.
  out.Field(save.Name(), 21);
  out.Field(AsciiTitleOf(save).substr(0, 32), 33);
  out.Append(save.blocks);
  return out.Take();
}

}  // namespace ps1_header54

namespace raw_ps1_save {

// Content held whole serves as both the head and the size.
bool Recognise(Bytes content) { return Recognise(content, content.size()); }

bool Recognise(Bytes head, std::uint64_t file_size) {
  // The size must be a non-zero multiple of the block size, and the head must start with a title
  // block.
  return file_size != 0 && file_size % kPs1BlockBytes == 0 && HasTitleAt(head, 0, true);
}

FormatResult<Ps1Save> Read(Bytes content, const std::string& file_name) {
  // Unlike the other forms, stray bytes past the last whole block are refused here, just as
  // Recognise refuses them.
  if (content.size() % kPs1BlockBytes != 0) {
    return Fail(FormatError::TooShort, "A raw PS1 save is made of whole 8192-byte blocks, but this file holds " +
                                           std::to_string(content.size()) + " bytes; it is cut short or no save.");
  }
  // The name comes from the PC file's stem: "BASLUS-01066TNHXG01.bin" names the save
  // "BASLUS-01066TNHXG01".
  std::string name = SaveNameInFileName(std::filesystem::path(file_name).stem().string());
  Ps1Save save;
  save.blocks.assign(content.begin(), content.end());
  save.dir_frame = MakePs1DirectoryFrame(name, save.BlockCount());
  if (auto checked = CheckPs1Save(save, "raw PS1 save"); !checked) return checked.failure();
  return save;
}

// The frame is not written; a later read takes the name from the PC file's name again.
std::vector<std::uint8_t> Write(const Ps1Save& save) { return save.blocks; }

}  // namespace raw_ps1_save

}  // namespace tq::formats
