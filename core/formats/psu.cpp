#include "core/formats/psu.h"

#include <algorithm>

#include "core/formats/byte_io.h"

namespace tq::formats::psu {
namespace {

constexpr std::size_t kLengthOffset = 0x04;
constexpr std::size_t kCreatedOffset = 0x08;
constexpr std::size_t kModifiedOffset = 0x18;
constexpr std::size_t kNameOffset = 0x40;
constexpr std::size_t kNameBytes = 32;

struct Entry {
  std::uint16_t mode = 0;
  std::uint32_t length = 0;
  TimeOfDay created{};
  TimeOfDay modified{};
  std::string name;
};

Entry Decode(Bytes bytes) {
  Entry entry;
  entry.mode = LoadLe16(bytes.data());
  entry.length = LoadLe32(bytes.data() + kLengthOffset);
  std::copy_n(bytes.begin() + kCreatedOffset, 8, entry.created.begin());
  std::copy_n(bytes.begin() + kModifiedOffset, 8, entry.modified.begin());
  entry.name = FieldText(bytes.subspan(kNameOffset, kEntryBytes - kNameOffset));
  return entry;
}

bool IsDirectory(std::uint16_t mode) { return (mode & (kModeExists | kModeDirectory | kModeFile)) == (kModeExists | kModeDirectory); }
bool IsFile(std::uint16_t mode) { return (mode & (kModeExists | kModeDirectory | kModeFile)) == (kModeExists | kModeFile); }

void EncodeInto(ByteWriter& out, std::uint16_t mode, std::uint32_t length, const TimeOfDay& created,
            const TimeOfDay& modified, const std::string& name) {
  const std::size_t start = out.size();
  out.U16(mode);
  out.U16(0);
  out.U32(length);
  out.Append(created);
  out.Zeros(8);
  out.Append(modified);
  out.PadTo(start + kNameOffset);
  out.Field(name, kNameBytes);
  out.PadTo(start + kEntryBytes);
}

}  // namespace

std::vector<std::uint8_t> EncodeEntry(std::uint16_t mode, std::uint32_t length, const TimeOfDay& created,
                                      const TimeOfDay& modified, const std::string& name) {
  ByteWriter out;
  EncodeInto(out, mode, length, created, modified, name);
  return out.Take();
}

bool Recognise(Bytes content) {
  if (content.size() < 3 * kEntryBytes) return false;
  const Entry dot = Decode(content.subspan(kEntryBytes, kEntryBytes));
  const Entry dotdot = Decode(content.subspan(2 * kEntryBytes, kEntryBytes));
  return IsDirectory(LoadLe16(content.data())) && dot.name == "." && dotdot.name == "..";
}

FormatResult<Ps2Save> Read(Bytes content) {
  ByteReader reader(content, ".psu");
  auto head = reader.Take(kEntryBytes, "the save directory's entry");
  if (!head) return head.failure();
  const Entry directory = Decode(*head);
  if (!IsDirectory(directory.mode)) return reader.Corrupt("its first entry is not a directory.");
  if (!IsUsableSaveName(directory.name)) {
    return reader.Corrupt("its save name \"" + ShownName(directory.name) + "\" is no name a card can hold.");
  }
  if (directory.length < 2) {
    return reader.Corrupt("the directory announces " + std::to_string(directory.length) +
                          " entries, fewer than its \".\" and \"..\".");
  }
  // Each file takes at least its 512-byte entry, so the length bounds what can be announced.
  const std::uint32_t files = directory.length - 2;
  if (files > content.size() / kEntryBytes) {
    return reader.Corrupt("the directory announces " + std::to_string(files) + " files, more than its " +
                          std::to_string(content.size()) + " bytes can hold.");
  }
  auto dots = reader.Take(2 * kEntryBytes, "the \".\" and \"..\" entries");
  if (!dots) return dots.failure();

  Ps2Save save;
  save.name = directory.name;
  save.mode = directory.mode;
  save.created = directory.created;
  save.modified = directory.modified;
  for (std::uint32_t i = 0; i < files; ++i) {
    auto bytes = reader.Take(kEntryBytes, "the entry of file " + std::to_string(i + 1));
    if (!bytes) return bytes.failure();
    const Entry entry = Decode(*bytes);
    if (!IsFile(entry.mode) || entry.name == "." || entry.name == "..") {
      return reader.Corrupt("entry " + std::to_string(i + 4) + " (\"" + ShownName(entry.name) +
                            "\") is not a file; a save holds files only.");
    }
    if (!IsUsableSaveName(entry.name)) {
      return reader.Corrupt("file " + std::to_string(i + 1) + " has the unusable name \"" + ShownName(entry.name) + "\".");
    }
    auto data = reader.Take(entry.length, "the data of \"" + entry.name + "\"");
    if (!data) return data.failure();
    const std::size_t padding = (kClusterBytes - entry.length % kClusterBytes) % kClusterBytes;
    // The last file's padding may be missing in files cut by other tools; nothing is lost with it.
    if (auto skipped = reader.Skip(std::min(padding, reader.remaining()), "padding"); !skipped) return skipped.failure();
    save.files.push_back(Ps2File{entry.name, entry.mode, entry.created, entry.modified,
                                 std::vector<std::uint8_t>(data->begin(), data->end())});
  }
  if (auto checked = CheckPs2Save(save, ".psu"); !checked) return checked.failure();
  return save;
}

std::vector<std::uint8_t> Write(const Ps2Save& save) {
  ByteWriter out;
  EncodeInto(out, save.mode, static_cast<std::uint32_t>(save.files.size() + 2), save.created, save.modified, save.name);
  EncodeInto(out, kDefaultDirectoryMode, 0, save.created, save.modified, ".");
  EncodeInto(out, kDefaultDirectoryMode, 0, save.created, save.modified, "..");
  for (const Ps2File& file : save.files) {
    EncodeInto(out, file.mode, static_cast<std::uint32_t>(file.data.size()), file.created, file.modified, file.name);
    out.Append(file.data);
    out.Zeros((kClusterBytes - file.data.size() % kClusterBytes) % kClusterBytes);
  }
  return out.Take();
}

}  // namespace tq::formats::psu
