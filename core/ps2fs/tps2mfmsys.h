#pragma once
// The file-manager component: the one object through which a front end reaches a memory card. It
// owns the card-access object, the block cache and the mounted volume, and reports what it finds and
// how far an operation has got through its events. An unset event is skipped; every event argument
// is passed by reference, so a handler may move the progress range and position or set `isbreak` to
// ask the operation to stop where it checks for that.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/common/events.h"
#include "core/link/card_access.h"
#include "core/link/clock.h"
#include "core/link/link_config.h"
#include "core/link/transport.h"
#include "core/ps2fs/block_cache.h"
#include "core/ps2fs/card_volume.h"
#include "core/ps2fs/fs_error.h"
#include "core/ps2fs/replace_in_place.h"
#include "core/ps2fs/tfileip.h"

namespace tq::ps2fs {

using TFileIPEvent = std::function<void(TfileIP& fileip)>;
using TCatprocessBarEvent = std::function<void(TfileIP& fileip, int& Max, int& Min, int& process, bool& isbreak)>;

class TPS2MFMSYS {
 public:
  TPS2MFMSYS();
  ~TPS2MFMSYS();
  TPS2MFMSYS(const TPS2MFMSYS&) = delete;
  TPS2MFMSYS& operator=(const TPS2MFMSYS&) = delete;

  // Sets up the card-access object on the link (loading "RO2D.cfg" from `work_folder`) and opens the
  // block cache file there. A failure to open the cache is returned; the component stays usable for
  // reading and every change fails with that error.
  FsStatus Initialise(link::Transport& transport, link::Clock& clock, std::string work_folder);
  void Finalise();
  bool Initialised() const { return initialised_; }
  // The result of loading "RO2D.cfg"; a failure leaves the link on its defaults.
  const link::ConfigStatus& ConfigLoad() const { return config_; }

  // False (after OnLinkSysbusy) when the link is busy, else whether a PS2 card or SmartMedia card opens.
  bool CheckCard();

  // Mounts the card and reports the root and each save directory in it through the catalog events.
  FsStatus ScanPS2Card();
  // Writes every cached block to the card, with progress.
  FsStatus CommitChanges();
  // Creates the saver held in the bytes of a ".psu" file below `context` (the root) and commits. On
  // success `context` describes the new directory. The save-file formats hand the card every save in
  // this layout, whatever file it came from.
  FsStatus ImportSaver(std::istream& save_file, TfileIP& context);
  // Replaces the saver directory `old` of the root by the saver of the same name in the ".psu" stream
  // (replace_in_place.h): the new saver is complete on the card before the old one's slot is switched
  // to it, so a cut or a stop at any point leaves the old saver or the new one. Needs room for both
  // at once: CardFull, with the card unchanged, otherwise. On success `context` describes the new
  // directory.
  FsResult<ReplaceReport> ReplaceSaver(std::istream& save_file, const TfileIP& old, TfileIP& context);
  // Its two commits: the new saver written and switched into the old one's slot; then the old
  // saver's clusters, reached by nothing any more, freed.
  FsStatus WriteReplacementSaver(std::istream& save_file, const TfileIP& old, TfileIP& context);
  FsStatus ReleaseReplacedSaver(const TfileIP& old);
  // Writes a save directory with its files into a stream, in the ".psu" layout; the save-file formats
  // turn it into other files. A save file holds no subdirectories: those of the save are left out and
  // named by LeftOutOfLastExport.
  FsStatus ExportSaver(std::ostream& save_file, const TfileIP& record);
  // The subdirectories the last ExportSaver left out, by name.
  const std::vector<std::string>& LeftOutOfLastExport() const { return left_out_; }
  // Deletes a save directory with its files and its subdirectories, whole, and commits.
  FsStatus DeleteSaver(const TfileIP& record);
  // Copies one file into a stream as an entry file: its header, then its data.
  FsStatus ExportEntry(std::ostream& entry_file, const TfileIP& record);

  link::TCardAccess& CardAccess() { return access_; }
  TCardVolume& Volume() { return volume_; }
  TBlockCache& Cache() { return cache_; }
  const std::string& WorkFolder() const { return access_.WorkFolder(); }

  // Events, in the order a front end usually wires them.
  TFileIPEvent OnAddrootNode;
  TFileIPEvent OnAddChildNode;
  TFileIPEvent OnAddMainNode;
  TNotifyEvent OnErroroninit;
  TCatprocessBarEvent OnCatalogbarbegin;
  TCatprocessBarEvent OnCatalogbarRun;
  TCatprocessBarEvent OnCatalogbarEnd;
  TCatprocessBarEvent OnFilebarprocess;
  TNotifyEvent OnLinkSysbusy;
  TprocessBarEvent Onbarprocess;

 private:
  FsStatus RequireInitialised() const;
  // Writes a file or a "." / ".." entry of a saver; false when the entry has nothing to write.
  FsResult<bool> WriteSaverEntry(std::ostream& stream, TfileIP& entry);
  // Removes every entry of the directory under the cursor after `entry` (its first entry, already
  // read), descending into subdirectories, with progress; stops when isbreak is set.
  FsStatus RemoveDirectoryEntries(TfileIP& entry, bool& isbreak);
  // Removes a subdirectory with everything in it, its clusters and its entry.
  FsStatus RemoveSubdirectory(const TfileIP& subdirectory, bool& isbreak);

  link::TCardAccess access_;
  TBlockCache cache_{access_};
  TCardVolume volume_{access_, cache_};
  link::ConfigStatus config_;
  bool initialised_ = false;

  // The progress of the save-level operations, handed to OnFilebarprocess.
  int min_ = 0;
  int max_ = 0;
  int process_ = 0;
  std::vector<std::string> left_out_;
};

}  // namespace tq::ps2fs
