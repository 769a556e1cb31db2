// tq ls: the saver list of the medium, as the main window builds it when a medium is opened: number,
// name, size and title (Shift-JIS on the card, UTF-8 here; a two-line title with a space between its
// lines). --json adds the title's lines, each PS2 saver's files, or each PS1 save's first slot and
// block count.
// The numbers and names shown here are what backup and delete take as SAVER.

#include <cstdio>

#include "cli/commands.h"
#include "core/ps1/ps1_chain.h"
#include "core/saves/shown_text.h"
#include "core/saves/sjis.h"

namespace tq::cli {
namespace {

struct FileRow {
  std::string name;
  std::uint32_t size = 0;
};

struct SaverRow {
  int number = 0;
  std::string name;
  std::vector<std::string> title_lines;  // one, or two for a title with a line break
  std::uint32_t size = 0;
  std::vector<FileRow> files;  // PS2
  int slot = -1;               // PS1
  int blocks = 0;              // PS1
};

const scene::CatalogNode* Ps2DirectoryOf(saves::SaverSession& session, const scene::SaverEntry& entry) {
  const auto& catalog = session.catalog().CatalogList();
  if (entry.DirIndex < 0 || static_cast<std::size_t>(entry.DirIndex) >= catalog.size()) return nullptr;
  return &catalog[static_cast<std::size_t>(entry.DirIndex)];
}

std::optional<int> Ps1SlotOf(saves::SaverSession& session, const scene::SaverEntry& entry) {
  const scene::PS1SaverIndex& index = session.catalog().Ps1SaverIndex();
  if (entry.DirIndex < 0 || entry.DirIndex >= index.Count) return std::nullopt;
  const int slot = index.Slots[static_cast<std::size_t>(entry.DirIndex)];
  if (!ps1::IsValidSlot(slot)) return std::nullopt;
  return slot;
}

std::string TrimmedTitle(const std::string& raw) {
  std::string title = saves::SjisToUtf8(raw);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

// The lines are decoded one by one: the break may fall where no character of the other line ends.
std::vector<std::string> TitleLines(const scene::SaverEntry& entry) {
  if (entry.TitleBreak == 0 || entry.TitleBreak >= entry.Title.size()) return {TrimmedTitle(entry.Title)};
  return {TrimmedTitle(entry.Title.substr(0, entry.TitleBreak)), TrimmedTitle(entry.Title.substr(entry.TitleBreak))};
}

// The table shows a line break as a space.
std::string OneLineTitle(const std::vector<std::string>& lines) {
  std::string title;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    title += (title.empty() ? "" : " ") + line;
  }
  return title;
}

std::vector<SaverRow> SaverRows(saves::SaverSession& session) {
  std::vector<SaverRow> rows;
  const scene::SaverList& list = session.saverList();
  const auto& catalog = session.catalog().CatalogList();
  for (std::int32_t i = 0; i < list.Count; ++i) {
    const scene::SaverEntry& entry = list.entries[static_cast<std::size_t>(i)];
    SaverRow row;
    row.number = i + 1;
    row.name = SaverNameOf(session, entry);
    row.title_lines = TitleLines(entry);
    row.size = entry.Size;
    if (session.Ps1CardChosen()) {
      if (const auto slot = Ps1SlotOf(session, entry)) {
        row.slot = *slot;
        const auto chain = ps1::FollowChain(session.ps1Card().slots(), *slot);
        row.blocks = chain ? static_cast<int>(chain->size()) : ps1::BlocksForSize(entry.Size);
      }
    } else {
      // A saver's files follow its directory in the catalog, up to the next entry of the root.
      for (std::size_t n = static_cast<std::size_t>(entry.DirIndex) + 1; n < catalog.size() && !catalog[n].inRoot; ++n) {
        if (catalog[n].fileip.IsLiveFile()) row.files.push_back({catalog[n].fileip.name, catalog[n].fileip.Length()});
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Control characters, and bytes that are not part of a UTF-8 character (a name on the card may hold
// any byte), are escaped as the table shows them, so the output is always valid JSON and never drives
// the terminal it is printed on.
std::string JsonText(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "\"" + saves::VisibleText(quoted) + "\"";
}

std::string JsonRow(const SaverRow& row, bool ps1) {
  std::string json = "  {\"number\": " + std::to_string(row.number) + ", \"name\": " + JsonText(row.name) +
                     ", \"title\": " + JsonText(OneLineTitle(row.title_lines)) + ", \"title_lines\": [";
  for (std::size_t i = 0; i < row.title_lines.size(); ++i) json += (i ? ", " : "") + JsonText(row.title_lines[i]);
  json += "], \"size\": " + std::to_string(row.size);
  if (ps1) {
    json += ", \"slot\": " + std::to_string(row.slot) + ", \"blocks\": " + std::to_string(row.blocks);
  } else {
    json += ", \"files\": [";
    for (std::size_t i = 0; i < row.files.size(); ++i) {
      json += (i ? ", " : "") + std::string("{\"name\": ") + JsonText(row.files[i].name) +
              ", \"size\": " + std::to_string(row.files[i].size) + "}";
    }
    json += "]";
  }
  return json + "}";
}

class LsCommand final : public Command {
 public:
  const char* name() const override { return "ls"; }
  const char* help() const override { return "savers on the medium: number, name, size, title"; }
  CardUse cardUse() const override { return CardUse::Reads; }
  void Define(CLI::App& sub) override { sub.add_flag("--json", json_, "print JSON"); }

  int Run(Context& context) override {
    auto medium = context.OpenMedium(Context::Titles::Read);
    if (!medium) return context.Failed(medium.message());
    saves::SaverSession& session = **context.Session();
    const bool ps1 = session.Ps1CardChosen();
    const std::vector<SaverRow> rows = SaverRows(session);
    Terminal& terminal = context.terminal();
    if (json_) {
      terminal.Print("[");
      for (std::size_t i = 0; i < rows.size(); ++i) terminal.Print(JsonRow(rows[i], ps1) + (i + 1 < rows.size() ? "," : ""));
      terminal.Print("]");
      return kExitOk;
    }
    for (const SaverRow& row : rows) {
      char columns[160];
      const std::string name = saves::VisibleText(row.name);
      std::snprintf(columns, sizeof columns, "%2d  %-21s %7u  ", row.number, name.c_str(), row.size);
      std::string line = columns + saves::VisibleText(OneLineTitle(row.title_lines));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      terminal.Print(line);
    }
    if (ps1) {
      terminal.Print(std::to_string(rows.size()) + " savers, " +
                     std::to_string(session.ps1Card().FreePS1Slots()) + " of 15 blocks free.");
    } else {
      terminal.Print(std::to_string(rows.size()) + " savers, " + std::to_string(session.catalog().CardUsedBytes()) +
                     " of " + std::to_string(session.CardCapacityBytes()) + " bytes in use.");
    }
    return kExitOk;
  }

 private:
  bool json_ = false;
};

}  // namespace

std::string SaverNameOf(saves::SaverSession& session, const scene::SaverEntry& entry) {
  if (session.Ps1CardChosen()) {
    const auto slot = Ps1SlotOf(session, entry);
    return slot ? session.ps1Card().slot(*slot).FileName : std::string();
  }
  const scene::CatalogNode* directory = Ps2DirectoryOf(session, entry);
  return directory ? directory->fileip.name : std::string();
}

Status<CliError> ChooseSaver(saves::SaverSession& session, const std::string& saver) {
  const scene::SaverList& list = session.saverList();
  const bool digits = !saver.empty() && saver.size() <= 9 && saver.find_first_not_of("0123456789") == std::string::npos;
  if (digits) {
    const int number = std::stoi(saver);
    if (number >= 1 && number <= list.Count) {
      session.SetChosenIndex(number - 1);
      return {};
    }
  }
  for (std::int32_t i = 0; i < list.Count; ++i) {
    if (SaverNameOf(session, list.entries[static_cast<std::size_t>(i)]) == saver) {
      session.SetChosenIndex(i);
      return {};
    }
  }
  return CliFail(std::string(saves::text::kNoSaverSelected) + " (no saver '" + saver + "' on the card; see 'tq ls')");
}

std::unique_ptr<Command> MakeLsCommand() { return std::make_unique<LsCommand>(); }

}  // namespace tq::cli
