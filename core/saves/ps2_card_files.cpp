/*
 * Links the card component's stream export and import to PC files. Exports either open a
 * PcOutputFile and hand its stream to the card, or write into an existing scratch descriptor.
 * Imports open an ifstream and pass it to the component or the volume. Failures on the PC side
 * become FsError::FileIo statuses that carry a message, while card failures are returned
 * unchanged.
 */
#include "core/saves/ps2_card_files.h"

#include <fstream>

#include "core/formats/descriptor_stream.h"
#include "core/formats/pc_output_file.h"

namespace tq::saves {
namespace {

// A successful FormatStatus maps to an empty FsStatus, which counts as success; any failure keeps
// its message under FileIo.
ps2fs::FsStatus AsFsStatus(const formats::FormatStatus& status) {
  if (status) return {};
  return Fail(ps2fs::FsError::FileIo, status.message());
}

// Opens the file before the card is read, so a folder that cannot take it fails at once rather than
// after a long transfer; the temporary file goes when the export fails.
template <class Export>
ps2fs::FsStatus ExportToFile(const std::string& path, Export&& export_to) {
  formats::PcOutputFile out;
  if (auto opened = out.Open(path); !opened) return AsFsStatus(opened);
  if (auto exported = export_to(out.stream()); !exported) return exported;
  // Commit is reached only after the whole export succeeded, so a partly written file is never
  // committed.
  return AsFsStatus(out.Commit());
}

}  // namespace

ps2fs::FsStatus ExportSaverToFile(ps2fs::TPS2MFMSYS& component, const std::string& path,
                                  const ps2fs::TfileIP& record) {
  return ExportToFile(path, [&](std::ostream& out) { return component.ExportSaver(out, record); });
}

ps2fs::FsStatus ExportSaverToScratch(ps2fs::TPS2MFMSYS& component, const formats::ScratchFile& spool,
                                     const std::string& shown, const ps2fs::TfileIP& record) {
  formats::DescriptorStream out(spool.descriptor());
  if (auto exported = component.ExportSaver(out, record); !exported) return exported;
  // The stream may still hold buffered bytes; flushing brings out a write failure that the export
  // itself did not report.
  if (!out.flush()) {
    return Fail(ps2fs::FsError::FileIo, "The save cannot be written to " + shown + "; check the free space of its disk.");
  }
  return {};
}

ps2fs::FsStatus ExportEntryToFile(ps2fs::TPS2MFMSYS& component, const std::string& path,
                                  const ps2fs::TfileIP& record) {
  return ExportToFile(path, [&](std::ostream& out) { return component.ExportEntry(out, record); });
}

ps2fs::FsStatus ImportSaverFromFile(ps2fs::TPS2MFMSYS& component, const std::string& path,
                                    ps2fs::TfileIP& context) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened fails before the card is touched.
  if (!in.is_open()) {
    return Fail(ps2fs::FsError::FileIo, "The save file '" + path + "' cannot be opened.");
  }
  return component.ImportSaver(in, context);
}

ps2fs::FsStatus ImportEntryFromFile(ps2fs::TCardVolume& volume, const std::string& path, ps2fs::TfileIP& context) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    return Fail(ps2fs::FsError::FileIo, "The file '" + path + "' cannot be opened.");
  }
  return volume.ImportEntry(in, context);
}

}  // namespace tq::saves
