#pragma once
// The PS1 single-save files: ".ps1"/".mcs" (the first block's directory frame, then the blocks), the
// 54-byte-header saves (".mcb", ".mcx", ".pda", ".psx": name and title, then the blocks) and raw saves
// (the blocks alone, named by the PC file). Each module recognises by content, reads and writes.

#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/format_error.h"
#include "core/formats/save_model.h"

namespace tq::formats {

namespace mcs {
bool Recognise(Bytes content);
FormatResult<Ps1Save> Read(Bytes content);
std::vector<std::uint8_t> Write(const Ps1Save& save);
}  // namespace mcs

namespace ps1_header54 {
inline constexpr std::size_t kHeaderBytes = 54;
bool Recognise(Bytes content);
FormatResult<Ps1Save> Read(Bytes content);
// The title field gets the save's own title (from its first block) turned into ASCII.
std::vector<std::uint8_t> Write(const Ps1Save& save);
}  // namespace ps1_header54

namespace raw_ps1_save {
bool Recognise(Bytes content);
// The same for a file known by its first bytes and its size: whole blocks, the first a title block.
bool Recognise(Bytes head, std::uint64_t file_size);
// `file_name` is the PC file's name: its stem (up to 20 characters) names the save.
FormatResult<Ps1Save> Read(Bytes content, const std::string& file_name);
std::vector<std::uint8_t> Write(const Ps1Save& save);
}  // namespace raw_ps1_save

// Checks the parts every PS1 reader needs: 1 to 15 whole blocks, the first a title block ("SC"), and a
// name a card can hold. `format` names the format in messages.
FormatStatus CheckPs1Save(const Ps1Save& save, const std::string& format);

// The save's title (Shift-JIS at byte 4 of its first block) with full-width letters, digits and
// signs turned into ASCII and other characters left out.
std::string AsciiTitleOf(const Ps1Save& save);

}  // namespace tq::formats
