#pragma once
// Whole PS1 card images: raw (".mcr", ".mcd", ".bin", ...: the 131072 bytes alone), DexDrive ".gme"
// (a 3904-byte header first), PSP/Vita ".vmp" (a signed 128-byte header first) and ".mem" (the
// 64-byte "VgsM" header first). Every one holds the same raw card.

#include <optional>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/formats/format_error.h"
#include "core/formats/save_model.h"

namespace tq::formats {

enum class CardImageFormat { Raw, Gme, Vmp, Mem };

// The format `content` holds, by content alone; nothing when it is no card image.
std::optional<CardImageFormat> RecogniseCardImage(Bytes content);
// The raw card inside an image of any of these formats.
FormatResult<Ps1CardBytes> ReadCardImage(Bytes content);
std::vector<std::uint8_t> WriteCardImage(const Ps1CardBytes& card, CardImageFormat format);
// The format an image file name asks for by its extension; nothing for an extension of no card image.
std::optional<CardImageFormat> CardImageFormatForName(const std::string& file_name);

// The saves on a raw card, in slot order, each with its first block's directory frame; chains that
// leave the card or loop are refused.
FormatResult<std::vector<Ps1Save>> SavesOnCard(const Ps1CardBytes& card);

}  // namespace tq::formats
