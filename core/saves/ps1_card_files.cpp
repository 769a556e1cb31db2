/*
 * Links the PS1 card operations to PC files. Each export opens a PcOutputFile first, lets the card
 * write into its stream, and commits the file only when the card succeeded. Each import checks the
 * file's size, reads only the bytes it needs, and hands them to the card. File problems come back
 * as FileOpenFailed or FileWriteFailed with the path in the message, and a stop during an export
 * is reworded to name the file that was not written. The Mem and Pss wrappers pick the image kind
 * and the progress for the generic copies.
 */
#include "core/saves/ps1_card_files.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/formats/pc_file.h"
#include "core/formats/pc_output_file.h"
#include "core/ps1/ps1_saver_file.h"

namespace tq::saves {
namespace {

using ps1::CardServiceError;
using ps1::CardServiceResult;
using ps1::CardServiceStatus;

// The error_code overloads report filesystem problems through `error` instead of throwing; a
// missing path and a folder both fail here.
CardServiceResult<std::uint64_t> FileSize(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return Fail(CardServiceError::FileOpenFailed, "\"" + path + "\" does not exist or is not a file.");
  }
  const auto size = std::filesystem::file_size(path, error);
  if (error) return Fail(CardServiceError::FileOpenFailed, "Cannot read \"" + path + "\": " + error.message() + ".");
  return static_cast<std::uint64_t>(size);
}

// The file's first `count` bytes, or all it holds when that is fewer.
CardServiceResult<std::vector<std::uint8_t>> ReadHead(const std::string& path, std::uint64_t count) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(CardServiceError::FileOpenFailed, "Cannot open \"" + path + "\".");
  // The buffer is sized for `count`, then shrunk to what gcount says was read, so a short file
  // yields fewer bytes, not zero padding.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Opens the file before the card is read, so a folder that cannot take it fails at once rather than
// after a long transfer; the temporary file goes when the export fails.
template <class Export>
CardServiceStatus ExportToFile(const std::string& path, const char* stopped, Export&& export_to) {
  formats::PcOutputFile out;
  if (auto opened = out.Open(path); !opened) return Fail(CardServiceError::FileOpenFailed, opened.message());
  if (auto exported = export_to(out.stream()); !exported) {
    // Only a stop is reworded with the path; any other card failure is returned as it came.
    if (exported.code() == CardServiceError::Cancelled) {
      return Fail(CardServiceError::Cancelled, std::string(stopped) + "; \"" + path + "\" was not written.");
    }
    return exported;
  }
  if (auto committed = out.Commit(); !committed) return Fail(CardServiceError::FileWriteFailed, committed.message());
  return {};
}

}  // namespace

CardServiceStatus ImportPs1SaverFromFile(ps1::TPs1Card& card, const std::string& path) {
  auto size = FileSize(path);
  if (!size) return size.failure();
  // Bytes past the last whole block are not part of the save; a file too short for one block is
  // refused by the card from what it holds.
  const int blocks = ps1::BlocksInSaverFile(*size);
  // With at least one block, `used` is the header frame plus whole blocks, so trailing bytes are
  // dropped. With zero blocks the whole short file is passed on for the card to refuse.
  const std::uint64_t used =
      blocks == 0 ? *size : ps1::kSaverFileFrameBytes + static_cast<std::uint64_t>(blocks) * ps1::kBlockBytes;
  // The limit is tested before reading, so an oversized file is never loaded.
  if (used > formats::kLargestSaveFile) {
    return Fail(CardServiceError::NotEnoughSpace, "\"" + path + "\" holds " + std::to_string(*size) +
                                                      " bytes, far more than a PS1 card. The card was not changed.");
  }
  auto bytes = ReadHead(path, used);
  if (!bytes) return bytes.failure();
  return card.ImportPS1Saver(*bytes, path);
}

CardServiceStatus ExportPs1SaverToFile(ps1::TPs1Card& card, const std::string& path, int slot) {
  return ExportToFile(path, "The backup was stopped", [&](std::ostream& out) { return card.ExportPS1Saver(out, slot); });
}

CardServiceStatus CopyCardToImageFile(link::TCardAccess& access, const std::string& path, ps1::Ps1ImageKind kind,
                                      Progress* progress) {
  return ExportToFile(path, "Card reading stopped",
                      [&](std::ostream& out) { return ps1::WriteCardImage(access, out, kind, progress); });
}

CardServiceStatus CopyImageFileToCard(link::TCardAccess& access, const std::string& path, ps1::Ps1ImageKind kind,
                                      Progress* progress) {
  auto size = FileSize(path);
  if (!size) return size.failure();
  // A file of the wrong size is judged from its length and first bytes alone.
  const std::uint64_t needed = ps1::ImageBytes(kind);
  // A wrong-sized file has only up to kMemSignature.size() bytes read, for CheckImageFile. A
  // right-sized one is read whole.
  auto bytes = ReadHead(path, *size == needed ? needed : ps1::kMemSignature.size());
  if (!bytes) return bytes.failure();
  if (*size != needed) return ps1::CheckImageFile(*size, *bytes, kind, path);
  // A file of the right size can still read short; this stops it before any frame is written.
  if (bytes->size() != needed) {
    return Fail(CardServiceError::FileOpenFailed, "Cannot read all of \"" + path + "\". The card was not changed.");
  }
  return ps1::WriteImageToCard(access, *bytes, kind, path, progress);
}

CardServiceStatus SavePssImage(ps1::TPs1Card& card, const std::string& path) {
  return ExportToFile(path, "Card reading stopped", [&](std::ostream& out) { return card.PS1CardToFile(out); });
}

CardServiceStatus LoadPssImage(ps1::TPs1Card& card, const std::string& path) {
  auto size = FileSize(path);
  if (!size) return size.failure();
  const std::uint64_t needed = ps1::ImageBytes(ps1::Ps1ImageKind::Pss);
  // min keeps a longer file from being read past one image. A wrong-sized file still has up to a
  // full image read before CheckImageFile.
  auto bytes = ReadHead(path, std::min(*size, needed));
  if (!bytes) return bytes.failure();
  if (*size != needed) return ps1::CheckImageFile(*size, *bytes, ps1::Ps1ImageKind::Pss, path);
  return card.FileToPS1Card(*bytes, path);
}

CardServiceStatus SaveMemImage(link::TCardAccess& access, const std::string& path, Progress& progress) {
  return CopyCardToImageFile(access, path, ps1::Ps1ImageKind::Mem, &progress);
}

CardServiceStatus LoadMemImage(link::TCardAccess& access, const std::string& path, Progress& progress) {
  return CopyImageFileToCard(access, path, ps1::Ps1ImageKind::Mem, &progress);
}

// `{}` is a null Progress pointer, so the copy runs without a gauge.
CardServiceStatus SaveMemImage(link::TCardAccess& access, const std::string& path) {
  return CopyCardToImageFile(access, path, ps1::Ps1ImageKind::Mem, {});
}

CardServiceStatus LoadMemImage(link::TCardAccess& access, const std::string& path) {
  return CopyImageFileToCard(access, path, ps1::Ps1ImageKind::Mem, {});
}

}  // namespace tq::saves
