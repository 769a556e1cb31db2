/*
 * Builds card image files for the virtual adapter: an all-FFh flash image of a given page count or
 * a formatted PS1 card, each passed to WriteFileAtomically, which writes a ".part" file and
 * renames it over the target. The page-count helpers return 0 for unsupported sizes.
 */
#include "vadapter/card_images.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tq::vadapter {
namespace {

constexpr std::size_t kFrameBytes = 128;
constexpr std::size_t kCheckByte = 127;

// Byte 127 becomes the XOR of bytes 0–126, so all 128 bytes of a sealed frame XOR to 0; call it
// after the frame's last change.
void SealFrame(std::uint8_t* frame) {
  std::uint8_t check = 0;
  for (std::size_t i = 0; i < kCheckByte; ++i) check ^= frame[i];
  frame[kCheckByte] = check;
}

}  // namespace

Status<ImageError> WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = path + ".part";
  {
    // The inner scope closes the stream before the rename; a failed write or flush removes the
    // part file and leaves `path` as it was.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return Fail(ImageError::IoFailed, "cannot write '" + path + "'");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return Fail(ImageError::IoFailed, "cannot write '" + path + "'");
  }
  return {};
}

Status<ImageError> CreateErasedImage(const std::string& path, int pages) {
  return WriteFileAtomically(path, std::vector<std::uint8_t>(static_cast<std::size_t>(pages) * FlashImage::kRecordBytes, 0xFF));
}

std::vector<std::uint8_t> FormattedPs1Card() {
  // 1024 frames of 128 bytes; frames 1–15 form the directory and 16–35 the broken-frame list.
  std::vector<std::uint8_t> card(131072, 0x00);
  auto frame = [&](int n) { return card.data() + static_cast<std::size_t>(n) * kFrameBytes; };

  frame(0)[0] = 'M';
  frame(0)[1] = 'C';
  SealFrame(frame(0));
  for (int slot = 1; slot <= 15; ++slot) {
    std::uint8_t* f = frame(slot);
    f[0] = 0xA0;         // free
    f[8] = f[9] = 0xFF;  // no next block
    SealFrame(f);
  }
  for (int entry = 16; entry <= 35; ++entry) {
    std::uint8_t* f = frame(entry);
    f[0] = f[1] = f[2] = f[3] = 0xFF;  // no broken frame listed
    f[8] = f[9] = 0xFF;
    SealFrame(f);
  }
  std::copy_n(frame(0), kFrameBytes, frame(63));  // the write-test frame repeats the header
  return card;
}

Status<ImageError> CreateFormattedPs1Image(const std::string& path) {
  return WriteFileAtomically(path, FormattedPs1Card());
}

// 2048 pages per megabyte, e.g. 16 gives 32768.
int SmartMediaPagesFor(int megabytes) {
  switch (megabytes) {
    case 4: case 8: case 16: case 32: case 64: return megabytes * 2048;
    default: return 0;
  }
}

int Ps2CardPagesFor(int megabytes) {
  return megabytes == 8 || megabytes == 16 ? megabytes * 2048 : 0;
}

}  // namespace tq::vadapter
