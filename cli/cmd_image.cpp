// tq image read|write FILE: a whole card to or from an image file. FILE's extension picks the kind:
// ".mem", ".pss", ".gme" (DexDrive), ".vmp" (PSP/Vita, signed) or ".mcr"/".mcd" (raw) for a PS1 card,
// through the "Read Ps1 " and "write PS1 card" buttons' flows;
// ".ps2" (528-byte records with ECC) or ".bin" (512-byte pages) for a PS2 card or a SmartMedia card,
// through the whole-card image flows.

#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "core/cardimage/image_layout.h"

namespace tq::cli {
namespace {

bool HasPs1ImageExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* known : {".mem", ".pss", ".gme", ".vmp", ".mcr", ".mcd"}) {
    if (extension == known) return true;
  }
  return false;
}

constexpr const char* kNoUndo = "An image write cannot be undone: tq image read FILE first keeps a copy of the card.";

std::string Seconds(std::int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
  return text;
}

class ImageCommand final : public Command {
 public:
  const char* name() const override { return "image"; }
  const char* help() const override {
    return "whole card to or from FILE (.ps2 or .bin for PS2 and SmartMedia cards; .mem, .pss, .gme, .vmp, .mcr or "
           ".mcd for PS1)";
  }
  CardUse cardUse() const override { return CardUse::Writes; }

  void Define(CLI::App& sub) override {
    sub.add_option("direction", direction_, "read (card to FILE) or write (FILE to card)")
        ->required()
        ->check(CLI::IsMember({"read", "write"}));
    sub.add_option("file", file_,
                   "the image file: .ps2 (528-byte records with ECC), .bin (512-byte pages), .mem (PS1, with its "
                   "64-byte header), .pss, .mcr or .mcd (PS1, bare frames), .gme (DexDrive) or .vmp (PSP/Vita)")
        ->required();
    sub.add_flag("--verify,!--no-verify", verify_, "write: read every block back and compare it (default on)");
  }

  int Run(Context& context) override {
    if (cardimage::LayoutForPath(file_)) return RunWholeCard(context);
    // The dialogs would force another extension onto the name; tq says so instead.
    if (!HasPs1ImageExtension(file_)) {
      context.terminal().Error("'" + file_ +
                               "' must end in .ps2, .bin, .mem, .pss, .gme, .vmp, .mcr or .mcd: the extension chooses the "
                               "image kind");
      return kExitUsage;
    }
    const bool reading = direction_ == "read";
    // A command that writes a card asks first; the button itself does not.
    if (!reading) context.terminal().Note(kNoUndo);
    if (!reading && !context.terminal().Confirm("Write \"" + file_ + "\" over everything on the PS1 card?")) {
      return context.Failed("the card was not written");
    }

    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    saves::SaverSession& session = **context.Session();
    // With the PS1 card opened, the card written from an image is listed afresh like on the desktop.
    if (*medium == link::DetectedCard::PS1 && !session.OpenMedium(*medium)) {
      return context.Failed("the PS1 card could not be catalogued");
    }
    context.dialogs().AnswerFileDialogsWith(file_);
    return ExitFor(reading ? session.ReadPs1Image() : session.WritePs1Image(), context.terminal());
  }

 private:
  int RunWholeCard(Context& context) {
    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    if (*medium == link::DetectedCard::PS1) {
      return context.Failed(std::string(context.UsesCardFile() ? "the card file" : "the card port") +
                            " holds a PS1 card: read or write it with a .mem or .pss image");
    }
    saves::SaverSession& session = **context.Session();
    // The flow's question says so; --yes answers it unseen.
    if (direction_ == "write" && context.options().yes) context.terminal().Note(kNoUndo);
    context.dialogs().AnswerFileDialogsWith(file_);
    if (context.UsesCardFile()) {
      return ExitFor(direction_ == "read" ? session.ReadCardImage() : session.WriteCardImage({verify_}),
                     context.terminal());
    }
    const link::LinkStats before = (*context.Link())->recorder().stats();
    const int exit = ExitFor(direction_ == "read" ? session.ReadCardImage() : session.WriteCardImage({verify_}),
                             context.terminal());
    const link::LinkStats after = (*context.Link())->recorder().stats();
    const link::LinkStats used = after.Since(before);
    const link::ModelledTime time = link::ModelledUsbTime(used);
    context.terminal().Note("modelled time on the USB link: " + Seconds(time.total_ms()) + " (" +
                            std::to_string(used.packets + used.reads + used.writes) + " transfers, " +
                            std::to_string(used.paused_ms) + " ms of pauses)");
    return exit;
  }

  std::string direction_;
  std::string file_;
  bool verify_ = true;
};

}  // namespace

std::unique_ptr<Command> MakeImageCommand() { return std::make_unique<ImageCommand>(); }

}  // namespace tq::cli
