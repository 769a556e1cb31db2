// The saver operations on a PS1 card, through the session's buttons: what the user is asked and
// told, and what the card's directory and data frames and the ".ps1" files hold afterwards.

#include "core/saves/ps1_flows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/link/link_recorder.h"
#include "core/saves/saver_session.h"
#include "core/saves/ps1_card_files.h"
#include "tests/support/card_bench.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_dialogs.h"

namespace tq::saves {
namespace {

using ::tq::testing::DialogEvent;
using ::tq::testing::DialogKind;
using ByteVector = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Bytes per card frame; a save's directory frame in a ".ps1" file is one such frame.
constexpr std::size_t kFrame = 128;
// Bytes per block, 64 frames; a save takes whole blocks, one per slot.
constexpr std::size_t kBlock = 8192;

// Thin wrapper used by the fixture and the refusal cases.
void WriteBytes(const std::string& path, const ByteVector& bytes) { ::tq::testing::WriteFileBytes(path, bytes); }

// Byte 127 is zeroed first because it seeds the XOR; the loop never reads it. Any edit to bytes
// 0–126 needs this call again, as the broken-chain and size-edit cases do.
void SetCheckByte(std::uint8_t* frame) {
  frame[127] = 0;
  for (int i = 0; i < 127; ++i) frame[127] ^= frame[i];
}

// A ".ps1" file: the first block's directory frame (51h, size = blocks × 8192, link FFFFh, name), then
// `blocks` blocks whose bytes tell the block and the offset, after "SC" and a title in the first frame.
ByteVector SaverFile(const std::string& name, int blocks, std::uint8_t seed) {
  // One directory frame plus the blocks; two blocks make 128 + 16384 = 16512 bytes.
  ByteVector file(kFrame + static_cast<std::size_t>(blocks) * kBlock);
  // Each data byte is seed + 7 × offset + block number, truncated to a byte, so blocks and savers
  // with different seeds differ and a swapped block shows.
  for (std::size_t i = kFrame; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(seed + i * 7 + i / kBlock);
  std::fill_n(file.begin(), kFrame, 0);
  file[0] = 0x51;
  // The size field: blocks × 8192.
  const std::uint32_t size = static_cast<std::uint32_t>(blocks) * kBlock;
  // Stored little-endian in bytes 4–7; two blocks, 16384 = 0x4000, give 00 40 00 00.
  for (int i = 0; i < 4; ++i) file[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  file[8] = file[9] = 0xFF;
  // The name starts at byte 10; nothing here limits its length.
  std::copy(name.begin(), name.end(), file.begin() + 10);
  // The check byte is set once the frame's other bytes are final; the data written next lies
  // outside frame 0.
  SetCheckByte(file.data());
  // "SC" opens the first data frame, right after the directory frame.
  file[kFrame] = 'S';
  file[kFrame + 1] = 'C';
  // Bytes 4–67 of the first data frame are cleared, then hold the name followed by " TITLE".
  std::fill_n(file.begin() + kFrame + 4, 64, 0);
  const std::string title = name + " TITLE";
  std::copy(title.begin(), title.end(), file.begin() + kFrame + 4);
  return file;
}

// Fixture with a PS1 card on the bench and an initialised session; unlike the image tests it does
// not open the card in SetUp, so tests can put savers on it first.
class Ps1SaverFlows : public ::testing::Test {
 public:
  void SetUp() override {
    bench_.InsertPs1Card();
    bench_.Start();
    auto initialised = session_.Initialise(transport_, clock_, bench_.workFolder().string() + "/");
    ASSERT_TRUE(initialised.ok()) << initialised.message();
    // Counts each rebuild of the saver list the session reports.
    session_.SetSaversRebuiltObserver([this] { ++lists_rebuilt_; });
  }

  std::string TempFile(const std::string& name) { return bench_.temp().file(name); }
  // Writes SaverFile to "<name>.ps1" in the temporary folder and returns that path.
  std::string WriteSaverFile(const std::string& name, int blocks, std::uint8_t seed) {
    const std::string path = TempFile(name + ".ps1");
    WriteBytes(path, SaverFile(name, blocks, seed));
    return path;
  }
  // Puts a saver on the card through the session's PS1 card, without the session's dialogs.
  void PutSaver(const std::string& name, int blocks, std::uint8_t seed) {
    // Works on the session's component directly, so no dialog events or outcome are produced.
    auto& component = session_.component();
    component.CardAccess().SelectCard(link::DetectedCard::PS1);
    // The card is selected and scanned before the import, which writes through session_.ps1Card().
    ASSERT_TRUE(session_.ps1Card().ScanPS1Card().ok());
    auto imported = tq::saves::ImportPs1SaverFromFile(session_.ps1Card(), WriteSaverFile(name, blocks, seed));
    // Fails the test at setup with the import's message rather than later with a wrong card.
    ASSERT_TRUE(imported.ok()) << imported.message();
  }
  // Opens the card as the user does with Enter.
  void OpenCard() {
    // OpenMedium scans the card and builds the saver list, which Choose and ListedNames read.
    ASSERT_TRUE(session_.OpenMedium(link::DetectedCard::PS1)) << dialogs_.Transcript();
    // Events and trace from opening are dropped, so each test's checks begin at its own button.
    dialogs_.ClearEvents();
    bench_.TakeTrace();
  }
  // The saver list's names, in list order.
  std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    // Each list entry's DirIndex indexes the catalog's PS1 saver index, whose Slots entry is the
    // card slot; that slot's FileName is the name.
    const auto& index = session_.catalog().Ps1SaverIndex();
    for (const auto& entry : session_.saverList().entries) {
      names.push_back(session_.ps1Card().slot(index.Slots[static_cast<std::size_t>(entry.DirIndex)]).FileName);
    }
    return names;
  }
  // Picks a saver by name, using its position in the list as the session's chosen index; an absent
  // name fails the test.
  void Choose(const std::string& name) {
    const auto names = ListedNames();
    const auto found = std::find(names.begin(), names.end(), name);
    ASSERT_NE(found, names.end()) << "no saver " << name << " in the list";
    session_.SetChosenIndex(static_cast<std::int32_t>(found - names.begin()));
  }
  ByteVector Card() const { return ::tq::testing::ReadFileBytes(bench_.cardPortImage()); }
  // Frame n spans bytes n × 128 to (n + 1) × 128; slot s's directory entry is frame s + 1.
  ByteVector Frame(const ByteVector& card, int frame) const {
    return ByteVector(card.begin() + static_cast<std::ptrdiff_t>(frame) * kFrame,
                      card.begin() + static_cast<std::ptrdiff_t>(frame + 1) * kFrame);
  }
  // Slot s's data is block s + 1, since block 0 holds the directory; slot 2 spans bytes 24576 to
  // 32767.
  ByteVector DataBlock(const ByteVector& card, int slot) const {
    return ByteVector(card.begin() + static_cast<std::ptrdiff_t>(slot + 1) * kBlock,
                      card.begin() + static_cast<std::ptrdiff_t>(slot + 2) * kBlock);
  }

  ::tq::testing::CardBench bench_;
  // Declared after bench_ because member initialisers run in declaration order and these take the
  // bench's parts.
  link::RecordingTransport transport_{bench_.adapter(), bench_.recorder()};
  link::RecordingClock clock_{bench_.clock(), bench_.recorder()};
  ::tq::testing::ScriptedDialogs dialogs_;
  // Built on dialogs_, declared just above.
  SaverSession session_{dialogs_};
  // Kept in the fixture so each test can check the end and reason of its button.
  FlowOutcome last_;  // how the last button ended
  int lists_rebuilt_ = 0;
};

// ---- LOAD_SAVER ----------------------------------------------------------------------------------

TEST_F(Ps1SaverFlows, LoadSaverWritesTheSaveIntoFreeSlotsAndListsIt) {
  // The old saver takes slot 0, so the new save must use the next free slots, 1 and 2.
  PutSaver("BASLUS-00001OLD", 1, 1);
  OpenCard();
  const ByteVector file = SaverFile("BESLES-00002NEW", 2, 9);
  const std::string path = TempFile("new.ps1");
  WriteBytes(path, file);
  // Answers with the path only; the ".ps1" dialog offers one filter.
  dialogs_.AnswerOpenFile(path);

  last_ = session_.LoadSaver();

  EXPECT_TRUE(last_.done()) << last_.reason;
  // Creation is followed by a scan, and the progress is hidden before the completion message.
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::OpenFile, path},
                                                         {DialogKind::ShowProgress, "CREATE SAVER NOW..."},
                                                         {DialogKind::ShowProgress, "SCAN CARD"},
                                                         {DialogKind::HideProgress, ""},
                                                         {DialogKind::Inform, "Create saver complete."}}))
      << dialogs_.Transcript();
  ASSERT_EQ(dialogs_.OpenRequests().size(), 1u);
  // The dialog filters by the upper-case pattern while defaulting to a lower-case extension.
  EXPECT_EQ(dialogs_.OpenRequests()[0].filters[0].pattern, "*.PS1");
  EXPECT_EQ(dialogs_.OpenRequests()[0].default_extension, ".ps1");
  EXPECT_EQ(dialogs_.OpenRequests()[0].initial_folder, session_.DialogFolder());

  // Slots 1 and 2: first block 51h linked to slot 2, last block 53h ending the chain.
  const ByteVector card = Card();
  EXPECT_EQ(card[2 * kFrame], 0x51);
  // Byte 8 of the first block's entry links to slot 2, the next block of the chain.
  EXPECT_EQ(card[2 * kFrame + 8], 2);
  EXPECT_EQ(card[3 * kFrame], 0x53);
  // The last block's link is FFh: the chain ends there.
  EXPECT_EQ(card[3 * kFrame + 8], 0xFF);
  // Each data block holds the file's block in order: the file's first block after its directory
  // frame goes to slot 1.
  EXPECT_EQ(DataBlock(card, 1), ByteVector(file.begin() + kFrame, file.begin() + kFrame + kBlock));
  EXPECT_EQ(DataBlock(card, 2), ByteVector(file.begin() + kFrame + kBlock, file.end()));
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"BASLUS-00001OLD", "BESLES-00002NEW"}));
  // Three blocks: one for the old saver and two for the new one.
  EXPECT_EQ(session_.saverList().TotalSize, 3 * kBlock);
  // The session announced at least one rebuild of its list.
  EXPECT_GT(lists_rebuilt_, 0);
}

// Files the flow refuses before the card is touched, with the text the user is shown.
struct LoadRefusal {
  // Names the instantiated test.
  const char* label;
  // The one message the user must be shown.
  const char* inform;
  // Prepares the card (before it is opened) and returns the file to load.
  std::function<std::string(Ps1SaverFlows&)> prepare;
};

class Ps1LoadRefusals : public Ps1SaverFlows, public ::testing::WithParamInterface<LoadRefusal> {};

// The card is prepared before OpenCard, so the opened list already includes any saver the case put
// on it.
TEST_P(Ps1LoadRefusals, LeaveTheCardAsItWas) {
  const std::string path = GetParam().prepare(*this);
  OpenCard();
  const ByteVector before = Card();
  dialogs_.AnswerOpenFile(path);

  last_ = session_.LoadSaver();

  // Refused: the card is untouched, no progress is left shown, and exactly the case's message
  // appears.
  EXPECT_EQ(last_.end, FlowOutcome::End::Refused);
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{GetParam().inform}) << dialogs_.Transcript();
  EXPECT_FALSE(dialogs_.ProgressVisible());
  EXPECT_EQ(Card(), before);
}

// A first frame that is not a save's first block gets the format message; a file one byte short of
// a block, and a save that needs more slots than are free, each get their own message.
INSTANTIATE_TEST_SUITE_P(
    Files, Ps1LoadRefusals,
    ::testing::Values(
        LoadRefusal{"NotAPs1SaveFile", "Only support (.PSS/.MEM) file format.",
                    [](Ps1SaverFlows& t) {
                      ByteVector file = SaverFile("BASLUS-00001X", 1, 3);
                      file[0] = 0x52;  // a later block's frame, not a save's first
                      const std::string path = t.TempFile("later.ps1");
                      WriteBytes(path, file);
                      return path;
                    }},
        LoadRefusal{"ShorterThanOneBlock", "Create saver Fail.",
                    [](Ps1SaverFlows& t) {
                      ByteVector file = SaverFile("BASLUS-00001X", 1, 3);
                      // 8319 = 128 + 8192 − 1, one byte short of a one-block save.
                      file.resize(8319);
                      const std::string path = t.TempFile("short.ps1");
                      WriteBytes(path, file);
                      return path;
                    }},
        LoadRefusal{"CardFull", "Not enough free space to create saver.",
                    [](Ps1SaverFlows& t) {
                      // 14 of the 15 slots (16 blocks less the directory block) are taken, so a
                      // two-block save cannot fit.
                      t.PutSaver("BASLUS-00001BIG", 14, 1);
                      return t.WriteSaverFile("BASLUS-00002TWO", 2, 5);
                    }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Ps1SaverFlows, LoadSaverOfAnExistingNameAsksAndNoKeepsTheOld) {
  // The file carries the same name as the saver already on the card, which triggers the overwrite
  // question.
  PutSaver("BASLUS-00001SAME", 1, 1);
  OpenCard();
  const ByteVector before = Card();
  dialogs_.AnswerOpenFile(WriteSaverFile("BASLUS-00001SAME", 1, 2));
  // Answering no cancels the load with its own message and leaves the card as it was.
  dialogs_.AnswerConfirm(false);

  last_ = session_.LoadSaver();

  EXPECT_EQ(dialogs_.Texts(DialogKind::Confirm),
            std::vector<std::string>{"Saver \"BASLUS-00001SAME\" Exist on Memory card,\r\nDo you want to overwrite it ?"});
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Create saver cancelled."});
  EXPECT_FALSE(last_.done());
  EXPECT_EQ(Card(), before);
}

TEST_F(Ps1SaverFlows, LoadSaverOfAnExistingNameReplacesItAfterYes) {
  PutSaver("BASLUS-00001SAME", 1, 1);
  // A second saver takes slot 1, so the replacement cannot use two adjacent slots.
  PutSaver("BASLUS-00002OTHER", 1, 2);
  OpenCard();
  const ByteVector file = SaverFile("BASLUS-00001SAME", 2, 7);
  const std::string path = TempFile("same.ps1");
  WriteBytes(path, file);
  dialogs_.AnswerOpenFile(path);
  dialogs_.AnswerConfirm(true);

  last_ = session_.LoadSaver();

  EXPECT_TRUE(last_.done()) << last_.reason;
  // The old saver is deleted and the card rescanned before the new one is created and the card
  // scanned again.
  EXPECT_EQ(dialogs_.Progress(), (std::vector<std::string>{"DELETE OLD SAVER NOW...", "SCAN CARD", "CREATE SAVER NOW...",
                                                           "SCAN CARD"}));
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Create saver complete."});
  // The old saver's slot 0 is free again and takes the new one's first block; slot 1 is the other saver.
  const ByteVector card = Card();
  // Frame 1 (slot 0, freed by the delete) is the new first block, linked to slot 2 because slot 1
  // holds the other saver.
  EXPECT_EQ(card[1 * kFrame], 0x51);
  EXPECT_EQ(card[1 * kFrame + 8], 2);
  EXPECT_EQ(DataBlock(card, 0), ByteVector(file.begin() + kFrame, file.begin() + kFrame + kBlock));
  // The second block landed in slot 2.
  EXPECT_EQ(DataBlock(card, 2), ByteVector(file.begin() + kFrame + kBlock, file.end()));
  auto names = ListedNames();
  // Sorted because this check is about which savers are listed, not their order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BASLUS-00001SAME", "BASLUS-00002OTHER"}));
}

// Replacing a saver by a bigger one that does not fit even in the old one's room must keep the old
// one: the room is tested before anything is deleted.
TEST_F(Ps1SaverFlows, LoadSaverThatCannotFitKeepsTheSaverItWasToReplace) {
  // Two slots for the saver to replace and 12 for another leave one free; after a delete there
  // would be three, and the new saver needs four.
  PutSaver("BASLUS-00001SAME", 2, 1);
  PutSaver("BASLUS-00002FILL", 12, 2);
  OpenCard();
  const ByteVector before = Card();
  // The replacement is four blocks, too big even with the old saver's room.
  dialogs_.AnswerOpenFile(WriteSaverFile("BASLUS-00001SAME", 4, 3));
  dialogs_.AnswerConfirm(true);

  last_ = session_.LoadSaver();

  // The refusal comes after the yes, yet the card is unchanged, so nothing was deleted.
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Not enough free space to create saver."});
  EXPECT_EQ(last_.end, FlowOutcome::End::Refused);
  EXPECT_EQ(Card(), before);
}

// The card deletes the old saver to make room for its successor; when the new one cannot be written
// (the user stops, the adapter goes away), the old one must come back, on the card or as a file.
TEST_F(Ps1SaverFlows, ReplaceThatCannotWriteTheNewSaverKeepsTheOldOne) {
  struct Case {
    const char* what;
    bool unplug;  // else the user asks to stop
    const char* said;
  };
  // In each case the outcome's reason must contain the case's text.
  const Case cases[] = {{"stopped", false, "was put back as it was"},
                        {"unplugged", true, "could not be put back on the card"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One card for both cases, a saver of its own for each.
    const std::string name = std::string("BASLUS-0000") + (c.unplug ? "2" : "1") + "SAME";
    PutSaver(name, 2, 1);
    OpenCard();
    Choose(name);
    // Finds the chosen saver's slot through the list entry and the catalog index, as ListedNames
    // does.
    const std::int32_t slot = session_.catalog().Ps1SaverIndex().Slots[static_cast<std::size_t>(
        session_.saverList().entries[static_cast<std::size_t>(session_.ChosenIndex())].DirIndex)];
    // The old saver's bytes are read before the load, to compare with what comes back.
    const auto old_saver = session_.ps1Card().ReadPS1Saver(slot);
    ASSERT_TRUE(old_saver.ok());
    dialogs_.AnswerOpenFile(WriteSaverFile(name, 2, 7));
    dialogs_.AnswerConfirm(true);
    // The hook acts once the creation's progress is shown and the gauge has reached 4, so the old
    // saver is already deleted.
    dialogs_.WhenGaugeMoves([&](std::int64_t done, std::int64_t) {
      const auto shown = dialogs_.Progress();
      if (shown.empty() || shown.back() != "CREATE SAVER NOW..." || done < 4) return;
      if (c.unplug) {
        // The adapter drops out after one more transfer, midway through writing the new saver.
        bench_.adapter().SetFaultPlan({.unplug_after = 1});
      } else {
        // The stop is asked for through the shared progress, as the Cancel button does.
        dialogs_.progress().Cancel();
      }
    });

    last_ = session_.LoadSaver();
    // The hook and the stop are cleared after the button, so neither carries into the next round
    // or the rescan.
    dialogs_.WhenGaugeMoves(nullptr);
    dialogs_.progress().Reset();

    // An unplugged adapter is a failure; a stop is a cancellation.
    EXPECT_EQ(last_.end, c.unplug ? FlowOutcome::End::Failed : FlowOutcome::End::Cancelled) << last_.reason;
    EXPECT_NE(last_.reason.find(c.said), std::string::npos) << last_.reason;
    // (An unplugged adapter is also reported by the scan that tried to put the old saver back.) A
    // stop is no failure: it shows no failure caption.
    const auto& informs = dialogs_.Informs();
    // Only the unplugged case shows the creation failure caption.
    const bool said_failed = std::find(informs.begin(), informs.end(), "Create saver Fail.") != informs.end();
    EXPECT_EQ(said_failed, c.unplug) << dialogs_.Transcript();
    if (c.unplug) {
      // The copy on the PC is the old saver as the card held it.
      const std::string kept = session_.DialogFolder() + "/" + name + ".ps1";
      EXPECT_NE(last_.reason.find(kept), std::string::npos) << last_.reason;
      // The file holds the old saver's bytes as read before the load.
      EXPECT_EQ(::tq::testing::ReadFileBytes(kept), *old_saver);
      // Puts the adapter back for the next round.
      bench_.adapter().Replug();
    } else {
      // Rescans so the search below sees the card after the put-back.
      ASSERT_TRUE(session_.RescanCard());
      const auto back = session_.ps1Card().FindPS1SaverByName(name);
      ASSERT_TRUE(back.has_value()) << "the old saver is not on the card";
      const auto now = session_.ps1Card().ReadPS1Saver(*back);
      ASSERT_TRUE(now.ok());
      // The frames' links follow the slots it went back to; the name, size and data are the old ones.
      EXPECT_EQ(ByteVector(now->begin() + kFrame, now->end()), ByteVector(old_saver->begin() + kFrame, old_saver->end()));
      // The size recorded in the slot is two blocks, as before.
      EXPECT_EQ(session_.ps1Card().slot(*back).Size, 2u * kBlock);
    }
    // Clears events so the next round's Informs start empty.
    dialogs_.ClearEvents();
  }
}

TEST_F(Ps1SaverFlows, LoadSaverWhoseWritesFailNeverSaysComplete) {
  OpenCard();
  // A three-block save, so the writes run long enough to reach the planned fault.
  dialogs_.AnswerOpenFile(WriteSaverFile("BASLUS-00001X", 3, 1));
  // Far enough in to pass the scan and fail among the frame writes.
  bench_.adapter().SetFaultPlan({.fail_transfer = 200});

  last_ = session_.LoadSaver();

  // Exactly one message, the failure caption, and never the completion one.
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Create saver Fail."}) << dialogs_.Transcript();
  EXPECT_FALSE(dialogs_.ProgressVisible());
  EXPECT_EQ(last_.end, FlowOutcome::End::Failed);
  // A failure always carries a reason.
  EXPECT_FALSE(last_.reason.empty());
}

TEST_F(Ps1SaverFlows, LoadSaverCancelledInTheDialogDoesNothing) {
  OpenCard();
  // nullopt answers as if the user closed the dialog without choosing.
  dialogs_.AnswerOpenFile(std::nullopt);
  last_ = session_.LoadSaver();
  // The open dialog appears with an empty text in the log and nothing else follows.
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::OpenFile, ""}}));
  // No link traffic: the card is not touched.
  EXPECT_TRUE(bench_.TakeTrace().empty());
}

// ---- BACKUP --------------------------------------------------------------------------------------

TEST_F(Ps1SaverFlows, BackupWritesTheChosenSaverInChainOrder) {
  PutSaver("BASLUS-00001ONE", 1, 1);
  PutSaver("BESLES-00002TWO", 2, 2);
  OpenCard();
  // The two-block saver in slots 1 and 2 is chosen, so the chain order matters.
  Choose("BESLES-00002TWO");
  const std::string path = TempFile("back.ps1");
  dialogs_.AnswerSaveFile(path);

  last_ = session_.Backup();

  EXPECT_TRUE(last_.done()) << last_.reason;
  // No overwrite question appears because the file does not exist yet.
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::SaveFile, path},
                                                         {DialogKind::ShowProgress, "BACKUP SAVER NOW..."},
                                                         {DialogKind::HideProgress, ""},
                                                         {DialogKind::Inform, "Saver backup complete."}}))
      << dialogs_.Transcript();
  EXPECT_EQ(session_.ChosenKey(), 1u);
  const ByteVector card = Card();
  ByteVector expected = Frame(card, 2);  // the directory frame as the card holds it (linked to slot 2)
  // The file's blocks follow the directory frame in chain order, slot 1 then slot 2.
  for (int slot : {1, 2}) {
    const ByteVector block = DataBlock(card, slot);
    expected.insert(expected.end(), block.begin(), block.end());
  }
  EXPECT_EQ(::tq::testing::ReadFileBytes(path), expected);
}

TEST_F(Ps1SaverFlows, BackupOverAnExistingFileAsksWithItsPath) {
  PutSaver("BASLUS-00001ONE", 1, 1);
  OpenCard();
  const std::string path = TempFile("there.ps1");
  // A three-byte file stands in the way; refusing the question leaves it untouched.
  WriteBytes(path, ByteVector{1, 2, 3});
  dialogs_.AnswerSaveFile(path);
  dialogs_.AnswerConfirm(false);

  last_ = session_.Backup();

  // The question names the full path; a no shows no message.
  EXPECT_EQ(dialogs_.Texts(DialogKind::Confirm),
            std::vector<std::string>{path + ",\r\nExists on folder, do you want to overwrite it ?"});
  EXPECT_EQ(dialogs_.Count(DialogKind::Inform), 0);
  EXPECT_EQ(::tq::testing::ReadFileBytes(path), (ByteVector{1, 2, 3}));

  dialogs_.ClearEvents();
  dialogs_.AnswerSaveFile(path);
  // With yes the file is replaced by one directory frame and one block.
  dialogs_.AnswerConfirm(true);
  last_ = session_.Backup();
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Saver backup complete."});
  EXPECT_EQ(::tq::testing::ReadFileBytes(path).size(), kFrame + kBlock);
}

TEST_F(Ps1SaverFlows, BackupOfABrokenChainFailsWithoutAFile) {
  PutSaver("BASLUS-00001TWO", 2, 1);
  // The first block's link points past the slots.
  ByteVector card = Card();
  // Slot 0's link (byte 8 of frame 1) is set to 0x30, a slot beyond the card.
  card[1 * kFrame + 8] = 0x30;
  // The check byte is recomputed so the frame stays consistent and only the link is wrong.
  SetCheckByte(&card[1 * kFrame]);
  // Written before OpenCard so the scan sees the broken chain.
  WriteBytes(bench_.cardPortImage(), card);
  OpenCard();
  const std::string path = TempFile("broken.ps1");
  dialogs_.AnswerSaveFile(path);

  last_ = session_.Backup();

  // The backup fails with its caption and leaves no file behind, not even a partial one.
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Saver backup Fail."});
  EXPECT_EQ(last_.end, FlowOutcome::End::Failed);
  EXPECT_FALSE(fs::exists(path));
}

// ---- DELETE --------------------------------------------------------------------------------------

TEST_F(Ps1SaverFlows, DeleteMarksEveryBlockDeletedAfterYes) {
  PutSaver("BASLUS-00001KEEP", 1, 1);
  // The saver to delete takes slots 1 and 2; the kept one stays in slot 0.
  PutSaver("BESLES-00002GONE", 2, 2);
  OpenCard();
  Choose("BESLES-00002GONE");
  const ByteVector before = Card();
  dialogs_.AnswerConfirm(true);

  last_ = session_.Delete();

  // The delete beeps and asks first, then deletes, scans and informs.
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::Beep, ""},
                                                         {DialogKind::Confirm, "Delete Saver \"BESLES-00002GONE\" ?"},
                                                         {DialogKind::ShowProgress, "DELETE SAVER NOW..."},
                                                         {DialogKind::ShowProgress, "SCAN CARD"},
                                                         {DialogKind::HideProgress, ""},
                                                         {DialogKind::Inform, "Delete complete."}}))
      << dialogs_.Transcript();
  const ByteVector card = Card();
  // The deleted forms of the first (51h) and last (53h) block marks.
  EXPECT_EQ(card[2 * kFrame], 0xA1);
  EXPECT_EQ(card[3 * kFrame], 0xA3);
  // Each changed entry gets a new check byte: the XOR of its bytes 0–126.
  for (int frame : {2, 3}) {
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < 127; ++i) check ^= card[static_cast<std::size_t>(frame) * kFrame + i];
    EXPECT_EQ(card[static_cast<std::size_t>(frame) * kFrame + 127], check) << "frame " << frame;
  }
  // Only the directory entries change; the data blocks keep their bytes.
  EXPECT_EQ(DataBlock(card, 1), DataBlock(before, 1));
  EXPECT_EQ(DataBlock(card, 2), DataBlock(before, 2));
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"BASLUS-00001KEEP"});
  // The chosen key is expected to be 0 after the delete, with one saver left.
  EXPECT_EQ(session_.ChosenKey(), 0u);
}

TEST_F(Ps1SaverFlows, DeleteAnsweredNoChangesNothing) {
  PutSaver("BASLUS-00001KEEP", 1, 1);
  OpenCard();
  const ByteVector before = Card();
  // No is the answer to the delete question; nothing is deleted, shown or scanned.
  dialogs_.AnswerConfirm(false);

  last_ = session_.Delete();

  EXPECT_EQ(dialogs_.Count(DialogKind::Inform), 0);
  EXPECT_EQ(dialogs_.Count(DialogKind::ShowProgress), 0);
  EXPECT_EQ(Card(), before);
  EXPECT_EQ(session_.saverList().Count, 1);
}

// An empty card lists no savers, so Backup, Delete and Edit show nothing and send nothing.
TEST_F(Ps1SaverFlows, ButtonsOnAnEmptyCardDoNothing) {
  OpenCard();
  last_ = session_.Backup();
  last_ = session_.Delete();
  last_ = session_.Edit();
  EXPECT_TRUE(dialogs_.events().empty()) << dialogs_.Transcript();
  EXPECT_TRUE(bench_.TakeTrace().empty());
}

// ---- EDIT ----------------------------------------------------------------------------------------

TEST_F(Ps1SaverFlows, EditWritesTheSavedCopyBackInPlaceOfTheSaver) {
  PutSaver("BASLUS-00001EDIT", 2, 1);
  OpenCard();
  // The editor receives a file path, checks it holds the whole saver, changes one byte and reports
  // it saved by returning true.
  dialogs_.AnswerHexEditor([](const std::string& path, const std::string&) {
    ByteVector copy = ::tq::testing::ReadFileBytes(path);
    EXPECT_EQ(copy.size(), kFrame + 2 * kBlock);
    // Byte 5 of the second data block.
    copy[kFrame + kBlock + 5] = 0xEE;  // a byte of the second block
    WriteBytes(path, copy);
    return true;
  });

  last_ = session_.Edit();

  EXPECT_TRUE(last_.done()) << last_.reason;
  // The editor is shown with "File :" followed by the saver's name.
  EXPECT_EQ(dialogs_.Texts(DialogKind::HexEditor), std::vector<std::string>{"File :BASLUS-00001EDIT"});
  EXPECT_EQ(dialogs_.Progress().front(), "SAVER LOADING...");
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Update complete."});
  EXPECT_FALSE(dialogs_.ProgressVisible());
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"BASLUS-00001EDIT"});
  // The saver was deleted and created again in the first free slots: the same two.
  const ByteVector card = Card();
  // The saver was created again in slots 0 and 1: a first block, then a last one.
  EXPECT_EQ(card[1 * kFrame], 0x51);
  EXPECT_EQ(card[2 * kFrame], 0x53);
  // The edited byte is byte 5 of slot 1's data block, block 2.
  EXPECT_EQ(card[2 * kBlock + 5], 0xEE);
}

TEST_F(Ps1SaverFlows, EditNotSavedLeavesTheCardAlone) {
  PutSaver("BASLUS-00001EDIT", 1, 1);
  OpenCard();
  const ByteVector before = Card();
  // Returning false means not saved: no message, and no write to the card.
  dialogs_.AnswerHexEditor([](const std::string&, const std::string&) { return false; });

  last_ = session_.Edit();

  EXPECT_EQ(dialogs_.Count(DialogKind::Inform), 0);
  EXPECT_EQ(Card(), before);
}

// A write-back that cannot be created must not cost the user the saver that was edited.
struct WriteBackRefusal {
  // Names the instantiated test.
  const char* label;
  // The one message the user must be shown.
  const char* inform;
  // Changes the editor's copy before it is written back.
  std::function<void(ByteVector&)> edit;
};

class Ps1WriteBackRefusals : public Ps1SaverFlows, public ::testing::WithParamInterface<WriteBackRefusal> {};

TEST_P(Ps1WriteBackRefusals, KeepTheEditedSaver) {
  // Two slots for the edited saver and 12 for another leave one slot free.
  PutSaver("BASLUS-00001EDIT", 2, 1);
  PutSaver("BASLUS-00002FILL", 12, 2);
  OpenCard();
  const ByteVector before = Card();
  dialogs_.AnswerHexEditor([this](const std::string& path, const std::string&) {
    ByteVector copy = ::tq::testing::ReadFileBytes(path);
    GetParam().edit(copy);
    WriteBytes(path, copy);
    return true;
  });

  last_ = session_.Edit();

  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{GetParam().inform}) << dialogs_.Transcript();
  // The write-back stops before deleting anything: the card is unchanged and both savers are still
  // listed.
  EXPECT_FALSE(last_.done());
  EXPECT_FALSE(dialogs_.ProgressVisible());
  EXPECT_EQ(Card(), before);
  EXPECT_EQ(session_.saverList().Count, 2);
}

// Four blocks need more than the one free slot plus the saver's own two; a zero first byte makes
// the copy no save's first block; a size field beyond its two blocks cannot be created.
INSTANTIATE_TEST_SUITE_P(
    Edits, Ps1WriteBackRefusals,
    ::testing::Values(WriteBackRefusal{"GrownPastTheFreeSlots", "Not enough free space to create saver.",
                                       [](ByteVector& copy) { copy.resize(kFrame + 4 * kBlock, 0x44); }},
                      WriteBackRefusal{"NoLongerAPs1SaveFile", "Only support (.PSS/.MEM) file format.",
                                       [](ByteVector& copy) { copy[0] = 0; }},
                      WriteBackRefusal{"SizeBeyondItsBlocks", "Create saver Fail.",
                                       [](ByteVector& copy) {
                                         // With bytes 4–7 read little-endian, the field becomes
                                         // 0x00084000, 540672 bytes or 66 blocks, while the file
                                         // holds two.
                                         copy[6] = 0x08;  // 0x08000 + ... : far more than two blocks
                                         // Keeps the check byte matching, so only the size is out
                                         // of line.
                                         SetCheckByte(copy.data());
                                       }}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tq::saves
