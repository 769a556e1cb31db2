#include "core/ps1/ps1_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ps1/pc_files.h"
#include "core/common/progress_report.h"
#include "core/ps1/ps1_frames.h"

namespace tq::ps1 {

MemImageHeader MakeMemImageHeader() {
  MemImageHeader header{};
  header.signature = kMemSignature;
  header.word_04 = 1;
  header.word_08 = 1;
  header.word_0c = 1;
  header.word_10 = 0x0200;
  return header;
}

int ImageHeaderBytes(Ps1ImageKind kind) { return kind == Ps1ImageKind::Mem ? kMemHeaderBytes : 0; }

std::uint64_t ImageBytes(Ps1ImageKind kind) { return kind == Ps1ImageKind::Mem ? kMemImageBytes : kPssImageBytes; }

CardServiceResult<std::vector<std::uint8_t>> ReadWholeCard(link::TCardAccess& access, const TprocessBarEvent& progress) {
  std::vector<std::uint8_t> card;
  card.reserve(kPssImageBytes);
  ProgressReport report(progress);
  report.Begin(kFramesPerCard);
  link::PageRecord buffer{};
  for (int frame = 0; frame < kFramesPerCard; ++frame) {
    if (auto read = ReadFrame(access, frame, buffer); !read) return read.failure();
    card.insert(card.end(), buffer.begin(), buffer.begin() + kFrameBytes);
    report.Advance();
    if (report.cancelled() && frame + 1 < kFramesPerCard) {
      return Fail(CardServiceError::Cancelled, "Card reading stopped.");
    }
  }
  return card;
}

CardServiceStatus WriteWholeCard(link::TCardAccess& access, Bytes card, const TprocessBarEvent& progress) {
  if (card.size() != kPssImageBytes) {
    return Fail(CardServiceError::FileTooShort, "A whole PS1 card holds 131072 bytes, not " +
                                                    std::to_string(card.size()) + ". The card was not changed.");
  }
  ProgressReport report(progress);
  report.Begin(kFramesPerCard);
  link::PageRecord buffer{};
  for (int frame = 0; frame < kFramesPerCard; ++frame) {
    std::copy_n(card.begin() + static_cast<std::ptrdiff_t>(frame) * kFrameBytes, kFrameBytes, buffer.begin());
    if (auto written = WriteFrame(access, frame, buffer); !written) return written;
    report.Advance();
    if (report.cancelled() && frame + 1 < kFramesPerCard) {
      return Fail(CardServiceError::Cancelled, "Card writing stopped after " + std::to_string(frame + 1) +
                                                   " of 1024 frames; the card holds a partly written image.");
    }
  }
  return {};
}

CardServiceStatus CopyCardToImage(link::TCardAccess& access, const std::string& path, Ps1ImageKind kind,
                                  const TprocessBarEvent& progress) {
  auto file = TAtomicFileWriter::Create(path);
  if (!file) return file.failure();
  if (kind == Ps1ImageKind::Mem) {
    const MemImageHeader header = MakeMemImageHeader();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&header);
    if (auto ok = file->Append(Bytes(bytes, sizeof header)); !ok) return ok;
  }
  auto card = ReadWholeCard(access, progress);
  if (!card) {
    if (card.code() == CardServiceError::Cancelled) {
      return Fail(CardServiceError::Cancelled, "Card reading stopped; \"" + path + "\" was not written.");
    }
    return card.failure();
  }
  if (auto ok = file->Append(*card); !ok) return ok;
  return file->Commit();
}

CardServiceStatus CopyImageToCard(link::TCardAccess& access, const std::string& path, Ps1ImageKind kind,
                                  const TprocessBarEvent& progress) {
  auto size = PcFileSize(path);
  if (!size) return size.failure();
  const std::uint64_t needed = ImageBytes(kind);
  const int header_bytes = ImageHeaderBytes(kind);

  if (kind == Ps1ImageKind::Mem && *size >= kMemSignature.size()) {
    auto head = ReadPcFile(path, kMemSignature.size());
    if (!head) return head.failure();
    if (!std::equal(kMemSignature.begin(), kMemSignature.end(), head->begin())) {
      return Fail(CardServiceError::NotAnImage, "\"" + path + "\" is not a .mem card image: it does not start "
                                                              "with \"VgsM\". The card was not changed.");
    }
  }
  if (*size < needed) {
    return Fail(CardServiceError::FileTooShort, "\"" + path + "\" holds " + std::to_string(*size) +
                                                    " bytes; a whole card image needs " + std::to_string(needed) +
                                                    ". The card was not changed.");
  }
  // A whole-card image has one size; a longer file is some other kind (a DexDrive image with its
  // header, a PS2 card image) whose frames would land shifted on the card.
  if (*size > needed) {
    return Fail(CardServiceError::NotAnImage, "\"" + path + "\" holds " + std::to_string(*size) +
                                                  " bytes; a whole card image of this kind is exactly " +
                                                  std::to_string(needed) +
                                                  ", so it is another kind of file. The card was not changed.");
  }
  auto image = ReadPcFile(path, needed);
  if (!image) return image.failure();

  return WriteWholeCard(access, Bytes(*image).subspan(static_cast<std::size_t>(header_bytes)), progress);
}

CardServiceStatus SaveMemImage(link::TCardAccess& access, const std::string& path, Progress& progress) {
  return CopyCardToImage(access, path, Ps1ImageKind::Mem, ProgressEvent(progress));
}

CardServiceStatus LoadMemImage(link::TCardAccess& access, const std::string& path, Progress& progress) {
  return CopyImageToCard(access, path, Ps1ImageKind::Mem, ProgressEvent(progress));
}

CardServiceStatus SaveMemImage(link::TCardAccess& access, const std::string& path) {
  return CopyCardToImage(access, path, Ps1ImageKind::Mem, {});
}

CardServiceStatus LoadMemImage(link::TCardAccess& access, const std::string& path) {
  return CopyImageToCard(access, path, Ps1ImageKind::Mem, {});
}

}  // namespace tq::ps1
