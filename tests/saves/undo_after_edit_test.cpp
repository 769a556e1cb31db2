// Undo after EDIT's write-back, the one card change only the desktop program makes: the card comes
// back byte for byte on a PS2 card, a SmartMedia card and a PS1 card, and only the blocks (frames)
// the write-back rewrote travel again.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/media/undo_last_write.h"
#include "core/saves/ps1_card_files.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

using ps2fs::fstest::Pattern;
using ps2fs::fstest::ReadFileBytes;
using ps2fs::fstest::WriteFileBytes;

const auto kYes = [](const std::string&) { return true; };

// Flips a byte of the edited copy: the 100th byte of the first run of `marker` in it.
void ChangeCopyAt(const std::string& path, const ByteVector& marker) {
  ByteVector copy = ReadFileBytes(path);
  const auto at = std::search(copy.begin(), copy.end(), marker.begin(), marker.end());
  ASSERT_NE(at, copy.end()) << "the copy does not hold the saver's data";
  at[100] ^= 0x5A;
  WriteFileBytes(path, copy);
}

class UndoAfterPs2Edit : public SaverSessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UndoAfterPs2Edit, PutsTheCardBackByteForByte) {
  if (GetParam()) UseFormattedCard(16384, true);
  const ByteVector data = Pattern(5000, 3);
  PutSaver(SaverContents{"BESLES-00001EDIT", {{"ICON.SYS", IconSysBytes("EDIT", "_SCE8")}, {"DATA", data}}});
  PutSaver(SaverContents{"BESLES-00002KEEP", {{"DATA", Pattern(3000, 9)}}});
  OpenCard();
  ChooseSaver("BESLES-00001EDIT");
  const ByteVector before = CardBytes();

  dialogs_.AnswerHexEditor([&](const std::string& path, const std::string&) {
    ChangeCopyAt(path, ByteVector(data.begin(), data.begin() + 64));
    return true;
  });
  ASSERT_TRUE(session_.Edit().done()) << dialogs_.Transcript();
  ASSERT_FALSE(CardBytes() == before);
  auto& access = session_.component().CardAccess();
  bench_.TakeTrace();

  auto undone = media::UndoLastWrite(access, kYes);
  ASSERT_TRUE(undone.ok()) << undone.message();
  EXPECT_TRUE(CardBytes() == before) << "the card differs from the one before the edit";
  // Only the blocks the write-back rewrote travel again, not the whole card.
  EXPECT_GT(undone->units, 0u);
  EXPECT_LT(undone->units, 40u);
  if (!GetParam()) {
    const auto erased = ps2fs::fstest::BlocksErased(bench_.TakeTrace());
    EXPECT_FALSE(erased.empty());
    EXPECT_LE(erased.size(), undone->units);
  }

  // Taken back once: a second undo has nothing to take back.
  auto again = media::UndoLastWrite(access, kYes);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.code(), media::MediaError::NothingToUndo);
}

INSTANTIATE_TEST_SUITE_P(Media, UndoAfterPs2Edit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SmartMedia" : "Ps2Card"; });

TEST(UndoAfterPs1Edit, PutsTheCardBackByteForByte) {
  ::tq::testing::CardBench bench;
  link::RecordingTransport transport{bench.adapter(), bench.recorder()};
  link::RecordingClock clock{bench.clock(), bench.recorder()};
  ::tq::testing::ScriptedDialogs dialogs;
  SaverSession session{dialogs};
  bench.InsertPs1Card();
  bench.Start();
  ASSERT_TRUE(session.Initialise(transport, clock, bench.workFolder().string() + "/").ok());
  auto& access = session.component().CardAccess();
  access.SelectCard(link::DetectedCard::PS1);
  ASSERT_TRUE(session.ps1Card().ScanPS1Card().ok());
  for (int i = 0; i < 2; ++i) {
    const std::string file = bench.temp().file("saver" + std::to_string(i) + ".ps1");
    WriteFileBytes(file, ps1::testing::MakeSaverFile("BASLUS-0000" + std::to_string(i) + "EDIT", 2 * 8192, 2, i + 1));
    ASSERT_TRUE(tq::saves::ImportPs1SaverFromFile(session.ps1Card(), file).ok());
  }
  ASSERT_TRUE(session.OpenMedium(link::DetectedCard::PS1)) << dialogs.Transcript();
  session.SetChosenIndex(1);
  const ByteVector before = ReadFileBytes(bench.cardPortImage());

  dialogs.AnswerHexEditor([](const std::string& path, const std::string&) {
    ByteVector copy = ReadFileBytes(path);
    copy[128 + 8192 + 77] ^= 0xA5;  // a byte of the second block
    WriteFileBytes(path, copy);
    return true;
  });
  ASSERT_TRUE(session.Edit().done()) << dialogs.Transcript();
  ASSERT_FALSE(ReadFileBytes(bench.cardPortImage()) == before);

  auto undone = media::UndoLastWrite(access, kYes);
  ASSERT_TRUE(undone.ok()) << undone.message();
  EXPECT_TRUE(undone->ps1);
  EXPECT_TRUE(ReadFileBytes(bench.cardPortImage()) == before) << "the card differs from the one before the edit";
}

}  // namespace
}  // namespace tq::saves::testing
