// The whole-card image flows of PS2 cards through the session: an image write cut by an unplug says
// which blocks it reached and leaves a card that reads as unformatted, and the same write run again
// completes the card; a misfit image is refused before the question.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {
using ::testing::Contains;
using ::testing::HasSubstr;

class CardImageFlowTest : public SaverSessionTest {
 protected:
  // Two savers on the card, dumped to "card.ps2"; then the card is replaced by an erased one.
  void DumpCardAndEraseIt() {
    SaverContents one;
    one.name = "BASLUS-20001ONE";
    one.files = {{"DATA", ps2fs::fstest::Pattern(5000, 1)}};
    SaverContents two;
    two.name = "BASLUS-20002TWO";
    two.files = {{"DATA", ps2fs::fstest::Pattern(70000, 2)}};
    PutSaver(one);
    PutSaver(two);
    OpenCard();
    dialogs_.AnswerSaveFile(TempFile("card.ps2"));
    ASSERT_TRUE(session_.ReadCardImage().done()) << dialogs_.Transcript();
    original_ = CardBytes();
    bench_.InsertErasedPs2Card(16384);
  }

  FlowOutcome WriteImage() {
    dialogs_.AnswerOpenFile(TempFile("card.ps2"));
    dialogs_.AnswerYesNo(true);
    return session_.WriteCardImage({});
  }

  ByteVector original_;
};

// Where the adapter goes away, in transfers from the start of the write: deep inside the blocks
// after 0, and while block 0 (written last) is read back.
struct Cut {
  const char* name;
  std::int64_t unplug_after;
  const char* where;
  bool block0_erased;  // the card reads as unformatted meanwhile
};

TEST_F(CardImageFlowTest, AnUnplugMidWriteSaysWhereAndARerunCompletesTheCard) {
  DumpCardAndEraseIt();
  const std::int64_t start = bench_.adapter().transfers();
  std::int64_t before_block0 = 0;  // transfers up to the write of block 0, which comes last
  dialogs_.WhenGaugeMoves([&](std::int64_t done, std::int64_t total) {
    if (total == 1024 && done == 1023) before_block0 = bench_.adapter().transfers() - start;
  });
  ASSERT_TRUE(WriteImage().done()) << dialogs_.Transcript();
  dialogs_.WhenGaugeMoves(nullptr);
  ASSERT_EQ(CardBytes(), original_);

  // Block 0 takes an erase, 16 programmed pages and 16 pages read back: 65 transfers.
  const Cut cuts[] = {{"middle", before_block0 / 2, "of 1024 was written: blocks 1 to ", true},
                      {"block0", before_block0 + 40, "while block 0 was written: blocks 1 to 1023 hold the image", false}};
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    bench_.InsertErasedPs2Card(16384);
    bench_.adapter().SetFaultPlan({0, cut.unplug_after});
    const FlowOutcome cut_short = WriteImage();
    EXPECT_EQ(cut_short.end, FlowOutcome::End::Failed);
    EXPECT_THAT(cut_short.reason, HasSubstr(cut.where));
    EXPECT_THAT(cut_short.reason, HasSubstr("Write the image again to complete it."));
    EXPECT_THAT(dialogs_.Informs(), Contains("CARD WRITE NOT COMPLETE."));
    const ByteVector half = CardBytes();
    if (cut.block0_erased) {
      EXPECT_TRUE(std::all_of(half.begin(), half.begin() + 16 * 528, [](std::uint8_t b) { return b == 0xFF; }))
          << "block 0 must stay erased until the rest of the card holds the image";
    }

    bench_.adapter().Replug();
    ASSERT_TRUE(WriteImage().done()) << dialogs_.Transcript();
    EXPECT_EQ(CardBytes(), original_);
  }
}

TEST_F(CardImageFlowTest, AMisfitImageIsRefusedBeforeTheQuestion) {
  OpenCard();
  ps2fs::fstest::WriteFileBytes(TempFile("small.ps2"), ByteVector(528 * 8192, 0xFF));
  const ByteVector before = CardBytes();
  dialogs_.AnswerOpenFile(TempFile("small.ps2"));
  const FlowOutcome refused = session_.WriteCardImage({});
  EXPECT_EQ(refused.end, FlowOutcome::End::Refused);
  EXPECT_EQ(refused.reason,
            "the image holds 8192 pages (4 MB) and the card is a card of 8 MB (16384 pages in blocks of 16)");
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"This image does not fit the card."});
  EXPECT_EQ(dialogs_.Count(::tq::testing::DialogKind::AskYesNo), 0);
  EXPECT_EQ(CardBytes(), before);
}

// A read stopped by the user (CANCEL in the progress box, Ctrl-C in tq) ends as a stop, not as a
// failure: no image file, and the user is told so without the failure text.
TEST_F(CardImageFlowTest, AStoppedReadWritesNoImageAndIsNoFailure) {
  OpenCard();
  dialogs_.WhenGaugeMoves([this](std::int64_t done, std::int64_t) {
    if (done == 10) dialogs_.progress().Cancel();
  });
  const std::string image = TempFile("stopped.ps2");
  dialogs_.AnswerSaveFile(image);
  const FlowOutcome stopped = session_.ReadCardImage();
  EXPECT_EQ(stopped.end, FlowOutcome::End::Cancelled) << dialogs_.Transcript();
  EXPECT_THAT(stopped.reason, HasSubstr("stopped after 10 of 1024 blocks"));
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Card reading stopped; \"" + image + "\" was not written."});
  EXPECT_FALSE(std::filesystem::exists(image));
  EXPECT_FALSE(dialogs_.ProgressVisible());
}

}  // namespace
}  // namespace tq::saves::testing
