#pragma once
// Save files on the PC for the saver flows. The card takes and gives a save in one layout (".psu" for
// a PS2 card, ".ps1" for a PS1 card); the save-file formats turn a file of any format they read into
// that layout, and the card's bytes into the format a file name asks for.

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/format_error.h"
#include "core/saves/psu_source.h"
#include "core/saves/user_dialogs.h"

namespace tq::saves {

struct CardSaveFile {
  std::string name;                // the save's name (PS2: the directory name; PS1: read from the frame)
  std::vector<std::uint8_t> bytes;  // the save in the card's layout
  bool converted = false;          // made from another format
};

struct Ps2CardSave {
  std::string name;  // the saver's name, from the ".psu" header or the converted save
  PsuSource psu;     // the save in the card's layout
  bool converted = false;
};

// Any PS2 save file; ".psu" files (and files of no known format) go to the card as they are, so the
// card's import judges them: they are told apart by their head and read from the file as the card
// takes them. A file of another tool's format is converted as a stream into a temporary ".psu" file
// the returned source owns.
formats::FormatResult<Ps2CardSave> LoadSaveForPs2Card(const std::string& path);
// Any PS1 save file; ".ps1" files (and files of no known format) go to the card as they are.
formats::FormatResult<CardSaveFile> LoadSaveForPs1Card(const std::string& path);

// The card's ".psu" (".ps1") bytes written to `path` in the format its extension names; a ".psu"
// (".ps1") gets the bytes as they are; an extension of no format is refused (UnwritableSaveName).
// Complete or not at all.
formats::FormatStatus StorePs2SaveFile(const std::string& path, Bytes psu);
// The save in the ".psu" layout that `psu` gives (seekable, at its start; `shown` names it in a
// message) converted to `path` in the format its extension names (one StoresPs2SaveAsIs refuses), read
// and written in pieces. Complete or not at all.
formats::FormatStatus ConvertPs2Save(std::unique_ptr<std::istream> psu, const std::string& shown,
                                     const std::string& path);
// Whether StorePs2SaveFile writes the ".psu" bytes to `path` as they are.
bool StoresPs2SaveAsIs(const std::string& path);
// Why a backup cannot be written to `path`: its extension names no save format this program writes
// for that kind of card (listing those it writes); empty when it names one.
std::string UnwritableSaveName(const std::string& path, bool ps1);
formats::FormatStatus StorePs1SaveFile(const std::string& path, Bytes ps1_file);

// Adds to a save or open dialog one filter per format of other tools (".max", ".cbs", ".sps", ...),
// for PS1 saves or PS2 saves.
void AddOtherToolsFilters(FileDialogRequest& request, bool ps1);

inline Bytes AsBytes(const std::string& bytes) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace tq::saves
