#pragma once
// Steps the PS2 saver operations share: finding the chosen saver in the catalog, reading a save
// file's name and size, the free-space test, and replacing a saver on the card without ever losing
// the one it replaces.

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/bytes.h"
#include "core/saves/flow_texts.h"
#include "core/saves/psu_source.h"
#include "core/saves/saver_session.h"

namespace tq::saves {


// The catalog node of the saver the chosen list entry names; sets ChosenKey to its node key.
// Nothing when the chosen index lies outside the list (the operation then does nothing).
struct ChosenEntry {
  const CatalogNode* node = nullptr;  // null: the entry names no catalog node
};
std::optional<ChosenEntry> ChooseListEntry(SaverSession& session);
// The saver directory BACKUP and DELETE act on: the chosen list entry's directory record. Nothing
// (after informing "No saver selected.") when no list entry is chosen or it names no saver directory.
std::optional<ps2fs::TfileIP> ChosenSaverDirectory(SaverSession& session);

// The saver name a save file carries at offset 64: at most 255 bytes, up to the first zero byte.
// Nothing when the file cannot be read.
std::optional<std::string> ReadSaveFileName(const std::string& path);
// The size of a PC file in bytes; nothing when it cannot be read.
std::optional<std::int64_t> PcFileSize(const std::string& path);

// The space a saver takes as the catalog counts it: its files' lengths and 1024 for its ".".
std::int64_t SaverUsedBytes(const CatalogModel& catalog, const CatalogNode& directory);
// The free-space test: a file fits when its size is below the free space (a file exactly as large as
// the free space does not).
bool FitsOnCard(std::int64_t file_size, std::int64_t capacity, std::int64_t used);

// Where a copy of a saver that could not be put back on the card is kept: the dialogs' folder (made
// when missing), the saver's name made safe for a PC file, `extension`, and "(n)" before it when a
// file of that name is there.
std::string KeptCopyPath(SaverSession& session, const std::string& name, const char* extension);

// `path` made absolute, as the save dialog shows it; `path` itself when that cannot be done.
std::string FullPath(const std::string& path);

// Creating a saver from a save file, in place of `old` when there is one.
enum class SaverWriteOutcome {
  Written,   // the new saver is on the card (and the old one gone)
  NoRoom,    // the file does not fit even with the old saver's space counted free; nothing changed
  Failed,    // the new saver could not be written; the card holds the old saver (see `problem`)
  Stopped,   // the user stopped it before the new saver was written; the card holds the old saver
};
struct SaverWriteResult {
  SaverWriteOutcome outcome = SaverWriteOutcome::Failed;
  // Why it failed, for the user; for a failure that could not put the old saver back, where its
  // copy is kept.
  std::string problem;
  bool old_saver_lost = false;
};
struct SaverWriteTexts {
  const char* deleting = nullptr;  // progress while the old saver is removed; null: leave the text
  const char* creating = nullptr;  // progress while the new one is created; null: leave the text
};
// Replaces `old` (a saver directory of the current catalog, or none) by the saver in `psu`. The
// space test counts the old saver's space as free and runs before anything is changed, and so does
// the opening of the save file; the old saver is copied aside before it is deleted and put back
// when the new one cannot be written. Leaves the catalog rescanned when the card was changed.
SaverWriteResult WriteSaverInPlace(SaverSession& session, const PsuSource& psu, const CatalogNode* old,
                                   const SaverWriteTexts& texts);
// The same for the ".psu" file at `path`, read as the card takes it.
SaverWriteResult WriteSaverInPlace(SaverSession& session, const std::string& path, const CatalogNode* old,
                                   const SaverWriteTexts& texts);

// The same for a single file of a saver: replaces `old` (a file of the current catalog, or none) by
// the entry file at `path`, created in the directory that `context` names.
SaverWriteResult WriteEntryInPlace(SaverSession& session, const std::string& path, const CatalogNode* old,
                                   const ps2fs::TfileIP& context);

}  // namespace tq::saves
