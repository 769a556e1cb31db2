/*
 * Opens a card file as a medium. OpenCardFile takes a claim on the path, reads the file's size and
 * first bytes, recognises its kind from them and hands all three to OpenedCardFile. A PS2 card is
 * served page by page from the claimed descriptor by Ps2FilePages. A PS1 card is copied whole into
 * Ps1FileFrames, with its header kept aside. For either kind, the access object of the other kind
 * is a stub that refuses every call. Changes to a PS1 card stay in memory until Flush rebuilds the
 * file in its own layout and replaces it, and the claim is then taken again on the new file.
 */
#include "core/cardfile/card_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/cardfile/change_hook.h"
#include "core/cardfile/file_claim.h"
#include "core/cardfile/ps1_file_frames.h"
#include "core/cardfile/ps2_file_pages.h"
#include "core/common/positioned_io.h"
#include "core/formats/card_images.h"
#include "core/formats/pc_file.h"
#include "core/formats/save_model.h"

namespace tq::cardfile {

namespace {

// The device a card of the other kind would use: never called, as the access object asks only for
// the one its card has.
class NoPages final : public link::PageDevice {
 public:
  link::LinkStatus ReadPage(link::PageNo, link::PageRecord&) override { return Refused(); }
  link::LinkStatus ProgramPage(link::PageNo, const link::PageRecord&) override { return Refused(); }
  link::LinkStatus EraseBlock(link::BlockNo) override { return Refused(); }

 private:
  static link::LinkStatus Refused() { return Fail(link::LinkError::NotPresent, "the card file holds a PS1 card"); }
};

class NoFrames final : public link::FrameStore {
 public:
  link::LinkStatus ReadFrame(link::FrameNo, link::PageRecord&) override { return Refused(); }
  link::LinkStatus WriteFrame(link::FrameNo, const link::PageRecord&) override { return Refused(); }

 private:
  static link::LinkStatus Refused() { return Fail(link::LinkError::NotPresent, "the card file holds a PS2 card"); }
};

// Only the PS1 headed layouts have a format of their own; Ps1Raw and any PS2 layout map to Raw.
formats::CardImageFormat ImageFormatOf(CardFileLayout layout) {
  switch (layout) {
    case CardFileLayout::Ps1Gme: return formats::CardImageFormat::Gme;
    case CardFileLayout::Ps1Vmp: return formats::CardImageFormat::Vmp;
    case CardFileLayout::Ps1Mem: return formats::CardImageFormat::Mem;
    default: return formats::CardImageFormat::Raw;
  }
}

class OpenedCardFile final : public link::CardFileMedium {
 public:
  OpenedCardFile(FileClaim claim, CardFileKind kind, std::vector<std::uint8_t> whole_ps1_file)
      : claim_(std::move(claim)), kind_(kind) {
    if (IsPs2Layout(kind_.layout)) {
      pages_ = std::make_unique<Ps2FilePages>(claim_.fd(), claim_.writable(), claim_.path(), kind_.layout, kind_.geometry);
      frames_ = std::make_unique<NoFrames>();
    } else {
      // The whole PS1 file is already in memory, since the largest PS1 image (134976 bytes) equals
      // kRecognitionBytes. The header is therefore whatever precedes the last 131072 bytes: 3904
      // bytes for a .gme, 128 for a .vmp, 64 for a .mem and none for a raw card.
      const std::size_t header = whole_ps1_file.size() - formats::kPs1CardBytes;
      header_.assign(whole_ps1_file.begin(), whole_ps1_file.begin() + static_cast<std::ptrdiff_t>(header));
      ps1_ = new Ps1FileFrames(std::vector<std::uint8_t>(whole_ps1_file.begin() + static_cast<std::ptrdiff_t>(header),
                                                         whole_ps1_file.end()));
      frames_.reset(ps1_);
      pages_ = std::make_unique<NoPages>();
    }
    // The reason is settled once, at opening: either the claim fell back to read-only, or another
    // process holds the file open for writing. An empty text means neither was found.
    if (!claim_.writable()) {
      read_only_ = "the card file '" + claim_.path() + "' is read-only: its saves can be listed and backed up, but "
                   "changing the card needs write permission on the file";
    } else if (const std::string writers = OtherWritersOf(claim_.fd()); !writers.empty()) {
      read_only_ = "the card file '" + claim_.path() + "' is open for writing in " + writers +
                   "; close it there first (an emulator writes its whole card back and would undo our changes)";
    }
  }

  bool HoldsPs2Card() const override { return IsPs2Layout(kind_.layout); }
  link::CardGeometry Geometry() const override { return kind_.geometry; }
  link::PageDevice& Pages() override { return *pages_; }
  link::FrameStore& Frames() override { return *frames_; }
  const std::string& Path() const override { return claim_.path(); }
  std::string Description() const override { return DescribeKind(kind_); }
  std::string ReadOnlyReason() const override { return read_only_; }

  link::LinkStatus Flush() override {
    // A PS2 card is written in place, so only its pages need syncing; an unchanged PS1 card writes
    // nothing.
    if (HoldsPs2Card()) return static_cast<Ps2FilePages&>(*pages_).Sync();
    if (!ps1_->changed()) return link::LinkStatus::Ok();
    const std::vector<std::uint8_t> file = Ps1FileBytes();
    // The crash-test hook runs before the write, so a test can kill the process while the old file
    // is still whole.
    BeforeCardFileChange("image");
    if (auto written = formats::WriteFileAtomically(claim_.path(), file); !written) {
      return Fail(link::LinkError::TransferFailed, "cannot write the card file '" + claim_.path() + "': " + written.message());
    }
    // The card is marked written before the claim is renewed, so a later Flush with no new change
    // writes nothing even if renewing fails.
    ps1_->MarkWritten();
    // The atomic write put a new file at the path, while the descriptor and its lock still belong
    // to the file it replaced. Renew opens and locks the file that is there now.
    if (auto renewed = claim_.Renew(); !renewed) {
      return Fail(link::LinkError::TransferFailed, "the card file '" + claim_.path() + "' was written, but " +
                                                       renewed.message());
    }
    return link::LinkStatus::Ok();
  }

 private:
  // The whole file in its own layout: the card after the header it had, with what in the header
  // follows the card brought up to date.
  std::vector<std::uint8_t> Ps1FileBytes() const {
    const auto format = ImageFormatOf(kind_.layout);
    std::vector<std::uint8_t> file = formats::WriteCardImage(ps1_->card(), format);
    // Old header bytes are carried over only when the freshly written .gme header has the same
    // length as the one read; otherwise the new header is kept whole.
    if (kind_.layout == CardFileLayout::Ps1Gme && header_.size() == file.size() - formats::kPs1CardBytes) {
      // The user's own slot comments stay; the copies of the directory frames' bytes are renewed.
      constexpr std::size_t kDirectoryCopies = 0x12;
      constexpr std::size_t kDirectoryCopiesEnd = 0x12 + 3 + 32;
      for (std::size_t i = 0; i < header_.size(); ++i) {
        if (i < kDirectoryCopies || i >= kDirectoryCopiesEnd) file[i] = header_[i];
      }
    }
    return file;
  }

  FileClaim claim_;
  CardFileKind kind_;
  std::unique_ptr<link::PageDevice> pages_;
  std::unique_ptr<link::FrameStore> frames_;
  Ps1FileFrames* ps1_ = nullptr;  // frames_, for a PS1 card
  std::vector<std::uint8_t> header_;
  std::string read_only_;
};

struct FileStart {
  std::uint64_t size = 0;
  std::vector<std::uint8_t> head;  // kRecognitionBytes, or the whole of a shorter file
};

// The size comes from fstat, and the first min(size, kRecognitionBytes) bytes are read from offset
// 0. For example, a 131200-byte .vmp is read whole, while an 8650752-byte PS2 file has only its
// first 134976 bytes read.
CardFileResult<FileStart> ReadStart(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(CardFileError::FileIo, "cannot read the card file '" + path + "': " + std::strerror(errno));
  FileStart start;
  start.size = static_cast<std::uint64_t>(st.st_size);
  start.head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(start.size, kRecognitionBytes)));
  if (!PreadAll(fd, start.head.data(), start.head.size(), 0)) {
    return Fail(CardFileError::FileIo, "cannot read the card file '" + path + "': " + std::strerror(errno));
  }
  return start;
}

}  // namespace

CardFileResult<std::unique_ptr<link::CardFileMedium>> OpenCardFile(const std::string& path, bool for_writing) {
  auto claim = FileClaim::Take(path, for_writing);
  if (!claim) return claim.failure();
  auto start = ReadStart(claim->fd(), path);
  if (!start) return start.failure();
  auto kind = RecogniseCardFile(path, start->size, start->head);
  if (!kind) return kind.failure();
  std::vector<std::uint8_t> whole_ps1_file;
  // For a PS1 layout, head already holds the whole file, so it is moved in rather than read again;
  // a PS2 card reads its pages from the descriptor.
  if (!IsPs2Layout(kind->layout)) whole_ps1_file = std::move(start->head);
  return std::unique_ptr<link::CardFileMedium>(
      std::make_unique<OpenedCardFile>(std::move(*claim), *kind, std::move(whole_ps1_file)));
}

CardFileResult<CardFileKind> InspectCardFile(const std::string& path) {
  // This claim is shared and opened read-only, and it is let go when the function returns.
  auto claim = FileClaim::Take(path, false);
  if (!claim) return claim.failure();
  auto start = ReadStart(claim->fd(), path);
  if (!start) return start.failure();
  return RecogniseCardFile(path, start->size, start->head);
}

}  // namespace tq::cardfile
