// tq image read|write FILE: the whole PS1 card to or from a ".mem" or ".pss" image file.

#include <filesystem>

#include "cli/commands.h"
#include "core/ps1/card_check.h"
#include "core/ps1/card_service_texts.h"
#include "core/ps1/ps1_image.h"
#include "core/ps1/ps1_image_names.h"

namespace tq::cli {
namespace {

namespace text = ps1::text;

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
    if (!HasImageExtension(file_)) {
      context.terminal().Error("'" + file_ + "' must end in .mem or .pss: the extension chooses the image kind");
      return kExitUsage;
    }
    const bool reading = direction_ == "read";
    // Refuse before the card is queried, as the card would be left alone anyway.
    if (!reading && !std::filesystem::exists(file_)) return context.Failed(std::string(text::kFileNotExists) + " (" + file_ + ")");

    auto medium = context.ChooseMedium();
    if (!medium) return context.Failed(medium.message());
    link::TCardAccess& access = **context.CardAccess();
    const ps1::Ps1CardCheck check = ps1::CheckPs1Card(access, {});
    if (!check.ready()) {
      if (check.identifyAfter()) (void)access.Com->IdentifyAdapter();
      return context.Failed(std::string(text::kInsertPs1Card) + " (" + check.detail + ")");
    }
    const int code = reading ? Read(context, access) : Write(context, access);
    (void)access.Com->IdentifyAdapter();
    return code;
  }

 private:
  int Read(Context& context, link::TCardAccess& access) {
    if (std::filesystem::exists(file_) && !context.terminal().Confirm(text::ImageOverwriteQuestion(file_))) {
      return context.Failed("not overwritten: " + file_);
    }
    const auto result = ps1::ImageKindOf(file_) == ps1::Ps1ImageKind::Mem
                            ? ps1::SaveMemImage(access, file_, ProgressOnTerminal(context.terminal(), text::kCardReading))
                            : ps1::CopyCardToImage(access, file_, ps1::Ps1ImageKind::Pss,
                                                   ProgressOnTerminal(context.terminal(), text::kCardReading));
    context.terminal().EndProgress();
    if (!result) return context.Failed(result.message());
    context.terminal().Print(std::string(text::kCardReadComplete));
    return kExitOk;
  }

  int Write(Context& context, link::TCardAccess& access) {
    if (!context.terminal().Confirm("Write \"" + file_ + "\" over everything on the PS1 card?")) {
      return context.Failed("the card was not written");
    }
    const auto result = ps1::ImageKindOf(file_) == ps1::Ps1ImageKind::Mem
                            ? ps1::LoadMemImage(access, file_, ProgressOnTerminal(context.terminal(), text::kCardWriting))
                            : ps1::CopyImageToCard(access, file_, ps1::Ps1ImageKind::Pss,
                                                   ProgressOnTerminal(context.terminal(), text::kCardWriting));
    context.terminal().EndProgress();
    if (!result) return context.Failed(result.message());
    context.terminal().Print(std::string(text::kCardWriteComplete));
    return kExitOk;
  }

  std::string direction_;
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeImageCommand() { return std::make_unique<ImageCommand>(); }

}  // namespace tq::cli
