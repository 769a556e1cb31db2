#pragma once
// The PC-file ends of the PS1 card's operations: a save to or from a ".ps1" file, and the whole card
// to or from a ".mem" or ".pss" image. The card only reads and writes bytes and streams; the files are
// opened here. A file written is complete or absent (through a temporary name), and a file that cannot
// be opened, read or written is named in the message with what to check.

#include <string>

#include "core/common/events.h"
#include "core/common/progress.h"
#include "core/link/card_access.h"
#include "core/ps1/card_service_error.h"
#include "core/ps1/ps1_card.h"
#include "core/ps1/ps1_image.h"

namespace tq::saves {

// The save of the ".ps1" file at `path` into the card's free slots (see TPs1Card::ImportPS1Saver).
ps1::CardServiceStatus ImportPs1SaverFromFile(ps1::TPs1Card& card, const std::string& path);
// The save that starts at `slot` written to `path` as a ".ps1" file.
ps1::CardServiceStatus ExportPs1SaverToFile(ps1::TPs1Card& card, const std::string& path, int slot);

// The whole card to an image file of `kind`; a stopped or failed read leaves no file.
ps1::CardServiceStatus CopyCardToImageFile(link::TCardAccess& access, const std::string& path, ps1::Ps1ImageKind kind,
                                           Progress* progress);
// An image file of `kind` to the card, read and checked whole before the first frame is written.
ps1::CardServiceStatus CopyImageFileToCard(link::TCardAccess& access, const std::string& path, ps1::Ps1ImageKind kind,
                                           Progress* progress);

// The ".pss" transfers of the card's own, with its progress events.
ps1::CardServiceStatus SavePssImage(ps1::TPs1Card& card, const std::string& path);
ps1::CardServiceStatus LoadPssImage(ps1::TPs1Card& card, const std::string& path);
// The ".mem" transfers of the card-reading and card-writing buttons; `progress` moves with each frame,
// and a cancel request stops them as setting isbreak does.
ps1::CardServiceStatus SaveMemImage(link::TCardAccess& access, const std::string& path, Progress& progress);
ps1::CardServiceStatus LoadMemImage(link::TCardAccess& access, const std::string& path, Progress& progress);
// The same without a gauge.
ps1::CardServiceStatus SaveMemImage(link::TCardAccess& access, const std::string& path);
ps1::CardServiceStatus LoadMemImage(link::TCardAccess& access, const std::string& path);

}  // namespace tq::saves
