// tq image read|write FILE: the whole PS1 card to or from a ".mem" or ".pss" image file, through the
// "Read Ps1 " and "write PS1 card" buttons' flows. FILE's extension picks the file dialog's filter
// and with it the image kind.

#include <filesystem>

#include "cli/commands.h"

namespace tq::cli {
namespace {

bool HasImageExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".mem" || extension == ".pss";
}

class ImageCommand final : public Command {
 public:
  const char* name() const override { return "image"; }
  const char* help() const override { return "whole PS1 card to or from FILE (.mem or .pss)"; }
  CardUse cardUse() const override { return CardUse::Writes; }

  void Define(CLI::App& sub) override {
    sub.add_option("direction", direction_, "read (card to FILE) or write (FILE to card)")
        ->required()
        ->check(CLI::IsMember({"read", "write"}));
    sub.add_option("file", file_, "the image file, .mem (with its 64-byte header) or .pss (bare frames)")->required();
  }

  int Run(Context& context) override {
    // The dialogs would force another extension onto the name; tq says so instead.
    if (!HasImageExtension(file_)) {
      context.terminal().Error("'" + file_ + "' must end in .mem or .pss: the extension chooses the image kind");
      return kExitUsage;
    }
    const bool reading = direction_ == "read";
    // A command that writes a card asks first; the button itself does not.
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
  std::string direction_;
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeImageCommand() { return std::make_unique<ImageCommand>(); }

}  // namespace tq::cli
