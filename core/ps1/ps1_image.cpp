/*
 * Moves whole-card images between the card and a stream or byte buffer, in two layouts: ".pss",
 * the 1024 frames as they are, and ".mem", the same frames behind a fixed header. Reading gathers
 * every frame into memory before the stream sees a byte, so a failed or stopped read writes
 * nothing. Writing checks the image's signature and exact size first, then writes frames 0 to 1023
 * in order. Both count one progress step per frame.
 */
#include "core/ps1/ps1_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/common/progress.h"
#include "core/ps1/ps1_frames.h"

namespace tq::ps1 {

// The other fields are fixed values. When a .mem file is read back, only its signature is checked.
MemImageHeader MakeMemImageHeader() {
  MemImageHeader header{};
  header.signature = kMemSignature;
  header.word_04 = 1;
  header.word_08 = 1;
  header.word_0c = 1;
  header.word_10 = 0x0200;
  return header;
}

// The offset of the first card byte in an image of this kind.
int ImageHeaderBytes(Ps1ImageKind kind) { return kind == Ps1ImageKind::Mem ? kMemHeaderBytes : 0; }

std::uint64_t ImageBytes(Ps1ImageKind kind) { return kind == Ps1ImageKind::Mem ? kMemImageBytes : kPssImageBytes; }

CardServiceResult<std::vector<std::uint8_t>> ReadWholeCard(link::TCardAccess& access, Progress* progress) {
  std::vector<std::uint8_t> card;
  card.reserve(kPssImageBytes);
  ProgressSteps steps(progress);
  steps.Begin(kFramesPerCard);
  link::PageRecord buffer{};
  for (int frame = 0; frame < kFramesPerCard; ++frame) {
    if (auto read = ReadFrame(access, frame, buffer); !read) return read.failure();
    card.insert(card.end(), buffer.begin(), buffer.begin() + kFrameBytes);
    steps.Advance();
    // A stop request seen after the last frame is ignored, so a read that finished is returned
    // rather than cancelled.
    if (steps.Stopped() && frame + 1 < kFramesPerCard) {
      return Fail(CardServiceError::Cancelled, "Card reading stopped.");
    }
  }
  return card;
}

CardServiceStatus WriteWholeCard(link::TCardAccess& access, Bytes card, Progress* progress) {
  if (card.size() != kPssImageBytes) {
    return Fail(CardServiceError::FileTooShort, "A whole PS1 card holds 131072 bytes, not " +
                                                    std::to_string(card.size()) + ". The card was not changed.");
  }
  ProgressSteps steps(progress);
  steps.Begin(kFramesPerCard);
  link::PageRecord buffer{};
  for (int frame = 0; frame < kFramesPerCard; ++frame) {
    // Frame n starts at byte n × 128, so frame 2 starts at byte 256.
    std::copy_n(card.begin() + static_cast<std::ptrdiff_t>(frame) * kFrameBytes, kFrameBytes, buffer.begin());
    if (auto written = WriteFrame(access, frame, buffer); !written) return written;
    steps.Advance();
    // Stopping here leaves the frames written so far on the card, which the message says.
    if (steps.Stopped() && frame + 1 < kFramesPerCard) {
      return Fail(CardServiceError::Cancelled, "Card writing stopped after " + std::to_string(frame + 1) +
                                                   " of 1024 frames; the card holds a partly written image.");
    }
  }
  return {};
}

CardServiceStatus WriteBytes(std::ostream& out, Bytes bytes) {
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream's state after the write tells whether it succeeded, for example when the disk is
  // full.
  if (!out) {
    return Fail(CardServiceError::FileWriteFailed,
                "The file could not be written; check the free space and the folder's permissions.");
  }
  return {};
}

CardServiceStatus WriteCardImage(link::TCardAccess& access, std::ostream& out, Ps1ImageKind kind,
                                 Progress* progress) {
  auto card = ReadWholeCard(access, progress);
  if (!card) return card.failure();
  if (kind == Ps1ImageKind::Mem) {
    const MemImageHeader header = MakeMemImageHeader();
    // The struct's bytes are written as they lie in memory, so its layout is the file's layout.
    if (auto ok = WriteBytes(out, Bytes(reinterpret_cast<const std::uint8_t*>(&header), sizeof header)); !ok) {
      return ok;
    }
  }
  return WriteBytes(out, *card);
}

CardServiceStatus CheckImageFile(std::uint64_t file_size, Bytes head, Ps1ImageKind kind, const std::string& source) {
  const std::uint64_t needed = ImageBytes(kind);
  // The signature is compared only when head holds enough bytes. Shorter data fall through to the
  // size check, which refuses them.
  if (kind == Ps1ImageKind::Mem && head.size() >= kMemSignature.size() &&
      !std::equal(kMemSignature.begin(), kMemSignature.end(), head.begin())) {
    return Fail(CardServiceError::NotAnImage, "\"" + source + "\" is not a .mem card image: it does not start "
                                                              "with \"VgsM\". The card was not changed.");
  }
  if (file_size < needed) {
    return Fail(CardServiceError::FileTooShort, "\"" + source + "\" holds " + std::to_string(file_size) +
                                                    " bytes; a whole card image needs " + std::to_string(needed) +
                                                    ". The card was not changed.");
  }
  // A larger file is refused too, since only the exact size is accepted. A .pss file of 131073
  // bytes is turned away.
  if (file_size > needed) {
    return Fail(CardServiceError::NotAnImage, "\"" + source + "\" holds " + std::to_string(file_size) +
                                                  " bytes; a whole card image of this kind is exactly " +
                                                  std::to_string(needed) +
                                                  ", so it is another kind of file. The card was not changed.");
  }
  return {};
}

CardServiceStatus WriteImageToCard(link::TCardAccess& access, Bytes image, Ps1ImageKind kind,
                                   const std::string& source, Progress* progress) {
  if (auto ok = CheckImageFile(image.size(), image, kind, source); !ok) return ok;
  // For .mem the header is skipped. WriteWholeCard checks again that what is left holds exactly
  // 131072 bytes.
  return WriteWholeCard(access, image.subspan(static_cast<std::size_t>(ImageHeaderBytes(kind))), progress);
}

}  // namespace tq::ps1
