// tq mkcard ps2: a PS2 card file in either layout, erased or formatted.

#include <filesystem>
#include <system_error>

#include "cli/commands.h"
#include "core/cardfile/card_file.h"
#include "core/cardfile/new_card_file.h"
#include "core/formats/own_file_names.h"
#include "core/link/card_access.h"
#include "core/link/no_adapter.h"
#include "core/ps2fs/ps2_format.h"

namespace tq::cli {
namespace {
namespace fs = std::filesystem;

// Formats the erased card file at `path`; empty when that went well, else why not.
std::string FormatCardFile(Context& context, const std::string& path) {
  auto opened = cardfile::OpenCardFile(path, true);
  if (!opened) return opened.message();
  link::NoAdapter no_adapter;
  link::SystemClock clock;
  link::TCardAccess access;
  // A format reads no settings that matter (the erase delay applies to the adapter's card port only):
  // whether a settings file loads there changes nothing.
  const fs::path folder = fs::path(path).has_parent_path() ? fs::path(path).parent_path() : fs::path(".");
  (void)access.Init(folder.string(), no_adapter, clock);
  access.UseCardFile(std::move(*opened));
  if (auto card = access.OpenCard(); !card) return "the new card file could not be opened: " + card.message();
  Progress progress([&](std::int64_t done, std::int64_t total) { context.terminal().Progress("Formatting", done, total); });
  ps2fs::FormatOptions options{ps2fs::Ps2TimeNow(), &progress};
  auto formatted = ps2fs::FormatPs2Card(access, options);
  context.terminal().EndProgress();
  const auto flushed = access.FlushCardFile();
  access.Done();
  if (!formatted) return formatted.message();
  if (!flushed) return flushed.message();
  return {};
}

}  // namespace

int MakePs2CardImage(Context& context, const std::string& file, int megabytes, cardfile::CardFileLayout layout,
                     bool unformatted) {
  const std::int32_t pages = cardfile::Ps2CardFilePages(megabytes);
  if (pages == 0) return context.Failed("a PS2 card file holds 8, 16 or 32 MB");
  const cardfile::CardFileKind kind{layout, link::CardGeometry{16, pages}, !unformatted};
  if (unformatted) {
    auto made = cardfile::CreateErasedPs2CardFile(file, layout, pages);
    if (!made) return context.Failed(made.message());
    context.terminal().Print("Created an erased " + cardfile::DescribeKind(kind) + ": " + file);
    return kExitOk;
  }

  // Formatted under a name of this run's own beside the target, through the same file system code
  // as a card in the adapter, and moved into place only when it is complete.
  const fs::path target(file);
  const std::string scratch =
      (target.parent_path() / formats::OwnFileName(target.filename().string())).string();
  if (auto made = cardfile::CreateErasedPs2CardFile(scratch, layout, pages); !made) return context.Failed(made.message());
  auto formatted = FormatCardFile(context, scratch);
  std::error_code error;
  if (!formatted.empty()) {
    fs::remove(scratch, error);
    return context.Failed(formatted);
  }
  fs::rename(scratch, file, error);
  if (error) {
    fs::remove(scratch, error);
    return context.Failed("cannot move the card file to '" + file + "': " + error.message());
  }
  context.terminal().Print("Created a formatted " + cardfile::DescribeKind(kind) + ": " + file);
  return kExitOk;
}

}  // namespace tq::cli
