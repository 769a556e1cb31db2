// EDIT on a PS2 card: the hex editor's copy of a saver (or of one file) and its write-back, which
// must never lose the saver it replaces.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/common/bytes.h"
#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

using ::tq::testing::DialogKind;
using ps2fs::fstest::BlocksErased;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;
using ps2fs::fstest::ReadFileBytes;
using ps2fs::fstest::WriteFileBytes;

// Tests EDIT: the session copies the chosen saver, or one of its files, to a scratch file, hands
// it to a scripted hex editor and, when the editor reports it saved, writes the copy back to the
// card. TwoFiles builds savers of ICON.SYS and two patterned files, with seed varying the data so
// that two savers differ. EditTest's Edit queues the editor action and checks the script was used
// up and progress hidden. FillCard writes the image directly to shrink free space. The tests cover
// an unsaved edit, unchanged, renamed and replacing write-backs, a copy that fails to import,
// short space, a nearly full card, a blocked scratch path and a single-file edit.
SaverContents TwoFiles(const std::string& name, std::uint8_t seed = 1) {
  SaverContents contents;
  contents.name = name;
  // B uses seed + 1, so with seed 5 A is made from 5 and B from 6.
  contents.files = {{"ICON.SYS", IconSysBytes("T" + name, "_SCE8")}, {"A", Pattern(1024, seed)}, {"B", Pattern(1500, seed + 1)}};
  return contents;
}


class EditTest : public SaverSessionTest {
 protected:
  // A fixed path under the work folder's tmp folder, where the session puts its copy.
  std::string Scratch() const { return bench_.workFolder().string() + "/tmp/~psd._"; }

  void Edit(::tq::testing::ScriptedDialogs::HexEditorAction action) {
    dialogs_.AnswerHexEditor(std::move(action));
    session_.Edit();
    // A script left unused would mean the session never opened the editor.
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
    EXPECT_FALSE(dialogs_.ProgressVisible());
  }

  // Marks every free cluster of the card in use except the first `keep_free`, in the image itself.
  void FillCard(int keep_free) {
    // Rescans first, so the cluster limit read from the volume matches the image about to be
    // changed.
    ASSERT_TRUE(session_.RescanCard());
    const std::uint32_t limit = session_.component().Volume().Fat().ClusterLimit();
    const ps2fs::fstest::CardImageView view(Image());
    std::fstream image(Image(), std::ios::binary | std::ios::in | std::ios::out);
    for (std::uint32_t c = 0; c < limit; ++c) {
      // A set top bit marks a cluster already in use; only free ones are counted or filled.
      if ((view.Fat(c) & 0x80000000u) != 0) continue;
      // The first keep_free free clusters are passed over and stay free.
      if (keep_free > 0) {
        --keep_free;
        continue;
      }
      std::uint8_t used[4];
      StoreLe32(used, 0xFFFFFFFFu);
      // Each FAT page holds 128 four-byte entries, so entry c lies at 4 * (c % 128) within its
      // page; for c = 130 that is byte 8.
      image.seekp(static_cast<std::streamoff>(view.FatPageOf(c)) * 528 + 4 * (c % 128));
      image.write(reinterpret_cast<const char*>(used), 4);
    }
    ASSERT_TRUE(image.good());
  }
};

TEST_F(EditTest, NotSavedInTheEditorLeavesTheCardAlone) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  const ByteVector before = CardBytes();
  std::string edited_path;
  // Returning false tells the session the editor did not save.
  Edit([&](const std::string& path, const std::string&) {
    edited_path = path;
    return false;
  });
  EXPECT_EQ(edited_path, Scratch());
  EXPECT_EQ(dialogs_.Progress(), std::vector<std::string>{"SAVER LOADING..."});
  // The editor caption is "File :" followed by the saver's name.
  EXPECT_EQ(dialogs_.Texts(DialogKind::HexEditor), std::vector<std::string>{"File :BESLES-00001"});
  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
  EXPECT_TRUE(CardBytes() == before);
  // The copy is the saver as a save file.
  EXPECT_EQ(SummariseSaveFile(ReadFileBytes(Scratch())), SummariseSaveFile(BuildSaverFile(TwoFiles("BESLES-00001"))));
}

TEST_F(EditTest, SavedUnchangedRecreatesTheSameSaver) {
  PutSaver(TwoFiles("BESLES-00001"));
  PutSaver(TwoFiles("BESLES-00002", 5));
  OpenCard();
  ChooseSaver("BESLES-00001");
  // The summary is taken before the edit so the rewritten saver can be compared with it.
  const auto before = SummariseSaveFile(SaverFileOnCard("BESLES-00001"));
  bench_.TakeTrace();
  Edit([](const std::string&, const std::string&) { return true; });

  EXPECT_EQ(dialogs_.Progress(), (std::vector<std::string>{"SAVER LOADING...", "SAVER UPDATE...", "SCAN CARD"}));
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Update complete."});
  // Blocks were erased, so the saver was really written again rather than skipped as unchanged.
  EXPECT_FALSE(BlocksErased(bench_.TakeTrace()).empty()) << "the saver was written again";
  // Same files in the same order with the same time stamps.
  EXPECT_EQ(SummariseSaveFile(SaverFileOnCard("BESLES-00001")), before);
  EXPECT_EQ(SaverNames().size(), 2u);
  EXPECT_EQ(session_.saverList().Count, 2);
}

TEST_F(EditTest, RenamedCopyLeavesTheOldSaverAndAddsANewOne) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  Edit([](const std::string& path, const std::string&) {
    ByteVector file = ReadFileBytes(path);
    // Byte 64 + 11 is the last character of "BESLES-00001", so the name begins at offset 64 of the
    // copy.
    file[64 + 11] = '9';  // BESLES-00001 -> BESLES-00009
    WriteFileBytes(path, file);
    return true;
  });
  // The new name is free on the card, so no overwrite question is asked.
  EXPECT_EQ(dialogs_.Count(DialogKind::Confirm), 0);
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Update complete."});
  EXPECT_EQ(SaverNames(), (std::vector<std::string>{"BESLES-00001", "BESLES-00009"}));
  auto renamed = SummariseSaveFile(SaverFileOnCard("BESLES-00009"));
  ASSERT_FALSE(renamed.empty());
  // With the name set back, the new saver must match the old one in every other field.
  renamed[0].name = "BESLES-00001";
  EXPECT_EQ(renamed, SummariseSaveFile(SaverFileOnCard("BESLES-00001")));
}

TEST_F(EditTest, CopyRenamedToAnotherSaverAsksBeforeReplacingIt) {
  PutSaver(TwoFiles("BESLES-00001"));
  PutSaver(TwoFiles("BESLES-00002", 5));
  OpenCard();
  ChooseSaver("BESLES-00001");
  const ByteVector before = CardBytes();
  auto rename = [](const std::string& path, const std::string&) {
    ByteVector file = ReadFileBytes(path);
    file[64 + 11] = '2';
    WriteFileBytes(path, file);
    return true;
  };
  // No is answered to the overwrite question first, which must leave the card exactly as it was.
  dialogs_.AnswerConfirm(false);
  Edit(rename);
  EXPECT_EQ(dialogs_.Texts(DialogKind::Confirm),
            std::vector<std::string>{"Saver \"BESLES-00002\" Exist on Memory card,\r\nDo you want to overwrite it ?"});
  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
  EXPECT_TRUE(CardBytes() == before);

  dialogs_.ClearEvents();
  // BESLES-00001 is chosen again before the second attempt, which answers Yes.
  ChooseSaver("BESLES-00001");
  dialogs_.AnswerConfirm(true);
  Edit(rename);
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Update complete."});
  auto replaced = SummariseSaveFile(SaverFileOnCard("BESLES-00002"));
  ASSERT_FALSE(replaced.empty());
  replaced[0].name = "BESLES-00001";
  EXPECT_EQ(replaced, SummariseSaveFile(SaverFileOnCard("BESLES-00001")));
}

TEST_F(EditTest, CopyThatCannotBeImportedLeavesTheCardAsItWas) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  const auto before = SummariseSaveFile(SaverFileOnCard("BESLES-00001"));
  const auto card_before = CardBytes();
  Edit([](const std::string& path, const std::string&) {
    ByteVector file = ReadFileBytes(path);
    // The second file's header now claims to be a directory.
    StoreLe16(file.data() + 1536 + 512 + 1024 + 512 + 1024, 0x8427);
    WriteFileBytes(path, file);
    return true;
  });
  const auto informs = dialogs_.Informs();
  ASSERT_EQ(informs.size(), 2u) << dialogs_.Transcript();
  EXPECT_EQ(informs[0], "Update Fail.");
  // The second message tells the user that the saver was left as it was.
  EXPECT_NE(informs[1].find("was left as it was"), std::string::npos) << informs[1];
  EXPECT_TRUE(CardBytes() == card_before) << "a failed write-back changed the card";
  EXPECT_EQ(SummariseSaveFile(SaverFileOnCard("BESLES-00001")), before);
  // The list still shows the one saver.
  EXPECT_EQ(session_.saverList().Count, 1);
}

TEST_F(EditTest, CardWithoutClustersForALargerCopyKeepsTheSaver) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  const auto before = SummariseSaveFile(SaverFileOnCard("BESLES-00001"));
  // Leaves six clusters free, while the copy below needs twenty more for C alone.
  FillCard(6);
  // The user's copy holds a file of 20 clusters: more than the card has, even without the old saver.
  Edit([](const std::string& path, const std::string&) {
    SaverContents bigger = TwoFiles("BESLES-00001");
    bigger.files.emplace_back("C", Pattern(20 * 1024, 9));
    WriteFileBytes(path, BuildSaverFile(bigger));
    return true;
  });
  EXPECT_EQ(dialogs_.Informs().front(), "Update Fail.") << dialogs_.Transcript();
  // The saver already on the card is kept untouched when the larger copy cannot fit.
  EXPECT_EQ(SummariseSaveFile(SaverFileOnCard("BESLES-00001")), before);
}

TEST_F(EditTest, NearlyFullCardRewritesTheSaverInPlace) {
  // A 4 MB SmartMedia card whose one saver takes more than half of it: the free space without the
  // saver is smaller than the saver's copy, the free space with its space counted free is not.
  UseFormattedCard(8192, true);
  SaverContents big;
  big.name = "BESLES-BIG";
  // About 2100 KB of data in one saver.
  big.files = {{"ICON.SYS", IconSysBytes("BIG", "_SCE8")}, {"A", Pattern(1100 * 1024, 1)}, {"B", Pattern(1000 * 1024, 2)}};
  PutSaver(big);
  OpenCard();
  const std::int64_t capacity = session_.CardCapacityBytes();
  const std::int64_t copy_size = static_cast<std::int64_t>(BuildSaverFile(big).size());
  // Guards the premise: the copy must not fit in the space left free beside the saver.
  ASSERT_GE(copy_size, capacity - session_.catalog().CardUsedBytes()) << "the card is not full enough";
  const auto before = SummariseSaveFile(SaverFileOnCard("BESLES-BIG"));

  // Saving unchanged can only succeed if the saver's own space is counted as free.
  Edit([](const std::string&, const std::string&) { return true; });
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Update complete."});
  EXPECT_EQ(SummariseSaveFile(SaverFileOnCard("BESLES-BIG")), before);
}

TEST_F(EditTest, CopyThatCannotBeMadeIsNotEdited) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  // Something that is not a file stands where the copy goes.
  std::filesystem::create_directories(Scratch() + "/inside");
  session_.Edit();
  // The editor is never opened when the copy cannot be written.
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Edit function not ready"});
  EXPECT_EQ(dialogs_.Count(DialogKind::HexEditor), 0);
}

TEST_F(EditTest, SingleFileIsWrittenBackIntoItsSaver) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  // Catalog: 0 the saver, 1 ICON.SYS, 2 A, 3 B.
  session_.saverList().entries[0].DirIndex = 3;
  const ByteVector new_data = Pattern(1500, 77);
  Edit([&](const std::string& path, const std::string& caption) {
    EXPECT_EQ(caption, "File :B");
    ByteVector file = ReadFileBytes(path);
    EXPECT_EQ(file.size(), 512u + 2048u) << "an entry file: the header and the file's clusters";
    // Replaces B's 1500 data bytes just after the 512-byte header, leaving the header as it was.
    std::copy(new_data.begin(), new_data.end(), file.begin() + 512);
    WriteFileBytes(path, file);
    return true;
  });
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Update complete."});
  const auto files = SummariseSaveFile(SaverFileOnCard("BESLES-00001"));
  const auto expected = SummariseSaveFile(BuildSaverFile(TwoFiles("BESLES-00001")));
  ASSERT_EQ(files.size(), expected.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].name == "B") {
      EXPECT_EQ(files[i].data, new_data);
      // B's new head is checked against the fixture's B, which is the last of the expected
      // entries.
      EXPECT_EQ(files[i].head, expected.back().head) << "mode, length and time stamps pass through";
    } else {
      // Every other entry must appear unchanged among the fixture's entries.
      EXPECT_NE(std::find(expected.begin(), expected.end(), files[i]), expected.end()) << files[i].name;
    }
  }
}

}  // namespace
}  // namespace tq::saves::testing
