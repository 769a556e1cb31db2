#include "core/ps1/ps1_saver_file.h"

#include <algorithm>
#include <cstring>

#include "core/ps1/pc_files.h"
#include "core/ps1/ps1_directory.h"

namespace tq::ps1 {

bool IsPs1SaverFrame(const Ps1Frame& frame) { return frame[0] == kStateFirstBlock && frame[1] == 0; }

CardServiceResult<Ps1SaverFileInfo> ReadPs1SaverFile(const std::string& path) {
  auto size = PcFileSize(path);
  if (!size) return size.failure();
  if (*size < static_cast<std::uint64_t>(kSaverFileFrameBytes)) {
    return Fail(CardServiceError::NotPs1SaveFile, "\"" + path + "\" holds " + std::to_string(*size) +
                                                      " bytes, too few for a PS1 save file.");
  }
  auto head = ReadPcFile(path, kSaverFileFrameBytes);
  if (!head) return head.failure();

  Ps1SaverFileInfo info;
  info.FileSize = *size;
  std::copy(head->begin(), head->end(), info.DirFrame.begin());
  if (!IsPs1SaverFrame(info.DirFrame)) {
    return Fail(CardServiceError::NotPs1SaveFile,
                "\"" + path + "\" does not start with the directory frame of a PS1 save.");
  }
  Ps1DirectoryFrame dir;
  std::memcpy(&dir, info.DirFrame.data(), sizeof dir);
  info.Name = FieldText(dir.name);
  info.Size = dir.size;
  info.Blocks = BlocksInSaverFile(*size);
  if (info.Blocks == 0) {
    return Fail(CardServiceError::FileTooShort, "\"" + path + "\" holds " + std::to_string(*size) +
                                                    " bytes, less than the directory frame and one block (" +
                                                    std::to_string(kSaverFileMinBytes) + " bytes).");
  }
  return info;
}

}  // namespace tq::ps1
