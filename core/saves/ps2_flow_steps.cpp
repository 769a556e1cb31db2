#include "core/saves/ps2_flow_steps.h"

#include "core/formats/pc_file.h"
#include "core/saves/outcome_of_error.h"
#include "core/saves/ps2_card_files.h"
#include "core/ps2fs/replace_in_place.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tq::saves {
namespace {

constexpr std::streamoff kSaveFileNameOffset = 64;
constexpr std::size_t kSaveFileNameMaxBytes = 255;
constexpr std::int64_t kDotClusterBytes = 1024;

void RemoveFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The copy a replaced saver or file is kept in until its successor is on the card.
std::string AsideCopyPath(SaverSession& session) { return session.WorkFolder() + "tmp/~psdold._"; }

// A name that is safe as a PC file name: card names may hold any byte.
std::string PcSafeName(const std::string& name) {
  std::string safe;
  for (unsigned char c : name) {
    safe.push_back(std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_');
  }
  if (safe.empty() || safe == "." || safe == "..") safe = "saver";
  return safe;
}

// When the old saver could not be put back, its copy must outlive the scratch folder, which is
// emptied at every start and exit: it moves to the dialogs' folder under a name no file has.
std::string KeepAsideCopy(SaverSession& session, const std::string& aside, const std::string& name,
                          const char* extension) {
  std::error_code error;
  const std::string target = KeptCopyPath(session, name, extension);
  std::filesystem::rename(aside, target, error);
  if (error) {
    error.clear();
    std::filesystem::copy_file(aside, target, error);
    if (error) return aside;
  }
  return target;
}

// The scan between taking the old copy off the card and writing the new one: a stop request must not
// cut it short, or the old copy could not be put back. The request still stops the import after it.
bool RescanRunningToEnd(SaverSession& session) {
  const Progress::RunToEnd hold(session.dialogs().progress());
  return session.RescanCard();
}

SaverWriteResult Written() { return SaverWriteResult{SaverWriteOutcome::Written, {}, false}; }

SaverWriteResult Failed(std::string problem) {
  return SaverWriteResult{SaverWriteOutcome::Failed, std::move(problem), false};
}

SaverWriteResult Stopped(std::string problem) {
  return SaverWriteResult{SaverWriteOutcome::Stopped, std::move(problem), false};
}

// A replace stopped by the user: no failure when the old saver is still there as it was.
SaverWriteResult StoppedIfOldKept(SaverWriteResult failed) {
  if (failed.outcome == SaverWriteOutcome::Failed && !failed.old_saver_lost) failed.outcome = SaverWriteOutcome::Stopped;
  return failed;
}

SaverWriteResult Lost(SaverSession& session, const std::string& aside, const std::string& name, const char* extension,
                      const std::string& problem) {
  const std::string kept = KeepAsideCopy(session, aside, name, extension);
  return SaverWriteResult{SaverWriteOutcome::Failed,
                          problem + " \"" + name + "\" could not be put back on the card; its copy is kept in " +
                              kept + ".",
                          true};
}

// What a replace that wrote the new entry in the old one's place says about the old space.
SaverWriteResult WrittenInPlace(const ps2fs::ReplaceReport& report) {
  SaverWriteResult result = Written();
  if (!report.old_space_problem.empty()) {
    result.problem = "The old copy's space could not be freed (" + report.old_space_problem +
                     "); it stays in use until the card is checked with repair.";
  }
  return result;
}

// After a replace that failed: whether the card still lists the old entry where it was, the new
// one in its place, or (the card unreadable) neither can be told.
enum class SlotHolds { Old, New, Unknown };
SlotHolds AfterFailedReplace(SaverSession& session, const ps2fs::TfileIP& old_record, bool saver) {
  if (!session.RescanCard()) return SlotHolds::Unknown;
  for (const CatalogNode& node : session.catalog().CatalogList()) {
    const ps2fs::TfileIP& entry = node.fileip;
    if (entry.absent || entry.entryCluster != old_record.entryCluster || entry.entryOffset != old_record.entryOffset ||
        entry.name != old_record.name || (saver && !node.inRoot)) {
      continue;
    }
    return entry.firstCluster == old_record.firstCluster ? SlotHolds::Old : SlotHolds::New;
  }
  return SlotHolds::Unknown;
}

SaverWriteResult FailedReplace(SaverSession& session, const ps2fs::TfileIP& old_record, bool saver,
                               const std::string& problem) {
  const std::string what = saver ? "saver" : "file";
  switch (AfterFailedReplace(session, old_record, saver)) {
    case SlotHolds::Old:
      return Failed(problem + " The " + what + " \"" + old_record.name + "\" was left as it was.");
    case SlotHolds::New:
      // The write was cut off after the new entry took the old one's place: that part is on the card.
      return Written();
    case SlotHolds::Unknown:
      break;
  }
  return Failed(problem + " The card now holds the " + what + " \"" + old_record.name +
                "\" either as it was or as the new copy; check it once the card answers again.");
}

// A replace with room for both at once: the new saver is written beside the old one and takes its
// slot in one block rewrite, so no cut and no stop leaves the card without one of them, and no
// copy of the old saver is needed. Nothing when the card turned out too full for both after all
// (the card is then unchanged).
std::optional<SaverWriteResult> ReplaceSaverWhole(SaverSession& session, const PsuSource& psu,
                                                  const ps2fs::TfileIP& old_record, const SaverWriteTexts& texts) {
  auto& dialogs = session.dialogs();
  const auto save_file = psu.Open();
  if (!save_file) return Failed(psu.CannotReadMessage());
  // The captions keep their order: the old saver gives way to the new one.
  if (texts.deleting != nullptr) dialogs.ShowProgress(texts.deleting);
  if (texts.creating != nullptr) dialogs.ShowProgress(texts.creating);
  ps2fs::TfileIP context = ps2fs::TfileIP::Root();
  auto replaced = session.component().ReplaceSaver(*save_file, old_record, context);
  if (replaced) return WrittenInPlace(*replaced);
  if (replaced.code() == ps2fs::FsError::CardFull) {
    session.RescanCard();
    return std::nullopt;
  }
  SaverWriteResult failed = FailedReplace(session, old_record, true, "The saver could not be created: " + replaced.message());
  return IsStop(replaced.failure()) ? StoppedIfOldKept(std::move(failed)) : failed;
}

}  // namespace

std::string KeptCopyPath(SaverSession& session, const std::string& name, const char* extension) {
  std::error_code error;
  std::filesystem::create_directories(session.DialogFolder(), error);
  const std::string stem = session.DialogFolder() + "/" + PcSafeName(name);
  std::string target = stem + extension;
  for (int n = 1; std::filesystem::exists(target, error); ++n) {
    target = stem + "(" + std::to_string(n) + ")" + extension;
  }
  return target;
}

std::optional<ChosenEntry> ChooseListEntry(SaverSession& session) {
  const auto& list = session.saverList();
  if (list.ChosenIndex < 0 || list.ChosenIndex >= list.Count) return std::nullopt;
  const scene::SaverEntry* entry = list.Entry(list.ChosenIndex + 1);
  if (entry == nullptr) return std::nullopt;
  const auto& catalog = session.catalog().CatalogList();
  ChosenEntry chosen;
  if (entry->DirIndex >= 0 && static_cast<std::size_t>(entry->DirIndex) < catalog.size()) {
    chosen.node = &catalog[static_cast<std::size_t>(entry->DirIndex)];
  }
  session.SetChosenKey(chosen.node != nullptr ? chosen.node->NodeKey : 0);
  return chosen;
}

std::optional<ps2fs::TfileIP> ChosenSaverDirectory(SaverSession& session) {
  if (!ChooseListEntry(session)) return std::nullopt;
  const CatalogNode* node = session.ChosenKey() != 0 ? session.catalog().FindByKey(session.ChosenKey()) : nullptr;
  if (node == nullptr || !node->fileip.IsSaverDirectory()) {
    session.dialogs().Inform(text::kNoSaverSelected);
    return std::nullopt;
  }
  return node->fileip;
}

std::optional<std::string> ReadSaveFileName(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  in.seekg(kSaveFileNameOffset);
  std::string name(kSaveFileNameMaxBytes, '\0');
  if (in.good()) in.read(name.data(), static_cast<std::streamsize>(name.size()));
  name.resize(in.good() || in.eof() ? static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)) : 0);
  const auto end = name.find('\0');
  if (end != std::string::npos) name.resize(end);
  return name;
}

std::optional<std::int64_t> PcFileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(size);
}

std::int64_t SaverUsedBytes(const CatalogModel& catalog, const CatalogNode& directory) {
  const auto& nodes = catalog.CatalogList();
  std::int64_t used = kDotClusterBytes;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (&nodes[i] != &directory) continue;
    for (std::size_t j = i + 1; j < nodes.size() && !nodes[j].inRoot; ++j) {
      if (!nodes[j].fileip.isDir) used += nodes[j].fileip.Length();
    }
    break;
  }
  return used;
}

bool FitsOnCard(std::int64_t file_size, std::int64_t capacity, std::int64_t used) {
  return file_size < capacity - used;
}

std::string FullPath(const std::string& path) {
  std::error_code error;
  const auto full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

SaverWriteResult WriteSaverInPlace(SaverSession& session, const std::string& path, const CatalogNode* old,
                                   const SaverWriteTexts& texts) {
  // Refused as a file too large or no file at all was refused when it was read whole.
  const auto file = formats::ReadFileHead(path, 0);
  if (!file) return Failed("The save file " + path + " cannot be read.");
  return WriteSaverInPlace(session, PsuSource::OfFile(path, file->size), old, texts);
}

SaverWriteResult WriteSaverInPlace(SaverSession& session, const PsuSource& psu, const CatalogNode* old,
                                   const SaverWriteTexts& texts) {
  auto& component = session.component();
  auto& dialogs = session.dialogs();
  const auto size = static_cast<std::int64_t>(psu.size());
  const std::int64_t old_space = old != nullptr ? SaverUsedBytes(session.catalog(), *old) : 0;
  if (!FitsOnCard(size, session.CardCapacityBytes(), session.catalog().CardUsedBytes() - old_space)) {
    return SaverWriteResult{SaverWriteOutcome::NoRoom, text::kNotEnoughSpace, false};
  }

  // The catalog's nodes do not survive a rescan: keep what is needed of the old saver.
  const bool replacing = old != nullptr;
  const ps2fs::TfileIP old_record = replacing ? old->fileip : ps2fs::TfileIP{};
  if (replacing && FitsOnCard(size, session.CardCapacityBytes(), session.catalog().CardUsedBytes())) {
    if (auto replaced = ReplaceSaverWhole(session, psu, old_record, texts)) return *replaced;
  }
  // Opened before the old saver makes room: a file that cannot be read changes nothing.
  const auto save_file = psu.Open();
  if (!save_file) return Failed(psu.CannotReadMessage());
  const std::string aside = AsideCopyPath(session);
  if (replacing) {
    if (texts.deleting != nullptr) dialogs.ShowProgress(texts.deleting);
    RemoveFile(aside);
    if (auto copied = ExportSaverToFile(component, aside, old_record); !copied) {
      return Failed("The saver \"" + old_record.name + "\" could not be copied aside, so it was left as it was: " +
                    copied.message());
    }
    if (auto deleted = component.DeleteSaver(old_record); !deleted) {
      RemoveFile(aside);
      session.RescanCard();
      return Failed("The saver \"" + old_record.name + "\" could not be deleted: " + deleted.message());
    }
    if (!RescanRunningToEnd(session)) {
      return Lost(session, aside, old_record.name, text::kPs2SaverExtension, "The card could not be read again.");
    }
  }

  if (texts.creating != nullptr) dialogs.ShowProgress(texts.creating);
  ps2fs::TfileIP root = ps2fs::TfileIP::Root();
  auto imported = component.ImportSaver(*save_file, root);
  if (imported) {
    if (replacing) RemoveFile(aside);
    return Written();
  }
  const std::string problem = "The saver could not be created: " + imported.message();
  // From here the old saver goes back, even when the user asked to stop (a stopped import is one way
  // to get here): a stop must never cost a save.
  const Progress::RunToEnd put_back_whole(session.dialogs().progress());
  // The failed import may have left changes in memory and in the block cache; only a new scan
  // makes sure the next commit does not write them.
  if (!session.RescanCard()) {
    return replacing ? Lost(session, aside, old_record.name, text::kPs2SaverExtension, problem) : Failed(problem);
  }
  const bool stopped = IsStop(imported.failure());
  if (!replacing) return stopped ? Stopped("The saver was not created: " + imported.message()) : Failed(problem);

  root = ps2fs::TfileIP::Root();
  auto restored = ImportSaverFromFile(component, aside, root);
  if (!restored) {
    session.RescanCard();
    return Lost(session, aside, old_record.name, text::kPs2SaverExtension, problem);
  }
  RemoveFile(aside);
  session.RescanCard();
  const std::string put_back = " The saver \"" + old_record.name + "\" was put back as it was.";
  return stopped ? Stopped("The saver was not replaced: " + imported.message() + put_back) : Failed(problem + put_back);
}

SaverWriteResult WriteEntryInPlace(SaverSession& session, const std::string& path, const CatalogNode* old,
                                   const ps2fs::TfileIP& context) {
  auto& component = session.component();
  auto& volume = component.Volume();
  const auto size = PcFileSize(path);
  if (!size) return Failed("The file " + path + " cannot be read.");
  const std::int64_t old_space = old != nullptr ? old->fileip.Length() : 0;
  if (!FitsOnCard(*size, session.CardCapacityBytes(), session.catalog().CardUsedBytes() - old_space)) {
    return SaverWriteResult{SaverWriteOutcome::NoRoom, text::kNotEnoughSpace, false};
  }

  const bool replacing = old != nullptr;
  const ps2fs::TfileIP old_record = replacing ? old->fileip : ps2fs::TfileIP{};
  if (replacing && FitsOnCard(*size, session.CardCapacityBytes(), session.catalog().CardUsedBytes())) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return Failed("The file " + path + " cannot be read.");
    ps2fs::TfileIP target = context;
    auto replaced = ps2fs::ReplaceFile(volume, in, old_record, target);
    if (replaced) return WrittenInPlace(*replaced);
    if (replaced.code() != ps2fs::FsError::CardFull) {
      return FailedReplace(session, old_record, false, "The file could not be created: " + replaced.message());
    }
    session.RescanCard();
  }
  const std::string aside = AsideCopyPath(session);
  if (replacing) {
    RemoveFile(aside);
    if (auto copied = ExportEntryToFile(component, aside, old_record); !copied || !std::filesystem::exists(aside)) {
      return Failed("The file \"" + old_record.name + "\" could not be copied aside, so it was left as it was.");
    }
    if (auto deleted = volume.DeleteEntry(old_record); !deleted) {
      RemoveFile(aside);
      session.RescanCard();
      return Failed("The file \"" + old_record.name + "\" could not be deleted: " + deleted.message());
    }
    if (!RescanRunningToEnd(session)) {
      return Lost(session, aside, old_record.name, "", "The card could not be read again.");
    }
  }

  ps2fs::TfileIP target = context;
  auto imported = ImportEntryFromFile(volume, path, target);
  if (imported) {
    if (replacing) RemoveFile(aside);
    return Written();
  }
  const std::string problem = "The file could not be created: " + imported.message();
  const Progress::RunToEnd put_back_whole(session.dialogs().progress());
  if (!session.RescanCard()) {
    return replacing ? Lost(session, aside, old_record.name, "", problem) : Failed(problem);
  }
  if (!replacing) return Failed(problem);

  target = context;
  auto restored = ImportEntryFromFile(volume, aside, target);
  if (!restored) {
    session.RescanCard();
    return Lost(session, aside, old_record.name, "", problem);
  }
  RemoveFile(aside);
  session.RescanCard();
  return Failed(problem + " The file \"" + old_record.name + "\" was put back as it was.");
}

}  // namespace tq::saves
