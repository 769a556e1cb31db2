// LOAD_SAVER on a PS2 card: a save file onto the card, with the overwrite question, the free-space
// test and a failed import that must leave the card's savers as they were.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/common/bytes.h"
#include "core/saves/ps2_flow_steps.h"
#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

using ::tq::testing::DialogEvent;
using ::tq::testing::DialogKind;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;

constexpr std::int64_t kCapacity = 16384 * 512;

SaverContents MakeSaver(const std::string& name, std::uint8_t seed) {
  SaverContents contents;
  contents.name = name;
  contents.files = {{"ICON.SYS", IconSysBytes("T" + name, "_SCE8")}, {"DATA", Pattern(1500u + seed, seed)}};
  return contents;
}

// A save file whose second file header claims to be a directory: the import creates the saver and
// its first file, then fails.
ByteVector BrokenSaveFile(const std::string& name) {
  SaverContents contents;
  contents.name = name;
  contents.files = {{"FIRST", Pattern(2000, 5)}, {"SECOND", Pattern(100, 6)}};
  ByteVector file = BuildSaverFile(contents);
  StoreLe16(file.data() + 1536 + 512 + 2048, 0x8427);
  return file;
}

// A save file padded with bytes past what its headers announce, to `size` bytes in all.
ByteVector PaddedSaveFile(const SaverContents& contents, std::int64_t size) {
  ByteVector file = BuildSaverFile(contents);
  file.resize(static_cast<std::size_t>(size), 0xEE);
  return file;
}

class LoadSaverTest : public SaverSessionTest {
 protected:
  void Load(const std::string& path) {
    dialogs_.AnswerOpenFile(path);
    last_ = session_.LoadSaver();
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
    EXPECT_FALSE(dialogs_.ProgressVisible());
  }

  FlowOutcome last_;  // of the last Load
};

TEST_F(LoadSaverTest, CancelledDialogChangesNothing) {
  OpenCard();
  const ByteVector before = CardBytes();
  dialogs_.AnswerOpenFile(std::nullopt);
  session_.LoadSaver();
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::OpenFile, ""}}));
  ASSERT_EQ(dialogs_.OpenRequests().size(), 1u);
  const auto& request = dialogs_.OpenRequests()[0];
  // The two filters of ".psu" and ".psd" files come first; the other tools' formats follow.
  ASSERT_GE(request.filters.size(), 2u);
  EXPECT_TRUE(std::any_of(request.filters.begin() + 2, request.filters.end(),
                          [](const FileFilter& filter) { return filter.pattern == "*.max"; }));
  EXPECT_EQ(request.filters[0].description, "PS2 SINGLE RECORD(.psu)");
  EXPECT_EQ(request.filters[0].pattern, "*.psu");
  EXPECT_EQ(request.filters[1].description, "PS2 SINGLE RECORD(.psd)");
  EXPECT_EQ(request.filters[1].pattern, "*.psd");
  EXPECT_EQ(request.default_extension, ".psu");
  EXPECT_EQ(request.initial_folder, bench_.workFolder().string() + "/saver");
  EXPECT_TRUE(CardBytes() == before);
}

TEST_F(LoadSaverTest, NewSaverIsCreatedAndListed) {
  PutSaver(MakeSaver("BESLES-00001", 1));
  OpenCard();
  const int rebuilt = lists_rebuilt_;
  const SaverContents contents = MakeSaver("BESLES-00002", 2);
  Load(WriteSaveFile(contents));

  EXPECT_EQ(dialogs_.Progress(), (std::vector<std::string>{"CREATE SAVER NOW...", "SCAN CARD"}));
  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
  EXPECT_EQ(dialogs_.Count(DialogKind::Confirm), 0);
  EXPECT_EQ(SaverNames(), (std::vector<std::string>{"BESLES-00001", "BESLES-00002"}));
  EXPECT_EQ(session_.saverList().Count, 2);
  EXPECT_EQ(lists_rebuilt_, rebuilt + 1);
  EXPECT_EQ(session_.ChosenKey(), 0u);
  EXPECT_EQ(SummariseSaveFile(SaverFileOnCard("BESLES-00002")), SummariseSaveFile(BuildSaverFile(contents)));
}

// The command line runs the load straight after opening the card and vouches for that scan: the
// flow then reads nothing before it writes. The vouch stands only while nothing has written the card.
TEST_F(LoadSaverTest, AVouchedScanStandsForTheLookBeforeWritingUntilTheCardChanges) {
  PutSaver(MakeSaver("BESLES-00001", 1));
  PutSaver(MakeSaver("BESLES-00002", 2));
  const auto reads_of_load = [&](const std::string& name, bool vouch) {
    OpenCard();
    if (vouch) session_.TakeScanAsCurrent();
    const std::int64_t before = bench_.recorder().stats().page_reads;
    Load(WriteSaveFile(name + ".psu", BuildSaverFile(MakeSaver(name, 3))));
    return bench_.recorder().stats().page_reads - before;
  };
  const std::int64_t plain = reads_of_load("BESLES-00003", false);
  const std::int64_t vouched = reads_of_load("BESLES-00004", true);
  // The mount alone reads the superblock, the backup marker, the indirect FAT and 64 FAT pages.
  EXPECT_GE(plain - vouched, 68);
  EXPECT_EQ(SaverNames(), (std::vector<std::string>{"BESLES-00001", "BESLES-00002", "BESLES-00003", "BESLES-00004"}));

  // A saver deleted behind the catalog's back after the vouch: the flow looks again, finds no saver
  // of that name and creates it without asking to overwrite one that is gone.
  OpenCard();
  session_.TakeScanAsCurrent();
  const scene::CatalogNode* gone = session_.catalog().FindSaverDirectory("BESLES-00002");
  ASSERT_NE(gone, nullptr);
  ASSERT_TRUE(session_.component().DeleteSaver(gone->fileip).ok());
  ASSERT_TRUE(session_.component().CommitChanges().ok());
  const SaverContents again = MakeSaver("BESLES-00002", 7);
  Load(WriteSaveFile("again.psu", BuildSaverFile(again)));
  EXPECT_EQ(dialogs_.Count(DialogKind::Confirm), 0) << dialogs_.Transcript();
  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
  EXPECT_EQ(SummariseSaveFile(SaverFileOnCard("BESLES-00002")), SummariseSaveFile(BuildSaverFile(again)));
}

TEST_F(LoadSaverTest, EmptySaverIsCreated) {
  OpenCard();
  SaverContents empty;
  empty.name = "BESLES-EMPTY";
  Load(WriteSaveFile(empty));
  EXPECT_EQ(SaverNames(), std::vector<std::string>{"BESLES-EMPTY"});
  EXPECT_EQ(session_.saverList().Count, 0) << "a saver without files has nothing to show";
  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
}

TEST_F(LoadSaverTest, OverwriteAnsweredYesReplacesTheSaver) {
  PutSaver(MakeSaver("BESLES-00001", 1));
  OpenCard();
  const SaverContents newer = MakeSaver("BESLES-00001", 9);
  dialogs_.AnswerConfirm(true);
  Load(WriteSaveFile("newer.psu", BuildSaverFile(newer)));

  const std::vector<DialogEvent> opening = {
      {DialogKind::OpenFile, TempFile("newer.psu")},
      {DialogKind::Beep, ""},
      {DialogKind::Confirm, "Saver \"BESLES-00001\" Exist on Memory card,\r\nDo you want to overwrite it ?"},
      {DialogKind::ShowProgress, "DELETE OLD SAVER NOW..."}};
  ASSERT_GE(dialogs_.events().size(), opening.size());
  EXPECT_EQ(std::vector<DialogEvent>(dialogs_.events().begin(), dialogs_.events().begin() + 4), opening);
  EXPECT_EQ(dialogs_.Progress(),
            (std::vector<std::string>{"DELETE OLD SAVER NOW...", "CREATE SAVER NOW...", "SCAN CARD"}));
  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
  EXPECT_EQ(SaverNames(), std::vector<std::string>{"BESLES-00001"});
  EXPECT_EQ(SummariseSaveFile(SaverFileOnCard("BESLES-00001")), SummariseSaveFile(BuildSaverFile(newer)));
}

TEST_F(LoadSaverTest, OverwriteAnsweredNoLeavesTheCardAlone) {
  PutSaver(MakeSaver("BESLES-00001", 1));
  OpenCard();
  const ByteVector before = CardBytes();
  dialogs_.AnswerConfirm(false);
  Load(WriteSaveFile("newer.psu", BuildSaverFile(MakeSaver("BESLES-00001", 9))));
  EXPECT_EQ(dialogs_.Count(DialogKind::Confirm), 1);
  EXPECT_TRUE(dialogs_.Progress().empty());
  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
  EXPECT_TRUE(CardBytes() == before);
}

TEST_F(LoadSaverTest, NameOfAFileInsideASaverAsksNothing) {
  SaverContents holder;
  holder.name = "HOLDER";
  holder.files = {{"ICON.SYS", IconSysBytes("H", "_SCE8")}, {"BESLES-00001", Pattern(10, 1)}};
  PutSaver(holder);
  OpenCard();
  Load(WriteSaveFile(MakeSaver("BESLES-00001", 2)));
  EXPECT_EQ(dialogs_.Count(DialogKind::Confirm), 0);
  EXPECT_EQ(SaverNames(), (std::vector<std::string>{"HOLDER", "BESLES-00001"}));
  EXPECT_EQ(SummariseSaveFile(SaverFileOnCard("HOLDER")), SummariseSaveFile(BuildSaverFile(holder)));
}

struct SpaceCase {
  const char* name;
  std::int64_t below_free;  // how far the file's size lies below the free space
  bool created;
};

class LoadSaverSpace : public LoadSaverTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(LoadSaverSpace, FileMustBeSmallerThanTheFreeSpace) {
  const SpaceCase& c = GetParam();
  PutSaver(MakeSaver("BESLES-00001", 1));
  OpenCard();
  const std::int64_t free = kCapacity - session_.catalog().CardUsedBytes();
  const ByteVector before = CardBytes();
  Load(WriteSaveFile("big.psu", PaddedSaveFile(MakeSaver("BESLES-BIG", 3), free - c.below_free)));
  if (c.created) {
    EXPECT_EQ(SaverNames(), (std::vector<std::string>{"BESLES-00001", "BESLES-BIG"}));
    EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
  } else {
    EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Not enough free space to create saver."});
    EXPECT_TRUE(dialogs_.Progress().empty());
    EXPECT_TRUE(CardBytes() == before);
  }
  EXPECT_EQ(session_.ChosenKey(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoadSaverSpace,
                         ::testing::Values(SpaceCase{"ExactlyTheFreeSpace", 0, false},
                                           SpaceCase{"OneByteLess", 1, true},
                                           SpaceCase{"OneByteMore", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadSaverTest, OverwriteWithoutRoomKeepsTheOldSaver) {
  PutSaver(MakeSaver("BESLES-00001", 1));
  OpenCard();
  const ByteVector old_saver = SaverFileOnCard("BESLES-00001");
  // Free space counting the old saver's space as free: its files and its directory cluster.
  const std::int64_t old_space = 964 + 1501 + 1024;
  const std::int64_t free = kCapacity - session_.catalog().CardUsedBytes() + old_space;
  dialogs_.AnswerConfirm(true);
  Load(WriteSaveFile("big.psu", PaddedSaveFile(MakeSaver("BESLES-00001", 3), free)));
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Not enough free space to create saver."});
  EXPECT_TRUE(dialogs_.Progress().empty()) << "nothing may be deleted before the space test";
  EXPECT_EQ(SaverFileOnCard("BESLES-00001"), old_saver);
}

// With room for both, the old saver stays on the card until the new one is complete: a replace that
// fails leaves the card byte for byte as it was.
TEST_F(LoadSaverTest, FailedReplaceLeavesTheCardAsItWas) {
  PutSaver(MakeSaver("BESLES-00001", 1));
  PutSaver(MakeSaver("BESLES-00002", 2));
  OpenCard();
  const auto old_saver = SummariseSaveFile(SaverFileOnCard("BESLES-00001"));
  const auto card_before = CardBytes();
  dialogs_.AnswerConfirm(true);
  Load(WriteSaveFile("broken.psu", BrokenSaveFile("BESLES-00001")));

  const auto informs = dialogs_.Informs();
  ASSERT_EQ(informs.size(), 2u) << dialogs_.Transcript();
  EXPECT_EQ(informs[0], "Create saver Fail.");
  EXPECT_NE(informs[1].find("was left as it was"), std::string::npos) << informs[1];
  EXPECT_TRUE(CardBytes() == card_before) << "a failed replace changed the card";
  EXPECT_EQ(SummariseSaveFile(SaverFileOnCard("BESLES-00001")), old_saver);
  EXPECT_EQ(session_.saverList().Count, 2) << "the list shows the card as it is";
  EXPECT_FALSE(std::filesystem::exists(bench_.workFolder() / "tmp" / "~psdold._"));
}

// A card too full to hold a saver and its successor at once: the old saver makes room first, its
// copy kept aside on the PC until the new one is on the card, and put back when the new one fails.
struct FullCardCase {
  const char* name;
  bool broken;
  bool stopped = false;  // the user asks to stop halfway through writing the new saver
};

class LoadSaverOnAFullCard : public LoadSaverTest, public ::testing::WithParamInterface<FullCardCase> {};

TEST_P(LoadSaverOnAFullCard, ReplacesThroughAnAsideCopy) {
  const std::size_t half_card = 4500 * 1024;
  SaverContents old_saver{"BESLES-00001", {{"DATA", Pattern(half_card, 1)}}};
  SaverContents new_saver{"BESLES-00001", {{"DATA", Pattern(half_card, 2)}, {"MORE", Pattern(100, 3)}}};
  PutSaver(old_saver);
  OpenCard();
  ByteVector file = BuildSaverFile(new_saver);
  ASSERT_GT(static_cast<std::int64_t>(file.size()), kCapacity - session_.catalog().CardUsedBytes())
      << "the card must be too full for both savers";
  // The second file's header claims to be a directory: the import fails after the big first file.
  if (GetParam().broken) StoreLe16(file.data() + 1536 + 512 + half_card, 0x8427);
  if (GetParam().stopped) {
    dialogs_.WhenGaugeMoves([this](std::int64_t done, std::int64_t total) {
      const auto shown = dialogs_.Progress();
      if (!shown.empty() && shown.back() == text::kCreateSaverNow && done * 2 >= total) dialogs_.progress().Cancel();
    });
  }
  dialogs_.AnswerConfirm(true);
  Load(WriteSaveFile("full.psu", file));
  dialogs_.WhenGaugeMoves(nullptr);
  dialogs_.progress().Reset();  // as a front end does before the next operation

  EXPECT_EQ(SaverNames(), std::vector<std::string>{"BESLES-00001"});
  const auto on_card = SummariseSaveFile(SaverFileOnCard("BESLES-00001"));
  if (GetParam().stopped) {
    // A stop is no failure: no failure caption, only what became of the old saver.
    EXPECT_EQ(last_.end, FlowOutcome::End::Cancelled) << last_.reason;
    ASSERT_EQ(dialogs_.Informs().size(), 1u) << dialogs_.Transcript();
    EXPECT_NE(dialogs_.Informs()[0].find("put back"), std::string::npos) << dialogs_.Informs()[0];
    EXPECT_EQ(on_card, SummariseSaveFile(BuildSaverFile(old_saver)));
  } else if (GetParam().broken) {
    ASSERT_EQ(dialogs_.Informs().size(), 2u) << dialogs_.Transcript();
    EXPECT_NE(dialogs_.Informs()[1].find("put back"), std::string::npos) << dialogs_.Informs()[1];
    EXPECT_EQ(on_card, SummariseSaveFile(BuildSaverFile(old_saver)));
  } else {
    EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
    EXPECT_EQ(on_card, SummariseSaveFile(BuildSaverFile(new_saver)));
  }
  EXPECT_FALSE(std::filesystem::exists(bench_.workFolder() / "tmp" / "~psdold._"));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LoadSaverOnAFullCard,
                         ::testing::Values(FullCardCase{"NewSaverWritten", false},
                                           FullCardCase{"BrokenFilePutsTheOldBack", true},
                                           FullCardCase{"StoppedImportPutsTheOldBack", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The save file is read as the card takes it, so it may be gone by then: every way of writing the
// saver opens it before the card is changed, and a file that cannot be opened changes nothing.
struct GoneFileCase {
  const char* name;
  bool replacing;
  bool room_for_both;
};

class LoadSaverFromAGoneFile : public LoadSaverTest, public ::testing::WithParamInterface<GoneFileCase> {};

TEST_P(LoadSaverFromAGoneFile, ChangesNothing) {
  PutSaver(MakeSaver("BESLES-00001", 1));
  OpenCard();
  const ByteVector card_before = CardBytes();
  const CatalogNode* old = GetParam().replacing ? session_.catalog().FindSaverDirectory("BESLES-00001") : nullptr;
  // Too large for both savers at once, the replace goes through the aside copy.
  const std::int64_t free = kCapacity - session_.catalog().CardUsedBytes();
  const std::uint64_t size = GetParam().room_for_both ? 4000u : static_cast<std::uint64_t>(free);
  const std::string gone = TempFile("gone.psu");

  const SaverWriteResult written = WriteSaverInPlace(
      session_, PsuSource::OfFile(gone, size), old, SaverWriteTexts{text::kDeleteOldSaverNow, text::kCreateSaverNow});
  EXPECT_EQ(written.outcome, SaverWriteOutcome::Failed);
  EXPECT_EQ(written.problem, "The save file " + gone + " cannot be read.");
  EXPECT_FALSE(written.old_saver_lost);
  EXPECT_TRUE(dialogs_.Progress().empty()) << dialogs_.Transcript();
  EXPECT_TRUE(CardBytes() == card_before) << "the card was changed for a file that cannot be read";
  EXPECT_FALSE(std::filesystem::exists(bench_.workFolder() / "tmp" / "~psdold._"));
}

INSTANTIATE_TEST_SUITE_P(Ways, LoadSaverFromAGoneFile,
                         ::testing::Values(GoneFileCase{"NewSaver", false, true},
                                           GoneFileCase{"ReplaceWithRoomForBoth", true, true},
                                           GoneFileCase{"ReplaceThroughAnAsideCopy", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadSaverTest, FailedImportLeavesNothingForTheNextCommit) {
  PutSaver(MakeSaver("BESLES-00001", 1));
  OpenCard();
  Load(WriteSaveFile("broken.psu", BrokenSaveFile("BESLES-BROKEN")));
  EXPECT_EQ(dialogs_.Informs().front(), "Create saver Fail.");
  EXPECT_EQ(SaverNames(), std::vector<std::string>{"BESLES-00001"});

  // The next change commits its own work only, never the failed import's half saver.
  dialogs_.AnswerConfirm(true);
  session_.SetChosenIndex(0);
  session_.Delete();
  EXPECT_TRUE(SaverNames().empty()) << dialogs_.Transcript();
}

}  // namespace
}  // namespace tq::saves::testing
