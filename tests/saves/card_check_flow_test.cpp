// "check card" in the main window: the check of the chosen card, the question before a repair with
// what was found, and the card left alone when the user says no.

#include <gtest/gtest.h>

#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

using ::tq::testing::DialogKind;
using ps2fs::fstest::CardImageView;
using ps2fs::fstest::Pattern;
using ps2fs::fstest::SetFatEntry;

// Has the top bit set, which LoseACluster's scan reads as in use, so a FAT entry given this value
// counts as allocated.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFFu;

class CheckCardTest : public SaverSessionTest {
 protected:
  // Each test starts from one saver of 3000 pattern bytes, written before the card is opened, and
  // keeps that saver's file bytes so either answer can be checked against them.
  void SetUp() override {
    SaverSessionTest::SetUp();
    PutSaver({"BESLES-00001", {{"DATA", Pattern(3000, 1)}}});
    OpenCard();
    saver_ = SaverFileOnCard("BESLES-00001");
  }

  // Marks the first free cluster in use with no file owning it.
  void LoseACluster() {
    const CardImageView view(Image());
    // Walks the FAT from entry 0 until an entry's top bit is clear; that entry is the first free
    // cluster.
    std::uint32_t free = 0;
    while ((view.Fat(free) & 0x80000000u) != 0) ++free;
    // A one-cluster chain that no directory entry points to is what the check reports as 1 lost
    // cluster.
    SetFatEntry(Image(), free, kEndOfChain);
  }

  ByteVector saver_;
};

TEST_F(CheckCardTest, SoundCardSaysSo) {
  const FlowOutcome outcome = session_.CheckCard();
  EXPECT_TRUE(outcome.done());
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"The card's file system is sound."}) << dialogs_.Transcript();
  EXPECT_EQ(dialogs_.Count(DialogKind::AskYesNo), 0);
}

struct RepairCase {
  const char* name;
  bool yes;
};

class CheckCardRepair : public CheckCardTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(CheckCardRepair, AsksWithWhatWasFoundAndRepairsOnlyAfterYes) {
  LoseACluster();
  // Taken after the damage and before the check, so a No can be compared byte for byte with the
  // card the check found.
  const ByteVector damaged = CardBytes();
  // The answer is queued before the flow runs; the flow reads it when it asks.
  dialogs_.AnswerYesNo(GetParam().yes);
  const FlowOutcome outcome = session_.CheckCard();

  const auto questions = dialogs_.Texts(DialogKind::AskYesNo);
  ASSERT_EQ(questions.size(), 1u) << dialogs_.Transcript();
  EXPECT_NE(questions[0].find("1 cluster(s) are marked in use but belong to no file or folder"), std::string::npos)
      << questions[0];
  EXPECT_NE(questions[0].find("Repair the card?"), std::string::npos) << questions[0];
  if (GetParam().yes) {
    EXPECT_TRUE(outcome.done());
    EXPECT_EQ(dialogs_.Informs(),
              std::vector<std::string>{"Freed 1 lost cluster(s).\nThe card was repaired; its file system is now sound."});
    // Cleared so a failing second check prints only its own dialogs.
    dialogs_.ClearEvents();
    EXPECT_TRUE(session_.CheckCard().done()) << dialogs_.Transcript();
  } else {
    EXPECT_FALSE(outcome.done());
    EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
    EXPECT_TRUE(CardBytes() == damaged) << "the card changed without a yes";
  }
  // Both answers must leave the one saver and its bytes in place and the progress box closed.
  EXPECT_EQ(SaverNames(), std::vector<std::string>{"BESLES-00001"});
  EXPECT_EQ(SaverFileOnCard("BESLES-00001"), saver_);
  EXPECT_FALSE(dialogs_.ProgressVisible());
}

INSTANTIATE_TEST_SUITE_P(Answers, CheckCardRepair,
                         ::testing::Values(RepairCase{"Yes", true}, RepairCase{"No", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::saves::testing
