/*
 * Judges how an operation survives a pulled adapter by running it once without faults and then
 * once per cut point. RunFaultSweep first records the old card image, its block roles, a snapshot
 * of the PC files and the saves. The clean run then gives the transfer count, the new image, any
 * stage images and the new saves. CutPoints turns the transfer count into cuts. For each cut, the
 * old card is patched back, the adapter is told to unplug after k transfers, and the operation
 * runs under a GuardedTransport budget. Each block is compared with the old, new and stage images,
 * the saves are judged, and every finding goes into the SweepReport.
 */
#include "tests/faults/fault_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/file_bytes.h"

namespace tq::faults {
namespace fs = std::filesystem;

namespace {

using PcSnapshot = std::map<std::string, Bytes>;

// Far more than a scan and an export of every save of an 8 MB card take.
constexpr std::int64_t kReadBackBudget = 2'000'000;

// Maps each regular file's full path to its bytes, so two snapshots can be compared path by path.
// The error_code overload turns a missing or unreadable folder into no entries rather than an
// exception.
PcSnapshot SnapshotPcFiles(const SweepSetup& sweep) {
  PcSnapshot snapshot;
  for (const std::string& folder : sweep.pc_folders) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      // Only the file name is matched, so an ignored name is skipped in every subfolder.
      if (std::find(sweep.ignored_files.begin(), sweep.ignored_files.end(), name) != sweep.ignored_files.end()) continue;
      snapshot[entry.path().string()] = testing::ReadFileBytes(entry.path().string());
    }
  }
  return snapshot;
}

// What changed among the PC files, "" when nothing did.
std::string PcFileChanges(const PcSnapshot& before, const PcSnapshot& after) {
  // Removed and changed files come from walking `before`, created ones from walking `after`. Both
  // follow map order, so the same change always gives the same text, for example " changed
  // /pc/input.bin;".
  std::string changes;
  for (const auto& [path, bytes] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      changes += " removed " + path + ";";
    } else if (found->second != bytes) {
      changes += " changed " + path + ";";
    }
  }
  for (const auto& [path, bytes] : after) {
    if (!before.contains(path)) changes += " created " + path + ";";
  }
  return changes;
}

// Reads a whole file into `bytes`, reusing its memory: a sweep reads the card image after every cut.
void ReadFileInto(const std::string& path, Bytes& bytes) {
  // Opened at the end, so tellg gives the size; a file that does not open gives size 0 and an
  // empty result.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  bytes.resize(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Shrinks to what was actually read, in case the file is shorter than tellg reported.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
}

// Callers keep from + count within both vectors; the range is not checked here.
bool SameRange(const Bytes& a, const Bytes& b, std::size_t from, std::size_t count) {
  return std::equal(a.begin() + static_cast<std::ptrdiff_t>(from), a.begin() + static_cast<std::ptrdiff_t>(from + count),
                    b.begin() + static_cast<std::ptrdiff_t>(from));
}

// Erased means every byte in the range is 0xFF.
bool AllErased(const Bytes& bytes, std::size_t from, std::size_t count) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + count), [](std::uint8_t b) { return b == 0xFF; });
}

// Puts the old card back, rewriting only the blocks the last run changed (the image stays open in the
// adapter, so it is patched in place).
void RestoreOldCard(const std::string& path, const Bytes& old_image, const Bytes& current, std::size_t block_bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  // A failed ASSERT only returns from this function; callers check HasFatalFailure afterwards.
  ASSERT_TRUE(file.is_open()) << path;
  // With different sizes the block offsets cannot be compared, so the whole old image is written
  // from offset 0.
  if (current.size() != old_image.size()) {
    file.write(reinterpret_cast<const char*>(old_image.data()), static_cast<std::streamsize>(old_image.size()));
  } else {
    // Relies on the image being a whole number of blocks, which RunFaultSweep checks first. If
    // only blocks 10 and 11 of 64 differ, only two blocks are written.
    for (std::size_t at = 0; at < old_image.size(); at += block_bytes) {
      if (SameRange(old_image, current, at, block_bytes)) continue;
      file.seekp(static_cast<std::streamoff>(at));
      file.write(reinterpret_cast<const char*>(old_image.data() + at), static_cast<std::streamsize>(block_bytes));
    }
  }
  file.flush();
  // Checking after the flush catches a write that failed on the way to the file.
  ASSERT_TRUE(file.good()) << path;
}

// How a block that is neither old nor new looks, page by page.
std::string DescribeMixedBlock(const Bytes& current, const Bytes& old_image, const Bytes& new_image, std::size_t at,
                               const SweepSetup& sweep) {
  // `written` counts the leading pages that already equal the new content.
  const std::size_t pages = sweep.block_bytes / sweep.page_bytes;
  if (AllErased(current, at, sweep.block_bytes)) return "erased";
  // Flash: erased, then programmed page by page from the first. A PS1 card: frames replaced one by
  // one, in any order. Anything else is a page that is neither.
  std::size_t written = 0;
  while (written < pages && SameRange(current, new_image, at + written * sweep.page_bytes, sweep.page_bytes)) ++written;
  // Example with 16 pages: pages 0 to 4 new and 5 to 15 all 0xFF gives "half written". New and old
  // pages in any order gives "partly rewritten". Any other page gives "garbled".
  bool rest_erased = true;
  bool every_page_old_or_new = true;
  for (std::size_t p = 0; p < pages; ++p) {
    const std::size_t page_at = at + p * sweep.page_bytes;
    if (p >= written) rest_erased = rest_erased && AllErased(current, page_at, sweep.page_bytes);
    every_page_old_or_new = every_page_old_or_new && (SameRange(current, old_image, page_at, sweep.page_bytes) ||
                                                      SameRange(current, new_image, page_at, sweep.page_bytes));
  }
  if (rest_erased) return "half written";
  if (every_page_old_or_new) return "partly rewritten";
  return "garbled";
}

// The role comes from block_roles and the state from DescribeMixedBlock. Text() is both the
// violation entry and the set key that groups kinds.
struct MixedBlock {
  std::string role;
  std::string state;
  bool unchanged = false;  // its old and new content are the same: rewritten for nothing

  std::string Text() const { return role + " block " + state + (unchanged ? " (rewritten with its old content)" : ""); }
};

// One or two kinds of mixed block are named one by one; more (a card erased before it is written)
// by the states and roles they share, so the label does not change with every block reached.
std::string DescribeMixedBlocks(const std::vector<MixedBlock>& mixed) {
  if (mixed.empty()) return "each block old or new";
  std::set<std::string> kinds;
  std::set<std::string> states;
  std::set<std::string> roles;
  for (const MixedBlock& m : mixed) {
    kinds.insert(m.Text());
    states.insert(m.state);
    roles.insert(m.role);
  }
  std::string label;
  // Example: {"data block erased", "directory block half written"} gives both joined by " + ".
  // Three or more kinds with states {erased, half written} and roles {data, directory} give
  // "erased/half written blocks of data, directory".
  if (kinds.size() <= 2) {
    for (const std::string& kind : kinds) label += (label.empty() ? "" : " + ") + kind;
    return label;
  }
  for (const std::string& state : states) label += (label.empty() ? "" : "/") + state;
  label += " blocks of ";
  bool first = true;
  for (const std::string& role : roles) {
    label += (first ? "" : ", ") + role;
    first = false;
  }
  return label;
}

// mounts is false only when the saves read back as nullopt. others_intact and changed_damaged are
// filled only for a card that mounts.
struct SaveVerdict {
  bool mounts = false;
  bool others_intact = false;
  int changed_damaged = 0;  // saves the operation changes that are neither as before nor as after
  std::string text;
};

SaveVerdict JudgeSaves(const CardSaves& old_saves, const CardSaves& new_saves, const CardSaves& current) {
  SaveVerdict verdict;
  if (!current) {
    verdict.text = "does not mount";
    return verdict;
  }
  verdict.mounts = true;
  const SaveExports none;
  // A card whose old or new saves did not mount counts as having no saves on that side.
  const SaveExports& before = old_saves ? *old_saves : none;
  const SaveExports& after = new_saves ? *new_saves : none;
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) names.insert(name);
  for (const auto& [name, bytes] : after) names.insert(name);

  int untouched = 0;
  int untouched_damaged = 0;
  // Damaged saves whose export succeeds, with other bytes: a backup would carry them unnoticed.
  int untouched_silent = 0;
  int changed_silent = 0;
  int changed = 0;
  int as_before = 0;
  int as_after = 0;
  int damaged = 0;
  // The names are the union of old and new saves. A save is untouched when it is present on both
  // sides, readable, and has equal bytes.
  for (const std::string& name : names) {
    const auto was = before.find(name);
    const auto will = after.find(name);
    const auto now = current->find(name);
    const bool was_there = was != before.end();
    const bool will_be_there = will != after.end();
    const bool is_there = now != current->end();
    if (was_there && will_be_there && was->second && was->second == will->second) {
      ++untouched;
      // Damaged means gone, unreadable or different now; silent means it still exports, with other
      // bytes.
      if (!is_there || now->second != was->second) {
        ++untouched_damaged;
        if (is_there && now->second) ++untouched_silent;
      }
      continue;
    }
    ++changed;
    // A save absent on a side matches that side only by being absent now; a present one must read
    // back readable and equal. Matching before is checked first.
    const bool matches_before = was_there ? (is_there && now->second && now->second == was->second) : !is_there;
    const bool matches_after = will_be_there ? (is_there && now->second && now->second == will->second) : !is_there;
    if (matches_before) {
      ++as_before;
    } else if (matches_after) {
      ++as_after;
    } else {
      ++damaged;
      if (is_there && now->second) ++changed_silent;
    }
  }
  // Saves present now that neither the old nor the new card listed.
  int unknown = 0;
  for (const auto& [name, bytes] : *current) {
    if (!names.contains(name)) ++unknown;
  }

  auto silent = [](int count) {
    return count == 0 ? std::string() : " (" + std::to_string(count) + " export without error, with other bytes)";
  };
  // True also when there are no untouched saves at all.
  verdict.others_intact = untouched_damaged == 0;
  verdict.changed_damaged = damaged;
  verdict.text = "mounts";
  // Example: 3 untouched saves with one gone and 1 changed save equal to its new bytes gives
  // "mounts, 1 of 3 other saves damaged, changed saves as after".
  if (untouched > 0) {
    verdict.text += untouched_damaged == 0 ? ", other saves intact"
                                           : ", " + std::to_string(untouched_damaged) + " of " +
                                                 std::to_string(untouched) + " other saves damaged" +
                                                 silent(untouched_silent);
  }
  if (changed > 0) {
    if (damaged > 0) {
      verdict.text += ", " + std::to_string(damaged) + " of " + std::to_string(changed) + " changed saves damaged" +
                      silent(changed_silent);
    } else if (as_after == 0) {
      verdict.text += ", changed saves as before";
    } else if (as_before == 0) {
      verdict.text += ", changed saves as after";
    } else {
      verdict.text += ", changed saves partly as before, partly as after";
    }
  }
  if (unknown > 0) verdict.text += ", " + std::to_string(unknown) + " unknown saves";
  return verdict;
}

OperationOutcome RunWithBudget(const SweepSetup& sweep, GuardedTransport& guard, std::int64_t budget,
                               bool& exceeded) {
  // The budget goes back to 0, the value the clean run uses, on both the normal and the exceeded
  // path. The next call then starts without this limit.
  exceeded = false;
  guard.SetBudget(budget);
  try {
    OperationOutcome outcome = sweep.run();
    guard.SetBudget(0);
    return outcome;
  } catch (const TransferBudgetExceeded& stopped) {
    guard.SetBudget(0);
    exceeded = true;
    return {false, stopped.what()};
  }
}

// Reading a damaged card back must end too; a reader that loops counts as a card that does not mount.
CardSaves ReadSavesWithBudget(const SweepSetup& sweep, GuardedTransport& guard, bool& exceeded) {
  exceeded = false;
  guard.SetBudget(kReadBackBudget);
  try {
    CardSaves saves = sweep.read_saves();
    guard.SetBudget(0);
    return saves;
  } catch (const TransferBudgetExceeded&) {
    guard.SetBudget(0);
    exceeded = true;
    // nullopt is the same verdict JudgeSaves gives a card that does not mount.
    return std::nullopt;
  }
}

// Old roles win, and "unused" slots take the new role. Example: old {dir, unused} and new {dir,
// data, data} give {dir, data, data}.
std::vector<std::string> MergeRoles(const std::vector<std::string>& old_roles, const std::vector<std::string>& new_roles) {
  std::vector<std::string> roles = old_roles;
  roles.resize(std::max(old_roles.size(), new_roles.size()), "unused");
  for (std::size_t b = 0; b < new_roles.size(); ++b) {
    if (roles[b] == "unused") roles[b] = new_roles[b];
  }
  return roles;
}

}  // namespace

// The set removes duplicates and sorts the cuts. Example: 1000 transfers with spread 200 give
// 1..5, 996..1000 and 5, 10, ..., 1000, which is 208 cuts because 5 and 1000 repeat.
std::vector<std::int64_t> CutPoints(std::int64_t transfers, std::int64_t every_cut_up_to, int spread) {
  std::set<std::int64_t> cuts;
  if (transfers <= every_cut_up_to) {
    for (std::int64_t k = 1; k <= transfers; ++k) cuts.insert(k);
  } else {
    for (std::int64_t k = 1; k <= 5; ++k) {
      cuts.insert(k);
      cuts.insert(transfers + 1 - k);
    }
    // The max keeps each cut at least 1 when transfers * i / spread rounds down to 0.
    for (int i = 1; i <= spread; ++i) cuts.insert(std::max<std::int64_t>(1, transfers * i / spread));
  }
  return {cuts.begin(), cuts.end()};
}

SweepReport RunFaultSweep(const SweepSetup& sweep, vadapter::VirtualAdapter& adapter, GuardedTransport& guard) {
  SweepReport report;
  report.operation = sweep.operation;
  const Bytes old_image = testing::ReadFileBytes(sweep.image);
  // Also keeps the block division and block loops below well defined.
  if (old_image.empty() || sweep.block_bytes == 0 || old_image.size() % sweep.block_bytes != 0) {
    ADD_FAILURE() << sweep.operation << ": the card image " << sweep.image << " is not a whole number of blocks";
    return report;
  }
  const std::vector<std::string> old_roles = sweep.block_roles();
  const PcSnapshot pc_before = SnapshotPcFiles(sweep);
  // Each read and run starts from a fresh plug-in.
  adapter.Replug();
  const CardSaves old_saves = sweep.read_saves();

  // The clean run tells how many transfers the operation makes and what the new card looks like.
  adapter.Replug();
  sweep.prepare();
  // prepare fails through ASSERTs, which only leave the lambda, so the sweep checks for a fatal
  // failure itself.
  if (::testing::Test::HasFatalFailure()) return report;
  bool exceeded = false;
  // Cleared so only the clean run's stages count. Copied at the next step, because every faulted
  // run records into the same vector again.
  if (sweep.stage_images != nullptr) sweep.stage_images->clear();
  std::int64_t start = adapter.transfers();
  const OperationOutcome clean = RunWithBudget(sweep, guard, 0, exceeded);
  const std::vector<Bytes> stages = sweep.stage_images != nullptr ? *sweep.stage_images : std::vector<Bytes>{};
  // Transfers are the growth of the adapter's own counter during the run.
  report.transfers = adapter.transfers() - start;
  if (!clean.ok) {
    ADD_FAILURE() << sweep.operation << ": the run without faults failed: " << clean.message;
    return report;
  }
  const Bytes new_image = testing::ReadFileBytes(sweep.image);
  EXPECT_NE(new_image, old_image) << sweep.operation << " did not change the card";
  // block_roles reads the image as it is now, so here it sees the new card.
  const std::vector<std::string> roles = MergeRoles(old_roles, sweep.block_roles());
  if (const std::string changes = PcFileChanges(pc_before, SnapshotPcFiles(sweep)); !changes.empty()) {
    report.violations.push_back("run without faults:" + changes);
  }
  adapter.Replug();
  const CardSaves new_saves = sweep.read_saves();

  const std::vector<std::int64_t> cuts = CutPoints(report.transfers, sweep.every_cut_up_to, sweep.spread);
  report.cuts_tried = static_cast<std::int64_t>(cuts.size());
  report.cut_choice = report.transfers <= sweep.every_cut_up_to
                          ? "every cut 1.." + std::to_string(report.transfers)
                          : std::to_string(cuts.size()) + " cuts: 1..5, " + std::to_string(sweep.spread) +
                                " spread evenly, last 5";
  std::map<std::string, std::vector<std::int64_t>> tolerated;
  const std::size_t blocks = old_image.size() / sweep.block_bytes;

  // Starting from the new image makes the first restore rewrite only the blocks the clean run
  // changed.
  Bytes current = new_image;
  for (const std::int64_t k : cuts) {
    // Every cut starts from the old card, a fresh plug-in and the same prepare step as the clean
    // run.
    RestoreOldCard(sweep.image, old_image, current, sweep.block_bytes);
    if (::testing::Test::HasFatalFailure()) return report;
    adapter.Replug();
    sweep.prepare();
    if (::testing::Test::HasFatalFailure()) return report;

    adapter.SetFaultPlan({.unplug_after = k});
    start = adapter.transfers();
    // An operation that keeps retrying after the adapter is gone is stopped here rather than hanging.
    const OperationOutcome outcome = RunWithBudget(sweep, guard, report.transfers + 64, exceeded);
    // Example: k=10 with 13 transfers counted gives 3. The value is clamped at 0 when the
    // operation stopped before transfer k.
    const std::int64_t after_unplug = std::max<std::int64_t>(0, adapter.transfers() - start - k);
    adapter.Replug();
    if (sweep.recover) sweep.recover();
    ReadFileInto(sweep.image, current);
    const std::string at = "k=" + std::to_string(k) + ": ";

    // The blocks: old, new, or (at most the allowed number) in between.
    bool all_old = true;
    bool all_new = true;
    std::vector<MixedBlock> mixed;
    const bool same_size = current.size() == old_image.size();
    if (!same_size) report.violations.push_back(at + "the card image changed size");
    for (std::size_t b = 0; same_size && b < blocks; ++b) {
      // Scratch blocks are neither counted as mixed nor allowed to spoil all_old or all_new.
      if (std::find(sweep.scratch_blocks.begin(), sweep.scratch_blocks.end(), b) != sweep.scratch_blocks.end()) continue;
      const std::size_t offset = b * sweep.block_bytes;
      const bool is_old = SameRange(current, old_image, offset, sweep.block_bytes);
      const bool is_new = SameRange(current, new_image, offset, sweep.block_bytes);
      all_old = all_old && is_old;
      all_new = all_new && is_new;
      // A stage only counts when its image has the same size as the card.
      const bool is_stage = !is_old && !is_new && std::any_of(stages.begin(), stages.end(), [&](const Bytes& stage) {
        return stage.size() == current.size() && SameRange(current, stage, offset, sweep.block_bytes);
      });
      if (!is_old && !is_new && !is_stage) {
        // A block rewritten with the content it had is exposed to the cut for nothing.
        const bool unchanged = SameRange(old_image, new_image, offset, sweep.block_bytes);
        mixed.push_back({roles[b], DescribeMixedBlock(current, old_image, new_image, offset, sweep), unchanged});
      }
    }
    const int mixed_count = static_cast<int>(mixed.size());
    report.max_mixed_blocks = std::max(report.max_mixed_blocks, mixed_count);
    report.max_transfers_after_unplug = std::max(report.max_transfers_after_unplug, after_unplug);

    if (outcome.ok) {
      if (all_new) {
        ++report.completed_anyway;
      } else {
        report.violations.push_back(at + "reported success but the card is not the new card");
      }
    } else if (outcome.message.empty()) {
      report.violations.push_back(at + "failed without a message");
    } else {
      ++report.clean_failures;
      // Cuts run in ascending order, so this keeps the message of the first cut at or past the
      // middle.
      if (report.sample_message.empty() && k >= report.transfers / 2) {
        report.sample_message = "k=" + std::to_string(k) + ": \"" + outcome.message + "\"";
      }
      // At k = transfers every transfer went through before the unplug, so failing there is a
      // violation.
      if (k >= report.transfers) report.violations.push_back(at + "failed after every transfer went through: " + outcome.message);
    }
    if (exceeded) report.violations.push_back(at + outcome.message + " (kept talking to a pulled adapter)");
    if (after_unplug > sweep.allowed_transfers_after_unplug) {
      report.violations.push_back(at + std::to_string(after_unplug) + " transfers after the adapter was pulled");
    }
    if (mixed_count > sweep.allowed_mixed_blocks) {
      std::string blocks_text;
      for (const MixedBlock& m : mixed) blocks_text += " [" + m.Text() + "]";
      report.violations.push_back(at + std::to_string(mixed_count) + " blocks neither old nor new:" + blocks_text);
    } else if (mixed_count > 1) {
      ++report.tolerated_cuts;
      tolerated[sweep.allowance].push_back(k);
    }
    if (const std::string changes = PcFileChanges(pc_before, SnapshotPcFiles(sweep)); !changes.empty()) {
      report.violations.push_back(at + "PC files:" + changes);
    }

    // Classification: does the card mount, and which saves read back.
    std::string label;
    SaveVerdict saves;
    // An all-old or all-new card reuses the saves already read; only a mixed card is read back,
    // under the budget.
    if (all_old) {
      saves = JudgeSaves(old_saves, new_saves, old_saves);
      label = "card unchanged";
    } else if (all_new) {
      saves = JudgeSaves(old_saves, new_saves, new_saves);
      label = "card complete";
    } else {
      bool endless = false;
      saves = JudgeSaves(old_saves, new_saves, ReadSavesWithBudget(sweep, guard, endless));
      if (endless) report.violations.push_back(at + "reading the card back did not end");
      label = DescribeMixedBlocks(mixed);
      label += "; " + saves.text;
    }
    if (saves.mounts && saves.others_intact) ++report.mount_others_intact;
    // Requires a mounting card, intact untouched saves and no damaged changed save.
    if (sweep.require_consistent_saves && !(saves.mounts && saves.others_intact && saves.changed_damaged == 0)) {
      report.violations.push_back(at + "the saves are not each old, new or absent: " + saves.text);
    }
    if (sweep.check_image) {
      for (const std::string& problem : sweep.check_image(current)) report.violations.push_back(at + problem);
    }
    report.outcomes[label].push_back(k);
  }

  // Each list of cuts is ascending, so front and back give the first and last cut.
  for (const auto& [why, ks] : tolerated) {
    report.tolerated.push_back(why + " (" + std::to_string(ks.size()) + " cuts, k=" + std::to_string(ks.front()) +
                               ".." + std::to_string(ks.back()) + ")");
  }
  // Leaves the old card on disk as RunFaultSweep promises, then plugs back in.
  RestoreOldCard(sweep.image, old_image, current, sweep.block_bytes);
  adapter.Replug();
  return report;
}

}  // namespace tq::faults
