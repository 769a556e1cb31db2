// tq mkcard ps2: a PS2 card image, erased or formatted. The format runs through a virtual adapter on
// a scratch folder beside the target, exactly as it would on a card in a real adapter, and the image
// is renamed into place only when it is complete.

#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#include "cli/commands.h"
#include "core/ps2fs/ps2_format.h"
#include "adapter/adapter_selection.h"
#include "vadapter/card_images.h"
#include "vadapter/virtual_adapter.h"

namespace tq::cli {
namespace {
namespace fs = std::filesystem;

// A folder that is removed with everything in it when it goes out of scope.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& beside) {
    std::random_device random;
    const fs::path parent = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
    path_ = parent / (".tq-mkcard-" + std::to_string(random()));
    fs::create_directories(path_ / "adapter", error_);
    if (!error_) fs::create_directories(path_ / "work", error_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::error_code& error() const { return error_; }
  fs::path adapter() const { return path_ / "adapter"; }
  fs::path work() const { return path_ / "work"; }

 private:
  fs::path path_;
  std::error_code error_;
};

}  // namespace

int MakePs2CardImage(Context& context, const std::string& file, int megabytes, bool unformatted) {
  const int pages = vadapter::Ps2CardPagesFor(megabytes);
  if (pages == 0) return context.Failed("a PS2 card image holds 8 or 16 MB");
  if (unformatted) {
    auto made = vadapter::CreateErasedImage(file, pages);
    if (!made) return context.Failed(made.message());
    context.terminal().Print("Created an erased " + std::to_string(megabytes) + " MB PS2 card: " + file);
    return kExitOk;
  }

  // Beside the target, so the finished image moves into place with a rename on the same file system.
  ScratchFolder scratch(file);
  if (scratch.error()) {
    return context.Failed("cannot create a scratch folder beside '" + file + "': " + scratch.error().message());
  }
  const std::string image = (scratch.adapter() / vadapter::kCardPortImage).string();
  if (auto made = vadapter::CreateErasedImage(image, pages); !made) return context.Failed(made.message());

  {
    adapter::AdapterLink adapter({adapter::AdapterChoice::Kind::Virtual, scratch.adapter().string()});
    adapter.transport().Connect();
    link::TCardAccess access;
    if (auto init = access.Init(scratch.work().string(), adapter.transport(), adapter.clock()); !init) {
      return context.Failed(init.message());
    }
    if (auto opened = access.OpenCard(); !opened) {
      return context.Failed("the new card image could not be opened: " + opened.message());
    }
    Progress progress([&](std::int64_t done, std::int64_t total) { context.terminal().Progress("Formatting", done, total); });
    ps2fs::FormatOptions options{ps2fs::Ps2TimeNow(), &progress};
    auto formatted = ps2fs::FormatPs2Card(access, options);
    context.terminal().EndProgress();
    access.Done();
    if (!formatted) return context.Failed(formatted.message());
  }

  std::error_code error;
  fs::rename(image, file, error);
  if (error) return context.Failed("cannot move the card image to '" + file + "': " + error.message());
  context.terminal().Print("Created a formatted " + std::to_string(megabytes) + " MB PS2 card: " + file);
  return kExitOk;
}

}  // namespace tq::cli
