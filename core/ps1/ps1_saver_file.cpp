#include "core/ps1/ps1_saver_file.h"

#include <algorithm>
#include <cstring>

#include "core/common/shown_name.h"
#include "core/ps1/ps1_directory.h"

namespace tq::ps1 {

bool IsPs1SaverFrame(const Ps1Frame& frame) { return frame[0] == kStateFirstBlock && frame[1] == 0; }

namespace {

// The card's directory frame names a save; a name a console never writes ("", ".", "..", one
// with '/', '\' or control characters) only comes from a damaged or forged file, and becomes a
// path where a front end offers it as a file name.
CardServiceStatus CheckSaveName(const std::string& path, const std::string& name) {
  const bool unusable = name.empty() || name == "." || name == ".." ||
                        std::any_of(name.begin(), name.end(), [](char c) {
                          const auto byte = static_cast<unsigned char>(c);
                          return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\';
                        });
  if (!unusable) return {};
  return Fail(CardServiceError::NotPs1SaveFile,
              "\"" + path + "\" names its save \"" + ShownName(name) +
                  "\", which is no save name: it is empty, \".\" or \"..\", or holds '/', '\\' or control "
                  "characters. The file is damaged.");
}


// What a ".ps1" file of `file_size` bytes starting with `head` holds; `path` names it in messages.
CardServiceResult<Ps1SaverFileInfo> InfoOf(std::uint64_t file_size, Bytes head, const std::string& path) {
  if (file_size < static_cast<std::uint64_t>(kSaverFileFrameBytes)) {
    return Fail(CardServiceError::NotPs1SaveFile, "\"" + path + "\" holds " + std::to_string(file_size) +
                                                      " bytes, too few for a PS1 save file.");
  }

  Ps1SaverFileInfo info;
  info.FileSize = file_size;
  std::copy(head.begin(), head.end(), info.DirFrame.begin());
  if (!IsPs1SaverFrame(info.DirFrame)) {
    return Fail(CardServiceError::NotPs1SaveFile,
                "\"" + path + "\" does not start with the directory frame of a PS1 save.");
  }
  Ps1DirectoryFrame dir;
  std::memcpy(&dir, info.DirFrame.data(), sizeof dir);
  info.Name = FieldText(dir.name);
  info.Size = dir.size;
  if (auto named = CheckSaveName(path, info.Name); !named) return named.failure();
  info.Blocks = BlocksInSaverFile(file_size);
  if (info.Blocks == 0) {
    return Fail(CardServiceError::FileTooShort, "\"" + path + "\" holds " + std::to_string(file_size) +
                                                    " bytes, less than the directory frame and one block (" +
                                                    std::to_string(kSaverFileMinBytes) + " bytes).");
  }
  // A save of size 0 would be put on the card but could never be backed up again.
  if (info.Size == 0) {
    return Fail(CardServiceError::EmptySave,
                "\"" + path + "\" holds a save whose directory frame gives it a size of 0 bytes; the file is damaged.");
  }
  return info;
}

}  // namespace

CardServiceResult<Ps1SaverFileInfo> ReadPs1SaverBytes(Bytes file, const std::string& source) {
  return InfoOf(file.size(), file.first(std::min<std::size_t>(file.size(), kSaverFileFrameBytes)), source);
}

}  // namespace tq::ps1
