/*
 * Reads a save's icon copy from disk and hands it to the reader that fits its kind. The kind is
 * chosen from the file name only. ReadWholeFile caps the size and reads the whole file in one go.
 * Explain rewords a reader's failure so it names the file. LoadIconModel clears the slot whenever
 * any step fails.
 */
#include "core/scene/icon_loader.h"

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/scene/icon_builtin.h"
#include "core/scene/icon_model.h"
#include "core/scene/icon_ps1.h"

namespace tq::scene {
namespace {

constexpr const char* kPs1CopyMark = "~lics";

Failure<IconError> CannotOpen(const std::filesystem::path& file, const std::string& why) {
  return Fail(IconError::CannotOpen, "The icon file \"" + file.string() + "\" could not be read (" +
                                         why + "); the save's icon is not shown.");
}

Result<std::vector<std::uint8_t>, IconError> ReadWholeFile(const std::filesystem::path& file) {
  std::error_code error;
  // The size is taken before anything is allocated, so a huge file is refused without reading it
  // into memory.
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return CannotOpen(file, error.message());
  if (size > kMaxIconFileBytes) {
    return Fail(
        IconError::TooLarge,
        "The icon file \"" + file.string() + "\" is " + std::to_string(size) +
            " bytes long, larger than any memory card; it is not an icon and is not shown.");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return CannotOpen(file, "it cannot be opened");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read, such as from a file that shrank after file_size, is reported instead of passing
  // on a buffer with zero bytes at its end.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    return CannotOpen(file, "it changed or could not be read to its end");
  }
  return bytes;
}

// Puts the file's name in front of a reader's finding and says what it means for the user.
IconStatus Explain(IconStatus status, const std::filesystem::path& file) {
  // A success is passed on unchanged. Only failures get the file name and the advice added.
  if (status) return status;
  return Fail(status.code(),
              "The icon file \"" + file.string() + "\" is damaged: " + status.message() +
                  ". The save's icon is not shown; its other files are not affected.");
}

IconStatus LoadModel(const std::filesystem::path& icon_file, IconSlot& slot,
                     IconPosition position) {
  auto bytes = ReadWholeFile(icon_file);
  if (!bytes) return Status<IconError>(bytes.failure());
  if (bytes->size() < kIconCopyHeaderBytes) {
    return Explain(
        Fail(IconError::TooShort,
             "it is " + std::to_string(bytes->size()) +
                 " bytes long, shorter than the 512-byte entry header of a card file copy"),
        icon_file);
  }
  // Only PS2 model copies drop the 512-byte entry header. A PS1 copy goes to its reader whole.
  const Bytes card_file = Bytes(*bytes).subspan(kIconCopyHeaderBytes);
  return Explain(ReadIconModel(card_file, slot, position), icon_file);
}

IconStatus LoadPs1(const std::filesystem::path& icon_file, IconSlot& slot, IconPosition position) {
  auto bytes = ReadWholeFile(icon_file);
  if (!bytes) return Status<IconError>(bytes.failure());
  return Explain(ReadPs1Icon(*bytes, slot, position), icon_file);
}

IconStatus LoadBuiltin(IconSlot& slot, IconPosition position,
                       const std::filesystem::path& work_folder) {
  // The save's own icon file is not read for this kind. The picture always comes from the working
  // folder.
  const std::filesystem::path picture_file = work_folder / kBuiltinPicturePath;
  auto bytes = ReadWholeFile(picture_file);
  if (!bytes) {
    // The read failure's code is kept, but its message is replaced by one that points to the
    // working folder.
    return Fail(bytes.code(), "The built-in icon picture \"" + picture_file.string() +
                                  "\" could not be read; the working folder's \"bin\" folder is "
                                  "incomplete. Restart the program to write it again.");
  }
  return Explain(ReadBuiltinIcon(*bytes, slot, position), picture_file);
}

}  // namespace

IconKind IconKindOfPath(const std::filesystem::path& icon_file) {
  const std::string name = icon_file.filename().string();
  // "~lics" is tested first, so a name that contains both marks counts as a PS1 icon. A name with
  // neither counts as a PS2 model.
  if (name.find(kPs1CopyMark) != std::string::npos) return IconKind::Ps1Icon;
  if (name.find(kBuiltinIconName) != std::string::npos) return IconKind::Builtin;
  return IconKind::Ps2Model;
}

IconStatus LoadIconModel(const std::filesystem::path& icon_file, IconSlot& slot,
                         IconPosition position, const std::filesystem::path& work_folder) {
  IconStatus status;
  switch (IconKindOfPath(icon_file)) {
    case IconKind::Ps1Icon:
      status = LoadPs1(icon_file, slot, position);
      break;
    case IconKind::Builtin:
      status = LoadBuiltin(slot, position, work_folder);
      break;
    case IconKind::Ps2Model:
      status = LoadModel(icon_file, slot, position);
      break;
  }
  // Whatever went wrong, the slot must not keep showing the save loaded there before.
  if (!status) ClearIconSlot(slot);
  return status;
}

}  // namespace tq::scene
