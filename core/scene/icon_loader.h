#pragma once
// LoadIconModel: turns the PC copy of a save's icon into the geometry and texture of one icon slot.
// The kind of icon follows from the copy's file name, which the saver list chose when it made it.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/scene/icon_error.h"
#include "core/scene/icon_slot.h"

namespace tq::scene {

enum class IconKind : std::uint8_t {
  Ps2Model,  // a copy of the icon model file a PS2 save's icon.sys names
  Ps1Icon,   // "~lics..." : a PS1 save's header frame and icon frames
  Builtin,   // "_SCE8": no file; the built-in icon
};

// A PC copy of a card file starts with the file's 512-byte directory entry.
inline constexpr std::size_t kIconCopyHeaderBytes = 512;
// No memory card holds a file this large; anything bigger is not an icon and is not read into
// memory.
inline constexpr std::uintmax_t kMaxIconFileBytes = 64u * 1024u * 1024u;

// Looks only at the file name, so a working folder whose path happens to contain "~lics" or "_SCE8"
// does not change how icons are read.
IconKind IconKindOfPath(const std::filesystem::path& icon_file);

// Loads the icon into the slot, standing at `position` in the scene. `work_folder` holds
// "bin/ps2cfg.bin", the picture of the built-in icon. On failure the slot shows nothing (no shapes,
// black texture) and the failure says which file is wrong and why; the save itself is not touched.
IconStatus LoadIconModel(const std::filesystem::path& icon_file, IconSlot& slot,
                         IconPosition position, const std::filesystem::path& work_folder);

}  // namespace tq::scene
