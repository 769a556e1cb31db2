// tq icon FILE [--kind ps2|ps1|builtin] [--png OUT]: loads an icon the way the scene does, says what
// it is made of, and can write its texture as a PNG picture.
//
// The scene's loader reads the PC copies the saver list leaves in the working folder's "tmp" folder
// and tells their kind by their names. A user's file is an icon as it lies in a save instead, so it
// is staged there as such a copy, under a name that makes the loader pick the wanted reader.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/png_writer.h"
#include "core/formats/pc_file.h"
#include "core/scene/icon_builtin.h"
#include "core/scene/icon_loader.h"
#include "core/scene/icon_ps1.h"

namespace tq::cli {
namespace {
namespace fs = std::filesystem;
using scene::IconSlot;
using scene::IconTextureKind;

// A PS1 single save (".mcs", ".ps1"): its directory frame, then whole blocks of the save.
constexpr std::size_t kPs1DirectoryFrameBytes = 128;
constexpr std::size_t kPs1BlockBytes = 8192;
constexpr std::uint8_t kPs1DirectoryInUse = 0x51;  // 'Q': first block of a save
// The loader reads a PS1 save's header frame and icon frames from its first 2048 bytes only.
constexpr std::size_t kPs1CopiedSaveBytes = 2048;

const char* TextureKindName(IconTextureKind kind) {
  switch (kind) {
    case IconTextureKind::Plain: return "file";
    case IconTextureKind::RunLength: return "run-length";
    case IconTextureKind::VertexColours: return "vertex colours";
    case IconTextureKind::Ps1Frames: return "PS1 frames";
    case IconTextureKind::Builtin: return "built-in";
    case IconTextureKind::None: break;
  }
  return "none";
}

const char* IconKindName(scene::IconKind kind) {
  switch (kind) {
    case scene::IconKind::Ps2Model: return "PS2 icon model";
    case scene::IconKind::Ps1Icon: return "PS1 icon";
    case scene::IconKind::Builtin: return "built-in icon";
  }
  return "?";
}

Result<std::vector<std::uint8_t>, CliError> ReadUserFile(const std::string& file, std::uintmax_t limit) {
  std::error_code error;
  if (fs::is_directory(file, error)) return CliFail("the icon file '" + file + "' is a folder");
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) return CliFail("cannot read the icon file '" + file + "': " + error.message());
  if (size > limit) {
    return CliFail("the icon file '" + file + "' is " + std::to_string(size) +
                   " bytes long, larger than any memory card; it is not an icon");
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    return CliFail("cannot read the icon file '" + file + "' to its end");
  }
  return bytes;
}

// Writes a whole file as every PC file of ours is written: complete or not at all, with nothing left
// beside it when the run is stopped or killed.
Status<CliError> WriteWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  if (auto written = formats::WriteFileAtomically(path.string(), bytes); !written) return CliFail(written.message());
  return {};
}

// The staged copy lives only for the one load.
class StagedCopy {
 public:
  explicit StagedCopy(fs::path path) : path_(std::move(path)) {}
  ~StagedCopy() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The copy's name: "~lico" like the saver list's copies of PS2 icon models, "~lics" (the loader's
// mark for PS1 icons) for PS1 saves. The process number keeps simultaneous runs apart.
fs::path StagedPath(const fs::path& work_folder, scene::IconKind kind) {
  const char* prefix = kind == scene::IconKind::Ps1Icon ? "~lics" : "~lico";
  return work_folder / "tmp" / (std::string(prefix) + "-icon-" + std::to_string(::getpid()) + "._");
}

bool StartsWithHeaderFrame(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes.size() >= at + 2 && bytes[at] == 'S' && bytes[at + 1] == 'C';
}

// The part of a PS1 file the loader reads: the save itself, from its header frame on.
Result<std::vector<std::uint8_t>, CliError> Ps1SaveStart(const std::string& file, std::vector<std::uint8_t> bytes) {
  std::size_t start = 0;
  if (!bytes.empty() && bytes[0] == kPs1DirectoryInUse && StartsWithHeaderFrame(bytes, kPs1DirectoryFrameBytes)) {
    if ((bytes.size() - kPs1DirectoryFrameBytes) % kPs1BlockBytes != 0) {
      return CliFail("'" + file + "' looks like a single PS1 save (.mcs, .ps1) but is " + std::to_string(bytes.size()) +
                     " bytes long, not a 128-byte directory frame followed by whole 8192-byte blocks: it is cut "
                     "short or damaged");
    }
    start = kPs1DirectoryFrameBytes;
  }
  if (!StartsWithHeaderFrame(bytes, start)) {
    return CliFail("'" + file +
                   "' is not a PS1 save: it does not start with a save's header frame (\"SC\"), nor with a "
                   "directory frame followed by whole blocks (.mcs, .ps1)");
  }
  const std::size_t end = std::min(bytes.size(), start + kPs1CopiedSaveBytes);
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// The front ends provide the built-in icon's picture; it is only written when it is missing, so a
// picture the user put there is kept.
Status<CliError> EnsureBuiltinPicture(const fs::path& work_folder) {
  const fs::path picture = work_folder / scene::kBuiltinPicturePath;
  std::error_code error;
  if (fs::exists(picture, error)) return {};
  fs::create_directories(picture.parent_path(), error);
  if (error) return CliFail("cannot create '" + picture.parent_path().string() + "': " + error.message());
  return WriteWholeFile(picture, scene::MakeBuiltinIconPicture());
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class IconCommand final : public Command {
 public:
  const char* name() const override { return "icon"; }
  const char* help() const override { return "load an icon model and describe it"; }
  CardUse cardUse() const override { return CardUse::None; }

  void Define(CLI::App& sub) override {
    sub.add_option("file", file_,
                   "the icon as it lies in a save: a PS2 icon model file, or a PS1 save (its header frame on, "
                   "or .mcs/.ps1); not read for --kind builtin");
    sub.add_option("--kind", kind_, "ps2 (default): PS2 icon model; ps1: PS1 save; builtin: the built-in icon")
        ->check(CLI::IsMember({"ps2", "ps1", "builtin"}));
    sub.add_option("--png", png_, "write the 128 x 128 texture as a PNG picture to OUT");
  }

  int Run(Context& context) override {
    const scene::IconKind kind = kind_ == "ps1"       ? scene::IconKind::Ps1Icon
                                 : kind_ == "builtin" ? scene::IconKind::Builtin
                                                      : scene::IconKind::Ps2Model;
    if (file_.empty() && kind != scene::IconKind::Builtin) {
      context.terminal().Error("icon: FILE is required (only --kind builtin reads no file)");
      return kExitUsage;
    }
    auto folder = context.WorkFolder();
    if (!folder) return context.Failed(folder.message());
    const fs::path work_folder(*folder);

    IconSlot slot;
    if (Status<CliError> loaded = Load(work_folder, kind, slot); !loaded) return context.Failed(loaded.message());

    // The picture first, so a run that fails prints no description a script could take for a result.
    if (!png_.empty()) {
      const Status<PngError> written =
          WriteRgbPng(png_, slot.texture, scene::kIconTextureSide, scene::kIconTextureSide);
      if (!written) return context.Failed(written.message());
    }
    context.terminal().Print(std::string("kind: ") + IconKindName(kind));
    context.terminal().Print("shapes: " + std::to_string(slot.shape_count));
    context.terminal().Print("vertices: " + std::to_string(slot.vertex_count));
    context.terminal().Print(std::string("texture: ") + TextureKindName(slot.texture_kind));
    if (!png_.empty()) context.terminal().Print("png: " + png_);
    return kExitOk;
  }

 private:
  Status<CliError> Load(const fs::path& work_folder, scene::IconKind kind, IconSlot& slot) {
    if (kind == scene::IconKind::Builtin) {
      if (Status<CliError> ready = EnsureBuiltinPicture(work_folder); !ready) return ready;
      return Loaded(scene::LoadIconModel(work_folder / scene::kBuiltinIconName, slot, {}, work_folder), "", "");
    }

    auto bytes = ReadUserFile(file_, scene::kMaxIconFileBytes - scene::kIconCopyHeaderBytes);
    if (!bytes) return bytes.failure();
    std::vector<std::uint8_t> card_file = std::move(*bytes);
    if (kind == scene::IconKind::Ps1Icon) {
      auto save = Ps1SaveStart(file_, std::move(card_file));
      if (!save) return save.failure();
      card_file = std::move(*save);
    }
    // The loader skips the copy's entry header without reading it, so zeros stand in for it.
    std::vector<std::uint8_t> copy(scene::kIconCopyHeaderBytes, 0);
    copy.insert(copy.end(), card_file.begin(), card_file.end());

    const StagedCopy staged(StagedPath(work_folder, kind));
    if (Status<CliError> written = WriteWholeFile(staged.path(), copy); !written) return written;
    return Loaded(scene::LoadIconModel(staged.path(), slot, {}, work_folder), staged.path().string(), file_);
  }

  // The loader names the file it read; the user knows it by the name they gave.
  static Status<CliError> Loaded(const scene::IconStatus& status, const std::string& staged, const std::string& file) {
    if (status) return {};
    if (staged.empty()) return CliFail(status.message());
    return CliFail(ReplaceAll(status.message(), staged, file));
  }

  std::string file_;
  std::string kind_ = "ps2";
  std::string png_;
};

}  // namespace

std::unique_ptr<Command> MakeIconCommand() { return std::make_unique<IconCommand>(); }

}  // namespace tq::cli
