// The PS1 side of tq ls, backup, restore and delete: saves on a PS1 memory card, one chain of 8192-byte
// blocks each, moved to and from ".ps1" files (a directory frame followed by the blocks).

#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "core/ps1/ps1_card.h"
#include "core/ps1/ps1_chain.h"
#include "core/ps1/ps1_saver_file.h"

namespace tq::cli {
namespace {

// Texts the user sees around PS1 saves.
constexpr const char* kCreateComplete = "Create saver complete.";
// In every restore failure the underlying message is appended after kCreateFail.
constexpr const char* kCreateFail = "Create saver Fail.";
constexpr const char* kCreateCancelled = "Create saver cancelled.";
constexpr const char* kNotEnoughSpace = "Not enough free space to create saver.";
constexpr const char* kOnlySupport = "Only support (.PSS/.MEM) file format.";
constexpr const char* kBackupComplete = "Saver backup complete.";
constexpr const char* kBackupFail = "Saver backup Fail.";
constexpr const char* kDeleteComplete = "Delete complete.";
constexpr const char* kDeleteFail = "Delete Fail.";
constexpr const char* kNoSaverSelected = "No saver selected.";

// One Shift-JIS character of a title as ASCII: the full-width forms of letters, digits and the common
// signs; anything else shows as '?'.
char FullWidthToAscii(unsigned lead, unsigned trail) {
  // Joins lead and trail into one code so that whole ranges can be compared. For example 0x82,0x60
  // gives 0x8260, which is 'A', and 0x8258 gives '0'+9, which is '9'.
  const unsigned code = lead << 8 | trail;
  if (code >= 0x824F && code <= 0x8258) return static_cast<char>('0' + (code - 0x824F));
  if (code >= 0x8260 && code <= 0x8279) return static_cast<char>('A' + (code - 0x8260));
  if (code >= 0x8281 && code <= 0x829A) return static_cast<char>('a' + (code - 0x8281));
  // Each sign has a single code here. Two codes both give '-', and any code not listed gives '?'.
  switch (code) {
    case 0x8140: return ' ';
    case 0x8143: return ',';
    case 0x8144: return '.';
    case 0x8146: return ':';
    case 0x8147: return ';';
    case 0x8148: return '?';
    case 0x8149: return '!';
    case 0x815B: return '-';
    case 0x815E: return '/';
    case 0x8169: return '(';
    case 0x816A: return ')';
    case 0x816D: return '[';
    case 0x816E: return ']';
    case 0x817B: return '+';
    case 0x817C: return '-';
    case 0x8181: return '=';
    case 0x8193: return '%';
    case 0x8194: return '#';
    case 0x8195: return '&';
    case 0x8196: return '*';
    case 0x8197: return '@';
    default: return '?';
  }
}

// Bytes 0x81–0x9F and 0xE0–0xFC are taken as a lead byte, and the next byte is consumed with it. A
// lead byte that is the last byte is handled as a single byte, and since it is not printable ASCII
// it shows '?'. The result holds only printable ASCII.
std::string TitleForTerminal(const std::string& title) {
  std::string shown;
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto c = static_cast<unsigned char>(title[i]);
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (lead && i + 1 < title.size()) {
      shown += FullWidthToAscii(c, static_cast<unsigned char>(title[++i]));
    } else {
      shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += ch;
    }
  }
  return quoted + "\"";
}

// The PS1 card in the port, scanned; the adapter is identified again when it goes out of scope.
class ScannedPs1Card {
 public:
  // access_ is declared before card_, so it is initialised first, matching the order written here.
  explicit ScannedPs1Card(link::TCardAccess& access) : access_(access), card_(access) {}
  // This runs on every return from the functions below, including the early failures; its result
  // is discarded.
  ~ScannedPs1Card() { (void)access_.Com->IdentifyAdapter(); }
  ScannedPs1Card(const ScannedPs1Card&) = delete;
  ScannedPs1Card& operator=(const ScannedPs1Card&) = delete;

  ps1::CardServiceStatus Scan() { return card_.ScanPS1Card(); }
  ps1::TPs1Card& card() { return card_; }

  // SAVER is the number ls shows (1 for the first save) or a save's file name.
  std::optional<int> FindSaver(const std::string& saver) const {
    const std::vector<int> slots = card_.PS1SaverSlots();
    if (!saver.empty() && saver.size() <= 2 && saver.find_first_not_of("0123456789") == std::string::npos) {
      const int number = std::stoi(saver);
      if (number >= 1 && number <= static_cast<int>(slots.size())) return slots[static_cast<std::size_t>(number - 1)];
      return std::nullopt;
    }
    return card_.FindPS1SaverByName(saver);
  }

 private:
  link::TCardAccess& access_;
  ps1::TPs1Card card_;
};

}  // namespace

int ListPs1Savers(Context& context, bool json) {
  ScannedPs1Card ps1(**context.CardAccess());
  if (auto scanned = ps1.Scan(); !scanned) return context.Failed(scanned.message());
  const std::vector<int> slots = ps1.card().PS1SaverSlots();
  if (json) context.terminal().Print("[");
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // i counts listed savers, while slots[i] is the card slot, so the two numbers can differ.
    const ps1::TPs1FileitemRec& record = ps1.card().slot(slots[i]);
    const std::string title = TitleForTerminal(record.Title);
    if (json) {
      // Each object is printed on its own line, with a comma on all but the last, so together with
      // "[" and "]" the output forms one JSON array.
      context.terminal().Print("  {\"number\": " + std::to_string(i + 1) + ", \"slot\": " + std::to_string(slots[i]) +
                               ", \"name\": " + JsonText(record.FileName) + ", \"size\": " + std::to_string(record.Size) +
                               ", \"title\": " + JsonText(title) + "}" + (i + 1 < slots.size() ? "," : ""));
    } else {
      char line[200];
      // The columns are the number (width 2), the file name (left-aligned, width 21) and the size
      // (width 7). snprintf cuts a line longer than 199 characters.
      std::snprintf(line, sizeof line, "%2zu  %-21s %7u  %s", i + 1, record.FileName.c_str(), record.Size, title.c_str());
      context.terminal().Print(line);
    }
  }
  if (json) {
    context.terminal().Print("]");
  } else {
    context.terminal().Print(std::to_string(slots.size()) + " savers, " + std::to_string(ps1.card().FreePS1Slots()) +
                             " of 15 blocks free.");
  }
  return kExitOk;
}

int BackupPs1Saver(Context& context, const std::string& saver, const std::string& file) {
  ScannedPs1Card ps1(**context.CardAccess());
  if (auto scanned = ps1.Scan(); !scanned) return context.Failed(scanned.message());
  const std::optional<int> slot = ps1.FindSaver(saver);
  if (!slot) return context.Failed(std::string(kNoSaverSelected) + " (no saver '" + saver + "' on the PS1 card; see 'tq ls')");
  // The overwrite question is asked only after the saver has been found, so a wrong SAVER fails
  // without a question.
  if (std::filesystem::exists(file) &&
      !context.terminal().Confirm(file + ",\r\nExists on folder, do you want to overwrite it ?")) {
    return context.Failed("not overwritten: " + file);
  }
  // The progress handler is installed on the card's events before the export. EndProgress runs
  // whether or not the export succeeded.
  ps1.card().events().Onbarprocess = ProgressOnTerminal(context.terminal(), "BACKUP SAVER NOW...");
  const auto exported = ps1.card().ExportPS1Saver(file, *slot);
  context.terminal().EndProgress();
  if (!exported) return context.Failed(std::string(kBackupFail) + " " + exported.message());
  context.terminal().Print(kBackupComplete);
  return kExitOk;
}

int RestorePs1Saver(Context& context, const std::string& file) {
  // The file is read and checked before the card is scanned, so a bad file fails without touching
  // the card. Only NotPs1SaveFile gets the format text; every other error gets kCreateFail.
  auto info = ps1::ReadPs1SaverFile(file);
  if (!info) {
    const bool foreign = info.code() == ps1::CardServiceError::NotPs1SaveFile;
    return context.Failed(std::string(foreign ? kOnlySupport : kCreateFail) + " " + info.message());
  }
  ScannedPs1Card ps1(**context.CardAccess());
  if (auto scanned = ps1.Scan(); !scanned) return context.Failed(scanned.message());
  ps1::TPs1Card& card = ps1.card();

  // A saver of the same name is replaced, but only once the new one is known to fit in the space the
  // old one leaves, so a refused restore never loses the old saver.
  const std::optional<int> existing = card.FindPS1SaverByName(info->Name);
  int freed = 0;
  if (existing) {
    if (!context.terminal().Confirm("Saver \"" + info->Name + "\" Exist on Memory card,\r\nDo you want to overwrite it ?")) {
      return context.Failed(kCreateCancelled);
    }
    // The blocks of the old chain count as free for the fit check. For example, with 2 free and an
    // old saver of 3 blocks, a save needing 4 passes (5 ≥ 4), while one needing 6 is refused and
    // the old saver stays.
    auto chain = ps1::FollowChain(card.slots(), *existing);
    if (!chain) return context.Failed(std::string(kCreateFail) + " " + chain.message());
    freed = static_cast<int>(chain->size());
  }
  if (card.FreePS1Slots() + freed < info->Blocks) {
    return context.Failed(std::string(kNotEnoughSpace) + " (the save needs " + std::to_string(info->Blocks) +
                          " blocks; " + std::to_string(card.FreePS1Slots() + freed) + " are free)");
  }
  if (existing) {
    card.events().Onbarprocess = ProgressOnTerminal(context.terminal(), "DELETE OLD SAVER NOW...");
    // The slot is passed plus one, as the delete command below does.
    const auto deleted = card.DeletePS1Saver(*existing + 1);
    context.terminal().EndProgress();
    if (!deleted) return context.Failed(std::string(kCreateFail) + " " + deleted.message());
  }
  // This replaces the delete handler, so the import reports under its own caption.
  card.events().Onbarprocess = ProgressOnTerminal(context.terminal(), "CREATE SAVER NOW...");
  const auto imported = card.ImportPS1Saver(file);
  context.terminal().EndProgress();
  if (!imported) return context.Failed(std::string(kCreateFail) + " " + imported.message());
  context.terminal().Print(kCreateComplete);
  return kExitOk;
}

int DeletePs1Saver(Context& context, const std::string& saver) {
  ScannedPs1Card ps1(**context.CardAccess());
  if (auto scanned = ps1.Scan(); !scanned) return context.Failed(scanned.message());
  const std::optional<int> slot = ps1.FindSaver(saver);
  if (!slot) return context.Failed(std::string(kNoSaverSelected) + " (no saver '" + saver + "' on the PS1 card; see 'tq ls')");
  // The name is read before the delete, for the question.
  const std::string& name = ps1.card().slot(*slot).FileName;
  if (!context.terminal().Confirm("Delete Saver \"" + name + "\" ?")) return context.Failed("the saver was not deleted");
  ps1.card().events().Onbarprocess = ProgressOnTerminal(context.terminal(), "DELETE SAVER NOW...");
  const auto deleted = ps1.card().DeletePS1Saver(*slot + 1);
  context.terminal().EndProgress();
  if (!deleted) return context.Failed(std::string(kDeleteFail) + " " + deleted.message());
  context.terminal().Print(kDeleteComplete);
  return kExitOk;
}

TprocessBarEvent ProgressOnTerminal(Terminal& terminal, std::string_view caption) {
  // terminal is captured by reference, so it must outlive the returned event. The caption is
  // copied into a string because the view could dangle. Progress is shown relative to Min: with
  // Min 0, Max 15 and process 5, it shows 5 of 15. The fourth argument is ignored.
  return [&terminal, caption = std::string(caption)](int& Max, int& Min, int& process, bool&) {
    terminal.Progress(caption, process - Min, Max - Min);
  };
}

}  // namespace tq::cli
