#pragma once
// Pulls the adapter out at every point of a card-writing operation and judges what is left: the
// operation must fail with a message and stop talking to the adapter, the PC files it read must stay
// as they were, and every erase block of the card must hold its old or its new content, except at
// most the one being rewritten when the link went away. Each cut is also classified by whether the
// card still mounts and which saves still read back.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/faults/guarded_transport.h"
#include "vadapter/virtual_adapter.h"

namespace tq::faults {

using Bytes = std::vector<std::uint8_t>;

struct OperationOutcome {
  bool ok = false;
  std::string message;
};

// The saves a card holds, by name, each as its export reads back (nullopt: listed but unreadable).
using SaveExports = std::map<std::string, std::optional<Bytes>>;
// nullopt: the card does not mount.
using CardSaves = std::optional<SaveExports>;

struct SweepSetup {
  std::string operation;
  std::string image;            // the card image file the operation writes
  std::size_t block_bytes = 0;  // an erase block as the image stores it (PS1: 64 frames)
  std::size_t page_bytes = 0;   // the unit a block is written in (page record or PS1 frame)
  // What each block holds, read from the image file as it is when called (old card, then new card).
  std::function<std::vector<std::string>()> block_roles;
  // PC folders whose files the operation must leave alone, and file names in them that are not the
  // user's (the block cache).
  std::vector<std::string> pc_folders;
  std::vector<std::string> ignored_files;
  // Brings the component to where the operation starts (mount, scan, staged change); runs with the
  // adapter plugged in and no faults. Fails the test through gtest assertions.
  std::function<void()> prepare;
  std::function<OperationOutcome()> run;
  std::function<CardSaves()> read_saves;
  // Runs after each cut with the adapter back and before the card is judged: the mount that finishes
  // a block rewrite the cut interrupted, as a console does at insertion. Unset: judged as left.
  std::function<void()> recover;
  // Blocks whose content means nothing between operations (the backup block a rewrite copies into);
  // they are not judged.
  std::vector<std::size_t> scratch_blocks;
  // Every cut must leave a card that mounts, every save the operation does not touch as it was, and
  // the operation's own saves as before, as after, or absent.
  bool require_consistent_saves = false;
  // Problems an independent check finds in the card image after a cut (and the recovering mount);
  // each is a violation. Unset: not checked.
  std::function<std::vector<std::string>(const Bytes& image)> check_image;

  // An operation of several commits passes through cards that are neither old nor new: `run` records
  // the card image after each of its commits but the last here. The sweep clears it before the run
  // without faults and keeps what that run recorded; a block may then also hold what it held in one
  // of those images. Null: one commit.
  std::vector<Bytes>* stage_images = nullptr;

  // Blocks that may be neither old nor new at a cut. More than one is a known finding: `allowance`
  // says which, so the table shows it and the test still holds.
  int allowed_mixed_blocks = 1;
  std::string allowance;
  // Transfers an operation may still make once the adapter is gone (the failing one included).
  std::int64_t allowed_transfers_after_unplug = 4;

  // Every cut point when the operation makes at most this many transfers, else a spread.
  std::int64_t every_cut_up_to = 500;
  int spread = 200;
};

struct SweepReport {
  std::string operation;
  std::int64_t transfers = 0;
  std::string cut_choice;
  std::int64_t cuts_tried = 0;
  int clean_failures = 0;       // failed, with a message
  int completed_anyway = 0;     // reported success and the card is complete (only later transfers lost)
  int mount_others_intact = 0;  // the card mounts and every save the operation does not touch reads back
  int max_mixed_blocks = 0;
  std::int64_t max_transfers_after_unplug = 0;
  // What the user is told: the failure message of a cut halfway through the operation.
  std::string sample_message;
  std::map<std::string, std::vector<std::int64_t>> outcomes;  // label -> the cuts that left it
  int tolerated_cuts = 0;               // cuts with more than one mixed block, within the allowance
  std::vector<std::string> tolerated;   // known findings within the allowance, one line per kind
  std::vector<std::string> violations;  // "k=...: what went wrong"
};

// Cut points for an operation of `transfers` transfers: all of them, or `spread` spread evenly
// through it plus the first and last five.
std::vector<std::int64_t> CutPoints(std::int64_t transfers, std::int64_t every_cut_up_to, int spread);

// Runs the sweep. The card image on disk is the old card when called and again when it returns.
SweepReport RunFaultSweep(const SweepSetup& sweep, vadapter::VirtualAdapter& adapter, GuardedTransport& guard);

}  // namespace tq::faults
