/*
 * Lets streaming writers take PS2 saves through Ps2SaveSource. The .psu source indexes the file
 * once, reading each entry and checking that each file's data lies inside the file. It keeps only
 * the first 964 bytes of "icon.sys" and notes where each file's data starts. Later ReadFile calls
 * seek back to those offsets and hand the data out in 64 KiB pieces. The in-memory source slices
 * the save's own vectors instead. The Open functions run Index before any source is handed out.
 */
#include "core/formats/ps2_save_source.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/formats/byte_io.h"
#include "core/formats/psu.h"

namespace tq::formats {
namespace {

constexpr std::size_t kReadPiece = 64 * 1024;
// What titles and icon names are read from; the rest of an "icon.sys" is never looked at there.
constexpr std::size_t kIconSysHead = 964;

// Outline, FileSize and ReadFile rely on the outline, sizes and offsets that Index fills, so they
// are used only after Index succeeds.
class PsuFileSource final : public Ps2SaveSource {
 public:
  PsuFileSource(std::string shown, std::unique_ptr<std::istream> in) : shown_(std::move(shown)), in_(std::move(in)) {}

  FormatStatus Index();
  const Ps2Save& Outline() const override { return outline_; }
  std::size_t FileSize(std::size_t index) const override { return sizes_[index]; }
  FormatStatus ReadFile(std::size_t index, const std::function<void(Bytes)>& consume) override;

 private:
  FormatStatus Corrupt(const std::string& why) const {
    return Fail(FormatError::Corrupt, "The .psu file " + shown_ + " is damaged: " + why);
  }
  bool ReadEntry(std::array<std::uint8_t, psu::kEntryBytes>& entry) {
    return static_cast<bool>(in_->read(reinterpret_cast<char*>(entry.data()), entry.size()));
  }

  std::string shown_;
  std::unique_ptr<std::istream> in_;
  Ps2Save outline_;
  std::vector<std::size_t> sizes_;
  std::vector<std::uint64_t> offsets_;
};

// Entry layout as read here: mode at 0, size at 4 (read by the callers), created at 0x08, modified
// at 0x18, name in the 32 bytes at 0x40.
void EntryInto(const std::array<std::uint8_t, psu::kEntryBytes>& entry, std::string& name, std::uint16_t& mode,
               TimeOfDay& created, TimeOfDay& modified) {
  mode = LoadLe16(entry.data());
  std::copy_n(entry.begin() + 0x08, 8, created.begin());
  std::copy_n(entry.begin() + 0x18, 8, modified.begin());
  name = FieldText(Bytes(entry).subspan(0x40, 32));
}

FormatStatus PsuFileSource::Index() {
  // The file's size is found by seeking to its end, so the stream must be seekable.
  in_->seekg(0, std::ios::end);
  const auto file_size = static_cast<std::uint64_t>(in_->tellg());
  in_->seekg(0);
  std::array<std::uint8_t, psu::kEntryBytes> entry{};
  if (!ReadEntry(entry)) return Corrupt("it ends within the save directory's entry.");
  EntryInto(entry, outline_.name, outline_.mode, outline_.created, outline_.modified);
  const std::uint32_t length = LoadLe32(entry.data() + 4);
  // The count includes "." and "..", so a length of 5 means three files.
  if (length < 2) return Corrupt("its directory announces fewer entries than its \".\" and \"..\".");
  // The "." and ".." entries are read only to step past them.
  if (!ReadEntry(entry) || !ReadEntry(entry)) return Corrupt("it ends within the \".\" and \"..\" entries.");
  // `at` tracks the file offset where the next entry or its data starts.
  std::uint64_t at = 3 * psu::kEntryBytes;
  for (std::uint32_t i = 0; i + 2 < length; ++i) {
    if (!ReadEntry(entry)) return Corrupt("it ends within the entry of file " + std::to_string(i + 1) + ".");
    Ps2File file;
    EntryInto(entry, file.name, file.mode, file.created, file.modified);
    const std::uint32_t size = LoadLe32(entry.data() + 4);
    at += psu::kEntryBytes;
    // The data is read only when the file is converted; a file cut short must be refused before.
    if (at + size > file_size) return Corrupt("it ends within the data of \"" + file.name + "\".");
    if (file.name == "icon.sys") {
      // The stream is right after the entry, so this reads the start of the data: at most 964
      // bytes, fewer for a shorter icon.sys.
      file.data.resize(std::min<std::size_t>(size, kIconSysHead));
      if (!in_->read(reinterpret_cast<char*>(file.data.data()), static_cast<std::streamsize>(file.data.size()))) {
        return Corrupt("it ends within the data of \"icon.sys\".");
      }
    }
    offsets_.push_back(at);
    sizes_.push_back(size);
    outline_.files.push_back(std::move(file));
    // Data is padded to whole clusters: a size of 1 takes one cluster, a size of 0 takes none.
    at += (size + psu::kClusterBytes - 1) / psu::kClusterBytes * psu::kClusterBytes;
    // Skips any unread data and the padding, so the next entry is read from its own offset.
    in_->seekg(static_cast<std::streamoff>(at));
  }
  return CheckPs2Save(outline_, ".psu");
}

FormatStatus PsuFileSource::ReadFile(std::size_t index, const std::function<void(Bytes)>& consume) {
  // An earlier read that hit the end leaves failure bits set, and with them set the seek would
  // fail too.
  in_->clear();
  in_->seekg(static_cast<std::streamoff>(offsets_[index]));
  // A file of size 0 gets an empty buffer, the loop never runs and `consume` is never called.
  std::vector<std::uint8_t> piece(std::min(kReadPiece, sizes_[index]));
  for (std::size_t left = sizes_[index]; left > 0;) {
    const std::size_t count = std::min(left, piece.size());
    if (!in_->read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(count))) {
      return Corrupt("it ends within the data of \"" + outline_.files[index].name + "\".");
    }
    consume(Bytes(piece.data(), count));
    left -= count;
  }
  return {};
}

}  // namespace

FormatStatus Ps2SaveInMemory::ReadFile(std::size_t index, const std::function<void(Bytes)>& consume) {
  const Bytes data = save_.files[index].data;
  // A step of 0 would never advance, so "whole" becomes the data's size, kept at least 1. With 10
  // bytes and a piece of 4, the pieces are 4, 4 and 2.
  const std::size_t piece = piece_bytes_ == 0 ? std::max<std::size_t>(data.size(), 1) : piece_bytes_;
  for (std::size_t at = 0; at < data.size(); at += piece) consume(data.subspan(at, std::min(piece, data.size() - at)));
  return {};
}

FormatResult<std::unique_ptr<Ps2SaveSource>> OpenPsuStreamSource(std::unique_ptr<std::istream> in,
                                                                  const std::string& shown) {
  auto source = std::make_unique<PsuFileSource>(shown, std::move(in));
  if (auto indexed = source->Index(); !indexed) return indexed.failure();
  return std::unique_ptr<Ps2SaveSource>(std::move(source));
}

FormatResult<std::unique_ptr<Ps2SaveSource>> OpenPsuFileSource(const std::string& path) {
  auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
  // An ifstream that failed to open would only show up later as a damaged-file message; this
  // reports it as an I/O failure.
  if (!in->is_open()) return Fail(FormatError::FileIo, "The save file '" + path + "' cannot be opened.");
  return OpenPsuStreamSource(std::move(in), "'" + path + "'");
}

}  // namespace tq::formats
