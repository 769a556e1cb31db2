#pragma once
// The PC-file ends of the PS2 card's stream operations, for the flows that keep a save or one of its
// files on the PC: the aside copy of a saver being replaced, EDIT's scratch copy, an entry file
// written back, the spool of a backup into another tool's format. The card only reads and writes
// streams; the files are opened here. A file written is complete or absent (pc_output_file.h), and a
// file that cannot be opened or written is named in the message with what to check.

#include <string>

#include "core/formats/unnamed_files.h"
#include "core/ps2fs/card_volume.h"
#include "core/ps2fs/fs_error.h"
#include "core/ps2fs/tfileip.h"
#include "core/ps2fs/tps2mfmsys.h"

namespace tq::saves {

// The saver directory `record` written to `path` in the ".psu" layout (see TPS2MFMSYS::ExportSaver).
ps2fs::FsStatus ExportSaverToFile(ps2fs::TPS2MFMSYS& component, const std::string& path,
                                  const ps2fs::TfileIP& record);
// The same into `spool`, from its start; `shown` names it in a message.
ps2fs::FsStatus ExportSaverToScratch(ps2fs::TPS2MFMSYS& component, const formats::ScratchFile& spool,
                                     const std::string& shown, const ps2fs::TfileIP& record);
// The single file `record` written to `path` as an entry file.
ps2fs::FsStatus ExportEntryToFile(ps2fs::TPS2MFMSYS& component, const std::string& path,
                                  const ps2fs::TfileIP& record);
// The ".psu" file at `path` created on the card below `context` (the root), committed.
ps2fs::FsStatus ImportSaverFromFile(ps2fs::TPS2MFMSYS& component, const std::string& path,
                                    ps2fs::TfileIP& context);
// The entry file at `path` created in the context's directory, committed.
ps2fs::FsStatus ImportEntryFromFile(ps2fs::TCardVolume& volume, const std::string& path, ps2fs::TfileIP& context);

}  // namespace tq::saves
