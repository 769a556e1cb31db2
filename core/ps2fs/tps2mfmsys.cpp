#include "core/ps2fs/tps2mfmsys.h"

#include <istream>
#include <ostream>


namespace tq::ps2fs {
using namespace layout;

namespace {

// An operation that descends into a directory leaves the stack as it found it, even when it fails
// inside the directory.
class DirStackGuard {
 public:
  explicit DirStackGuard(TCardVolume& volume) : volume_(volume), depth_(volume.DirDepth()) {}
  ~DirStackGuard() { volume_.DropDirsAbove(depth_); }
  DirStackGuard(const DirStackGuard&) = delete;
  DirStackGuard& operator=(const DirStackGuard&) = delete;

 private:
  TCardVolume& volume_;
  std::size_t depth_;
};

FsStatus Stopped(const char* what) {
  return Fail(FsError::Aborted, std::string("The ") + what + " was stopped before it was complete.");
}

}  // namespace

TPS2MFMSYS::TPS2MFMSYS() = default;

TPS2MFMSYS::~TPS2MFMSYS() { Finalise(); }

FsStatus TPS2MFMSYS::Initialise(link::Transport& transport, link::Clock& clock, std::string work_folder) {
  Finalise();
  config_ = access_.Init(std::move(work_folder), transport, clock);
  initialised_ = true;
  return cache_.Open(access_.WorkFolder());
}

void TPS2MFMSYS::Finalise() {
  if (!initialised_) return;
  volume_.Unmount();
  access_.Done();
  cache_.Reset();
  cache_.Close();
  initialised_ = false;
}

FsStatus TPS2MFMSYS::RequireInitialised() const {
  if (initialised_) return {};
  return Fail(FsError::NoCard, "The card link is not set up; restart the program.");
}

bool TPS2MFMSYS::CheckCard() {
  if (!initialised_) return false;
  if (!access_.LinkReady()) {
    Fire(OnLinkSysbusy);
    return false;
  }
  return access_.OpenCard().ok();
}

FsStatus TPS2MFMSYS::ScanPS2Card() {
  if (auto ready = RequireInitialised(); !ready) return ready;
  TfileIP fileip;
  if (auto mounted = volume_.MountCard(); !mounted) {
    Fire(OnErroroninit);
    return mounted;
  }
  fileip = TfileIP{};
  Fire(OnAddMainNode, fileip);
  DirStackGuard guard(volume_);

  std::uint32_t root_total = 0;
  std::uint32_t root_seen = 0;
  bool have_total = false;
  int max = 100;
  int min = 0;
  int process = 0;
  bool isbreak = false;
  auto run = [&] {
    if (!OnCatalogbarRun) return;
    if (++process >= max) process = min;
    OnCatalogbarRun(fileip, max, min, process, isbreak);
  };

  Fire(OnCatalogbarbegin, fileip, max, min, process, isbreak);
  if (isbreak) return Stopped("scan");

  auto dot = volume_.ReadFirstEntry(fileip);
  if (!dot) return dot.failure();
  if (*dot) {
    // The root's length lives in its "."; without it nothing else of the root can be trusted.
    if (fileip.name == "." && !fileip.absent) {
      root_total = fileip.Length();
      have_total = true;
    }
    if (!fileip.absent) ++root_seen;
    Fire(OnAddrootNode, fileip);
  }

  while (have_total && root_total > root_seen) {
    auto next = volume_.ReadNextEntry(fileip);
    if (!next) return next.failure();
    if (!*next) break;
    if (!fileip.absent) ++root_seen;
    Fire(OnAddrootNode, fileip);
    run();
    if (isbreak) return Stopped("scan");
    if (!fileip.isDir || fileip.absent || fileip.IsDotEntry()) continue;

    // One level below the root: the entries of a save directory.
    const std::uint32_t child_total = fileip.Length();
    std::uint32_t child_seen = 0;
    if (auto pushed = volume_.PushDir(fileip); !pushed) return pushed;
    auto entered = volume_.EnterDir(fileip);
    if (!entered) return entered.failure();
    auto child_dot = *entered ? volume_.ReadFirstEntry(fileip) : FsResult<bool>(false);
    if (!child_dot) return child_dot.failure();
    if (*child_dot) {
      Fire(OnAddChildNode, fileip);
      if (!fileip.absent) ++child_seen;
      while (!isbreak && child_seen < child_total) {
        auto child = volume_.ReadNextEntry(fileip);
        if (!child) return child.failure();
        if (!*child) break;
        Fire(OnAddChildNode, fileip);
        run();
        if (!fileip.absent) ++child_seen;
      }
    }
    if (auto popped = volume_.PopDir(fileip); !popped) return popped;
  }
  // A stop asked for inside the last save directory still leaves the listing incomplete.
  if (isbreak) return Stopped("scan");

  process = max;
  Fire(OnCatalogbarEnd, fileip, max, min, process, isbreak);
  return {};
}

FsStatus TPS2MFMSYS::CommitChanges() {
  // Only the blocks that differ from the card, in the order that keeps every cut consistent.
  const std::vector<std::size_t> order = cache_.CommitOrder();
  if (order.empty()) {
    cache_.Reset();
    volume_.Committed();
    return {};
  }
  if (auto completed = cache_.CompletePages(); !completed) return completed;
  TfileIP fileip;
  bool isbreak = false;  // a commit always runs to the end
  min_ = 0;
  max_ = static_cast<int>(order.size()) - 1;
  process_ = 0;
  Fire(OnFilebarprocess, fileip, max_, min_, process_, isbreak);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (auto written = cache_.WriteSlot(order[i]); !written) return written;
    process_ = static_cast<int>(i);
    Fire(OnFilebarprocess, fileip, max_, min_, process_, isbreak);
  }
  cache_.Reset();
  volume_.Committed();
  return {};
}

FsStatus TPS2MFMSYS::ImportSaver(std::istream& in, TfileIP& context) {
  bool isbreak = false;
  min_ = 0;
  max_ = 100;
  process_ = 0;
  Fire(OnFilebarprocess, context, max_, min_, process_, isbreak);

  auto files = volume_.CreateDirFromStream(in, context, ClustersAfterSaverDirectory(in));
  if (!files) return files.failure();

  if (*files > 0) {
    max_ = *files;
    Fire(OnFilebarprocess, context, max_, min_, process_, isbreak);
    for (std::int32_t i = 0; i < *files && !isbreak; ++i) {
      auto created = volume_.CreateFileFromStream(in, context);
      ++process_;
      Fire(OnFilebarprocess, context, max_, min_, process_, isbreak);
      if (!created) return created;
    }
  }
  if (isbreak) return Stopped("import");
  return CommitChanges();
}

FsResult<ReplaceReport> TPS2MFMSYS::ReplaceSaver(std::istream& in, const TfileIP& old, TfileIP& context) {
  if (auto written = WriteReplacementSaver(in, old, context); !written) return written.failure();
  // The old saver is reached by nothing now; freeing its clusters completes the replace, and runs
  // even when a stop was asked for meanwhile, as a cut here would only leave them in use.
  ReplaceReport report;
  if (auto released = ReleaseReplacedSaver(old); !released) report.old_space_problem = released.message();
  return report;
}

FsStatus TPS2MFMSYS::WriteReplacementSaver(std::istream& in, const TfileIP& old, TfileIP& context) {
  bool isbreak = false;
  min_ = 0;
  max_ = 100;
  process_ = 0;
  Fire(OnFilebarprocess, context, max_, min_, process_, isbreak);

  auto files = volume_.CreateDirInPlaceOf(in, old, context);
  if (!files) return files.failure();
  if (*files > 0) {
    max_ = *files;
    Fire(OnFilebarprocess, context, max_, min_, process_, isbreak);
    for (std::int32_t i = 0; i < *files && !isbreak; ++i) {
      auto created = volume_.CreateFileFromStream(in, context);
      ++process_;
      Fire(OnFilebarprocess, context, max_, min_, process_, isbreak);
      if (!created) return created;
    }
  }
  // A stop before the switch leaves the old saver untouched: nothing has reached the card yet.
  if (isbreak) return Stopped("replace");
  return CommitChanges();
}

FsStatus TPS2MFMSYS::ReleaseReplacedSaver(const TfileIP& old) {
  if (auto released = ReleaseUnreachableDirectory(volume_, old.firstCluster); !released) return released;
  if (auto written = volume_.WriteFatBack(); !written) return written;
  return CommitChanges();
}

FsResult<bool> TPS2MFMSYS::WriteSaverEntry(std::ostream& stream, TfileIP& entry) {
  // Deleted entries and subdirectories have nothing a save file could hold.
  if (!entry.IsLiveFile() && !(entry.isDir && entry.IsDotEntry())) return false;
  int max = 100;
  int min = 0;
  int process = 0;
  bool isbreak = false;  // a single entry always completes
  Fire(OnFilebarprocess, entry, max, min, process, isbreak);
  auto written = volume_.WriteEntryToStream(stream, entry, [&] {
    Fire(OnFilebarprocess, entry, max, min, process, isbreak);
    if (++process >= 100) process = 0;
  });
  if (!written) return written.failure();
  return true;
}

FsStatus TPS2MFMSYS::ExportSaver(std::ostream& stream, const TfileIP& record) {
  if (!record.IsSaverDirectory() || record.absent) {
    return Fail(FsError::WrongEntry, "\"" + record.name + "\" is not a saver directory.");
  }
  left_out_.clear();
  TfileIP entry = record;
  bool isbreak = false;
  max_ = 40;
  min_ = 0;
  process_ = 0;
  Fire(OnFilebarprocess, entry, max_, min_, process_, isbreak);

  const auto header = BuildEntryHeader(entry);
  stream.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  const std::uint32_t total = entry.Length();

  DirStackGuard guard(volume_);
  if (auto pushed = volume_.PushDir(entry); !pushed) return pushed;
  auto entered = volume_.EnterDir(entry);
  if (!entered) return entered.failure();
  if (!*entered) return Fail(FsError::Corrupt, "The saver \"" + record.name + "\" names no directory cluster.");
  std::uint32_t seen = 0;
  std::uint32_t written_entries = 0;
  auto dot = volume_.ReadFirstEntry(entry);
  if (!dot) return dot.failure();
  if (!*dot) return Fail(FsError::Corrupt, "The directory of the saver \"" + record.name + "\" cannot be read.");
  auto write = [&]() -> FsStatus {
    if (entry.IsSaverDirectory() && !entry.absent) left_out_.push_back(entry.name);
    auto written = WriteSaverEntry(stream, entry);
    if (!written) return written.failure();
    if (*written) ++written_entries;
    return {};
  };
  if (auto written = write(); !written) return written;
  if (!entry.absent) ++seen;
  while (!isbreak && seen < total) {
    auto next = volume_.ReadNextEntry(entry);
    if (!next) return next.failure();
    if (!*next) break;
    if (!entry.absent) ++seen;
    if (auto written = write(); !written) return written;
    Fire(OnFilebarprocess, entry, max_, min_, process_, isbreak);
    if (++process_ > max_) process_ = 0;
  }
  if (auto popped = volume_.PopDir(entry); !popped) return popped;
  process_ = max_;
  Fire(OnFilebarprocess, entry, max_, min_, process_, isbreak);
  if (isbreak) return Stopped("backup");

  // The directory's length on the card counts deleted slots and subdirectories too; a reader takes
  // the header's length as the number of entries that follow, so it must say what was written.
  std::array<std::uint8_t, 4> length{};
  StoreLe32(length.data(), written_entries);
  stream.seekp(static_cast<std::streamoff>(kLengthOffset));
  stream.write(reinterpret_cast<const char*>(length.data()), static_cast<std::streamsize>(length.size()));
  stream.seekp(0, std::ios::end);
  if (!stream) return Fail(FsError::FileIo, "The save file of \"" + record.name + "\" could not be written.");
  return {};
}

FsStatus TPS2MFMSYS::DeleteSaver(const TfileIP& record) {
  if (!record.IsSaverDirectory() || record.absent) {
    return Fail(FsError::WrongEntry, "\"" + record.name + "\" is not a saver directory.");
  }
  TfileIP entry = record;
  bool isbreak = false;
  max_ = 40;
  min_ = 0;
  process_ = 0;

  DirStackGuard guard(volume_);
  if (auto pushed = volume_.PushDir(entry); !pushed) return pushed;
  auto entered = volume_.EnterDir(entry);
  if (!entered) return entered.failure();
  if (!*entered) return Fail(FsError::Corrupt, "The saver \"" + record.name + "\" names no directory cluster.");
  auto dot = volume_.ReadFirstEntry(entry);
  if (!dot) return dot.failure();
  if (*dot) {
    if (auto removed = RemoveDirectoryEntries(entry, isbreak); !removed) return removed;
  }
  if (auto popped = volume_.PopDir(entry); !popped) return popped;
  process_ = max_;
  Fire(OnFilebarprocess, entry, max_, min_, process_, isbreak);
  if (isbreak) return Stopped("delete");

  // The directory's first cluster holds "." and ".." and goes with the directory's own entry.
  TFatTable& fat = volume_.Fat();
  if (entry.firstCluster >= fat.ClusterLimit()) {
    return Fail(FsError::Corrupt, "The saver \"" + record.name + "\" names a directory cluster outside the card.");
  }
  fat.Set(entry.firstCluster, fat.Get(entry.firstCluster) & ~kInUseBit);
  if (auto removed = volume_.RemoveEntry(entry); !removed) return removed;
  if (auto written = volume_.WriteFatBack(); !written) return written;
  auto count = volume_.CountEntriesFrom(entry.dotCluster);
  if (!count) return count.failure();
  if (auto stored = volume_.StoreLength(entry.dotCluster, 0, *count); !stored) return stored;
  return CommitChanges();
}

FsStatus TPS2MFMSYS::RemoveDirectoryEntries(TfileIP& entry, bool& isbreak) {
  auto remove = [&]() -> FsStatus {
    // "." and ".." stay; a deleted entry after a file goes through again, which may release its
    // cluster once both of the cluster's slots are dead.
    if (!entry.isDir) return volume_.RemoveEntry(entry);
    // A subdirectory goes whole: left in place, its clusters and its files' would be lost for good.
    if (entry.IsSaverDirectory() && !entry.absent) return RemoveSubdirectory(entry, isbreak);
    return {};
  };
  if (auto removed = remove(); !removed) return removed;
  while (!isbreak) {
    auto next = volume_.ReadNextEntry(entry);
    if (!next) return next.failure();
    if (!*next) break;
    if (auto removed = remove(); !removed) return removed;
    Fire(OnFilebarprocess, entry, max_, min_, process_, isbreak);
    if (++process_ > max_) process_ = 0;
  }
  return {};
}

FsStatus TPS2MFMSYS::RemoveSubdirectory(const TfileIP& subdirectory, bool& isbreak) {
  TfileIP entry = subdirectory;
  // The stack's depth limit also ends a directory that contains itself.
  if (auto pushed = volume_.PushDir(entry); !pushed) return pushed;
  auto entered = volume_.EnterDir(entry);
  if (!entered) return entered.failure();
  if (*entered) {
    auto first = volume_.ReadFirstEntry(entry);
    if (!first) return first.failure();
    if (*first) {
      if (auto removed = RemoveDirectoryEntries(entry, isbreak); !removed) return removed;
    }
  }
  if (auto popped = volume_.PopDir(entry); !popped) return popped;
  if (isbreak) return {};
  // Its clusters other than the first were unlinked as their entries died; the first holds "." and
  // ".." and goes with the subdirectory's own entry.
  if (subdirectory.firstCluster != kNoCluster) {
    if (auto in_card = volume_.Fat().FreeChain(subdirectory.firstCluster); !in_card) return in_card;
  }
  return volume_.RemoveEntry(subdirectory);
}

FsStatus TPS2MFMSYS::ExportEntry(std::ostream& entry_file, const TfileIP& record) {
  if (record.isDir || record.IsDotEntry()) {
    return Fail(FsError::WrongEntry, "\"" + record.name + "\" is a directory, not a file to copy.");
  }
  return volume_.ExportFile(entry_file, record);
}

}  // namespace tq::ps2fs
