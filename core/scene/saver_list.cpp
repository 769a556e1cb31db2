#include "core/scene/saver_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/formats/pc_output_file.h"
#include "core/ps1/ps1_frames.h"

namespace tq::scene {
namespace {

// A PC copy of a card file starts with the file's 512-byte directory entry.
constexpr std::size_t kCopyHeaderBytes = 512;
constexpr std::size_t kFieldBytes = 64;
// icon.sys fields, as offsets in the copy.
constexpr std::size_t kIconSysTitleBreakOffset = kCopyHeaderBytes + 0x06;
constexpr std::size_t kIconSysTitleOffset = kCopyHeaderBytes + 0xC0;
constexpr std::size_t kIconSysIconNameOffset = kCopyHeaderBytes + 0x104;
// A PS1 save's header frame starts with "SC" and holds the title at byte 4; the icon copies put 512
// bytes before it.
constexpr std::size_t kPs1MagicOffset = kCopyHeaderBytes;
constexpr std::size_t kPs1TitleOffset = kCopyHeaderBytes + 4;
// What the saver list reads of a PS1 icon copy: the header frame and the icon frames.
constexpr std::size_t kPs1CopyReadBytes = 2048;
constexpr int kPs1IconFrames = 16;
constexpr std::uint32_t kDirectoryEntryBytes = 512;
constexpr const char* kIconSysName = "ICON.SYS";
constexpr const char* kBuiltinIconName = "_SCE8";

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The field at `offset`, cut short where the data ends; empty when the data ends before it.
Bytes FieldAt(Bytes data, std::size_t offset) {
  if (offset >= data.size()) return {};
  return data.subspan(offset, std::min(kFieldBytes, data.size() - offset));
}

// Passes everything written to another stream buffer and keeps the first `limit` bytes.
class HeadKeepingBuffer : public std::streambuf {
 public:
  HeadKeepingBuffer(std::streambuf& target, std::size_t limit) : target_(target), limit_(limit) {}
  const std::vector<std::uint8_t>& head() const { return head_; }
  std::uint64_t written() const { return written_; }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(count), limit_ - head_.size());
    head_.insert(head_.end(), bytes, bytes + kept);
    const std::streamsize passed = target_.sputn(bytes, count);
    written_ += static_cast<std::uint64_t>(passed);
    return passed;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  std::streambuf& target_;
  std::size_t limit_;
  std::vector<std::uint8_t> head_;
  std::uint64_t written_ = 0;
};

// At most `limit` bytes of a file; nothing when it cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadHead(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  std::vector<std::uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A copy left by an earlier rebuild must never stand in for a copy that could not be made now.
void RemoveStale(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::string TmpFolder(const SaverListContext& context) { return context.work_folder + "tmp/"; }

std::string CopyPath(const SaverListContext& context, const char* mark, std::int32_t number) {
  return TmpFolder(context) + mark + std::to_string(number) + "._";
}

// Copies a card file to a PC file; false when it could not be made.
bool CopyCardFile(const SaverListContext& context, const ps2fs::TfileIP& record, const std::string& path) {
  RemoveStale(path);
  formats::PcOutputFile out;
  if (!out.Open(path)) return false;
  if (!context.component.ExportEntry(out.stream(), record)) return false;
  return out.Commit().ok() && std::filesystem::exists(path);
}

// Copies a card file's entry header and no more of its data than the first `data_bytes`, in whole
// clusters: the list reads only the head of a PS1 save kept on a PS2 card, which may be megabytes
// long and would otherwise cross the link whole for a title and an icon. False when it could not be
// made.
bool CopyCardFileHead(const SaverListContext& context, const ps2fs::TfileIP& record, std::size_t data_bytes,
                      const std::string& path) {
  RemoveStale(path);
  if (!record.IsLiveFile()) return false;
  formats::PcOutputFile out;
  if (!out.Open(path)) return false;
  const auto header = ps2fs::BuildEntryHeader(record);
  out.stream().write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  const std::size_t wanted = std::min<std::size_t>(record.Length(), data_bytes);
  const std::size_t clusters = (wanted + ps2fs::layout::kClusterBytes - 1) / ps2fs::layout::kClusterBytes;
  ps2fs::ClusterBuffer data{};
  std::uint32_t current = record.firstCluster;
  for (std::size_t i = 0; i < clusters; ++i) {
    auto stepped = context.component.Volume().NextDataCluster(current, data);
    if (!stepped || !*stepped) return false;
    out.stream().write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  return out.Commit().ok();
}

// A save directory without icon.sys is taken for a PS1 save, but a PS2 save that lost its icon.sys
// is one too, and a card's slot may hold anything: data that is no header frame has no title.
std::string Ps1CopyTitle(const std::string& path) {
  auto head = ReadHead(path, kPs1CopyReadBytes);
  if (!head || head->size() < kPs1MagicOffset + 2) return {};
  if ((*head)[kPs1MagicOffset] != 'S' || (*head)[kPs1MagicOffset + 1] != 'C') return {};
  return FieldTextToZero(FieldAt(*head, kPs1TitleOffset));
}

class GaugeSteps {
 public:
  GaugeSteps(const SaverListContext& context, int min, int max) : context_(context), min_(min), max_(max) {
    Show();
  }
  void Advance() {
    ++position_;
    Show();
  }

 private:
  void Show() {
    if (context_.progress) context_.progress->Report(position_ - min_, max_ - min_);
  }
  const SaverListContext& context_;
  int min_;
  int max_;
  int position_ = 0;
};

// The walk over the catalog of a PS2 card: one saver per directory of the card's root.
class Ps2ListBuilder {
 public:
  Ps2ListBuilder(const SaverListContext& context, std::span<const CatalogNode> catalog)
      : context_(context), catalog_(catalog) {}

  SaverList Build() {
    std::error_code ignored;
    std::filesystem::create_directories(TmpFolder(context_), ignored);
    GaugeSteps gauge(context_, 0, static_cast<int>(catalog_.size()));
    for (std::size_t i = 0; i < catalog_.size(); ++i) {
      Visit(i);
      gauge.Advance();
    }
    CloseDirectory();
    list_.Count = static_cast<std::int32_t>(list_.entries.size());
    for (const auto& entry : list_.entries) list_.TotalSize += entry.Size;
    return std::move(list_);
  }

 private:
  void Visit(std::size_t i) {
    const CatalogNode& node = catalog_[i];
    if (node.inRoot) {
      // Every root entry ends the saver before it; only a directory starts a new one. A file beside
      // the savers belongs to none of them.
      CloseDirectory();
      if (node.fileip.isDir) OpenDirectory(i);
      return;
    }
    // A subdirectory inside a saver is part of that saver, not a saver of its own.
    if (!open_ || node.fileip.isDir) return;
    running_size_ += node.fileip.Length();
    last_file_ = i;
    if (!has_icon_sys_ && Upper(node.fileip.name) == kIconSysName) {
      has_icon_sys_ = true;
      AddIconSysEntry(i);
    }
  }

  void OpenDirectory(std::size_t i) {
    open_ = true;
    dir_index_ = i;
    running_size_ = catalog_[i].fileip.Length();
    has_icon_sys_ = false;
    last_file_.reset();
    entry_.reset();
  }

  void CloseDirectory() {
    if (!open_) return;
    // A directory of files without icon.sys is a PS1 save kept on the PS2 card.
    if (!has_icon_sys_ && last_file_) AddPs1FormEntry();
    if (entry_) list_.entries[*entry_].Size = running_size_ + kDirectoryEntryBytes;
    open_ = false;
  }

  SaverEntry& NewEntry() {
    entry_ = list_.entries.size();
    list_.entries.emplace_back();
    SaverEntry& entry = list_.entries.back();
    entry.DirIndex = static_cast<std::int32_t>(dir_index_);
    return entry;
  }

  // Neither a title nor an icon is wanted: the list holds the savers by name and size alone.
  bool ReadsNothing() const { return !context_.read_titles && !context_.copy_icon_models; }

  void AddPs1FormEntry() {
    const auto number = static_cast<std::int32_t>(list_.entries.size());
    const std::string path = CopyPath(context_, "~lics", number);
    SaverEntry& entry = NewEntry();
    if (ReadsNothing()) return;
    if (CopyCardFileHead(context_, catalog_[*last_file_].fileip, kPs1CopyReadBytes - kCopyHeaderBytes, path)) {
      entry.IconFile = path;
      entry.Title = Ps1CopyTitle(path);
    }
  }

  void AddIconSysEntry(std::size_t icon_sys_index) {
    if (ReadsNothing()) {
      NewEntry();
      return;
    }
    const auto number = static_cast<std::int32_t>(list_.entries.size());
    const auto fields = ReadIconSys(context_, catalog_, icon_sys_index, kListIcon);
    SaverEntry& entry = NewEntry();
    if (fields) {
      entry.Title = fields->title;
      entry.TitleBreak = fields->title_break;
    }
    const std::string icon_name = fields ? Upper(fields->icon_name) : std::string();
    if (icon_name.empty() || !context_.copy_icon_models) return;
    for (std::size_t j = dir_index_ + 1; j < catalog_.size() && !catalog_[j].inRoot; ++j) {
      const auto& file = catalog_[j].fileip;
      if (file.isDir || Upper(file.name) != icon_name) continue;
      const std::string path = CopyPath(context_, "~lico", number);
      if (CopyCardFile(context_, file, path)) entry.IconFile = path;
      return;
    }
    // An icon the save does not hold: the console's settings save names a built-in icon this way;
    // any other name leaves the save without an icon, never with another save's.
    if (icon_name == kBuiltinIconName) entry.IconFile = context_.work_folder + kBuiltinIconName;
  }

  const SaverListContext& context_;
  std::span<const CatalogNode> catalog_;
  SaverList list_;
  bool open_ = false;
  std::size_t dir_index_ = 0;
  std::uint32_t running_size_ = 0;
  bool has_icon_sys_ = false;
  std::optional<std::size_t> last_file_;
  std::optional<std::size_t> entry_;  // the open directory's entry, once it has one
};

// Writes the PS1 icon copy of the save whose first block is `slot`: 512 zero bytes, then the 16
// frames that begin its data block. False (and no file) when a frame cannot be read or the file
// cannot be written.
bool WritePs1IconCopy(const SaverListContext& context, int slot, const std::string& path) {
  RemoveStale(path);
  formats::PcOutputFile out;
  if (!out.Open(path)) return false;
  const std::vector<char> header(kCopyHeaderBytes, 0);
  out.stream().write(header.data(), static_cast<std::streamsize>(header.size()));
  link::PageRecord frame{};
  for (int i = 0; i < kPs1IconFrames; ++i) {
    if (!ps1::ReadFrame(context.component.CardAccess(), ps1::FirstDataFrameOf(slot) + i, frame)) return false;
    out.stream().write(reinterpret_cast<const char*>(frame.data()), ps1::kFrameBytes);
  }
  return out.Commit().ok();
}

}  // namespace

const SaverEntry* SaverList::Entry(std::int32_t number) const {
  if (number < 1 || number > Count || static_cast<std::size_t>(number) > entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(number - 1)];
}

PageButtons PageButtonsFor(const SaverList& list) {
  if (list.Count < kSaverListPageSize) return {};
  PageButtons buttons{true, true};
  if (list.PageStart < 1) buttons.prev = false;
  if (list.Count - kSaverListPageSize <= list.PageStart) buttons.next = false;
  return buttons;
}

std::string FieldTextSkippingZeros(Bytes field) {
  std::string text;
  for (std::uint8_t byte : field) {
    if (byte != 0) text.push_back(static_cast<char>(byte));
  }
  return text;
}

std::string FieldTextToZero(Bytes field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

IconSysFields ReadIconSysCopy(Bytes copy, int icon_kind) {
  IconSysFields fields;
  fields.title = FieldTextToZero(FieldAt(copy, kIconSysTitleOffset));
  // The break is a byte offset into the title; one at or past the title's end leaves one line.
  if (copy.size() >= kIconSysTitleBreakOffset + 2) {
    const std::size_t at = LoadLe16(copy.data() + kIconSysTitleBreakOffset);
    if (at < fields.title.size()) fields.title_break = at;
  }
  if (icon_kind >= 1 && icon_kind <= 3) {
    const std::size_t offset = kIconSysIconNameOffset + static_cast<std::size_t>(icon_kind - 1) * kFieldBytes;
    fields.icon_name = FieldTextSkippingZeros(FieldAt(copy, offset));
  }
  return fields;
}

std::optional<IconSysFields> ReadIconSys(const SaverListContext& context, std::span<const CatalogNode> catalog,
                                         std::size_t catalog_index, int icon_kind) {
  if (catalog_index >= catalog.size()) return std::nullopt;
  // The copy is a scratch file, overwritten for each save and read at once: its head is kept as it
  // is written instead of read back, and it is written over in place and cut to its new length
  // (a file truncated to nothing and written again is flushed to the disk when it is closed). A
  // copy that cannot be written still fails.
  const std::string path = TmpFolder(context) + "~temp.i";
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!file.is_open()) file.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!file.is_open()) return std::nullopt;
  // The fields end at the copy's byte 964; nothing after them is read.
  HeadKeepingBuffer teed(*file.rdbuf(), kIconSysIconNameOffset + 3 * kFieldBytes);
  std::ostream out(&teed);
  if (!context.component.ExportEntry(out, catalog[catalog_index].fileip)) return std::nullopt;
  file.close();
  if (!out || !file) return std::nullopt;
  std::error_code error;
  if (std::filesystem::file_size(path, error) != teed.written() && !error) {
    std::filesystem::resize_file(path, teed.written(), error);
  }
  if (error) return std::nullopt;
  const std::vector<std::uint8_t>& head = teed.head();
  return ReadIconSysCopy(head, icon_kind);
}

SaverList BuildPs2SaverList(const SaverListContext& context, std::span<const CatalogNode> catalog) {
  return Ps2ListBuilder(context, catalog).Build();
}

SaverList BuildPs1SaverList(const SaverListContext& context, const PS1SaverIndex& index) {
  SaverList list;
  std::error_code ignored;
  std::filesystem::create_directories(TmpFolder(context), ignored);
  const int savers = std::min<int>(index.Count, PS1SaverIndex::kMaxSavers);
  GaugeSteps gauge(context, 0, savers < 2 ? 1 : savers - 1);
  for (int i = 0; i < savers; ++i) {
    const int slot = index.Slots[static_cast<std::size_t>(i)];
    SaverEntry entry;
    entry.DirIndex = i;
    const std::string path = CopyPath(context, "~lics", i);
    const bool wanted = context.read_titles || context.copy_icon_models;
    if (wanted && ps1::IsValidSlot(slot) && WritePs1IconCopy(context, slot, path)) {
      entry.IconFile = path;
      entry.Title = Ps1CopyTitle(path);
    }
    if (ps1::IsValidSlot(slot)) entry.Size = context.ps1_card.slot(slot).Size;
    list.entries.push_back(std::move(entry));
    gauge.Advance();
  }
  list.Count = static_cast<std::int32_t>(list.entries.size());
  for (const auto& entry : list.entries) list.TotalSize += entry.Size;
  return list;
}

}  // namespace tq::scene
