// BACKUP and DELETE on a PS2 card: the chosen saver to a ".psu" file, and removing it after asking.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/saves/save_file_io.h"
#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

using ::tq::testing::DialogEvent;
using ::tq::testing::DialogKind;
using ps2fs::fstest::BuildSaverFile;
using ps2fs::fstest::Pattern;
using ps2fs::fstest::ReadFileBytes;

// Tests the session's BACKUP and DELETE commands, and how BACKUP, DELETE and EDIT treat a bad
// selection, against a card built from fixture savers. Each test puts savers on the card, opens
// it, queues answers on the scripted dialogs_, then calls Backup, Delete or Edit on session_. It
// checks the exact dialog events recorded, the bytes of the PC file written and whether the card
// image changed. TwoFiles gives every test the same two-file saver, so the backup size and
// summaries can be stated as fixed numbers.
SaverContents TwoFiles(const std::string& name) {
  SaverContents contents;
  contents.name = name;
  // A fills exactly one 1024-byte cluster, and B at 1500 bytes spills into a second, so the backup
  // holds 1024 and 2048 data bytes for them.
  contents.files = {{"A", Pattern(1024, 1)}, {"B", Pattern(1500, 2)}};
  return contents;
}

// An empty subclass that only groups the backup tests under a suite name of their own.
class BackupTest : public SaverSessionTest {};

TEST_F(BackupTest, SaverIsWrittenToTheChosenFile) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  const std::string path = TempFile("backup.psu");
  // Queues the path the next save dialog returns; Backup reads it when it asks for a target file.
  dialogs_.AnswerSaveFile(path);
  session_.Backup();

  // Order matters here: the file is chosen before any progress is shown, and progress is hidden
  // before the completion message appears.
  const std::vector<DialogEvent> expected = {{DialogKind::SaveFile, path},
                                             {DialogKind::ShowProgress, "BACKUP SAVER NOW..."},
                                             {DialogKind::HideProgress, ""},
                                             {DialogKind::Inform, "Saver backup complete."}};
  EXPECT_EQ(dialogs_.events(), expected);
  const ByteVector file = ReadFileBytes(path);
  // Directory, "." and "..", then 512 + 1024 and 512 + 2048 for the two files.
  EXPECT_EQ(file.size(), 5632u);
  // Both sides go through SummariseSaveFile, so equality is judged on per-entry summaries rather
  // than on raw bytes.
  EXPECT_EQ(SummariseSaveFile(file), SummariseSaveFile(BuildSaverFile(TwoFiles("BESLES-00001"))));
  // The request itself is checked too: the first filter is the card's own .psu format, and the
  // dialog opens in the work folder's saver subfolder.
  ASSERT_EQ(dialogs_.SaveRequests().size(), 1u);
  const auto& request = dialogs_.SaveRequests()[0];
  ASSERT_GE(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].description, "PS2 SINGLE RECORD(.psu)");
  EXPECT_EQ(request.filters[0].pattern, "*.psu");
  EXPECT_EQ(request.default_extension, ".psu");
  EXPECT_EQ(request.initial_folder, bench_.workFolder().string() + "/saver");
}

// The save dialog offers the formats of other tools too; each one it offers is written in that
// format and reads back as the same save.
TEST_F(BackupTest, EveryFormatTheDialogOffersIsWrittenAndReadsBack) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  dialogs_.AnswerSaveFile(TempFile("first.psu"));
  session_.Backup();
  ASSERT_EQ(dialogs_.SaveRequests().size(), 1u);
  // The filter list comes from the first request; each Backup in the loop below makes a request of
  // its own.
  const std::vector<FileFilter> filters = dialogs_.SaveRequests()[0].filters;
  ASSERT_GT(filters.size(), 5u) << "the other tools' formats are offered";
  // A file of the user's named as a careless spool of the backup would be must come through untouched.
  const ByteVector users_file = Pattern(99, 4);
  ps2fs::fstest::WriteFileBytes(TempFile("backup.max.spool.psu"), users_file);
  for (const FileFilter& filter : filters) {
    SCOPED_TRACE(filter.description);
    // rfind with start position 0 can only match at the front, so this asserts every pattern
    // begins with "*.".
    ASSERT_EQ(filter.pattern.rfind("*.", 0), 0u);
    // substr(1) drops the "*", so "*.max" gives "backup.max".
    const std::string path = TempFile("backup" + filter.pattern.substr(1));
    // Clearing first means the Informs check below sees only this format's message.
    dialogs_.ClearEvents();
    dialogs_.AnswerSaveFile(path);
    session_.Backup();
    EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Saver backup complete."}) << dialogs_.Transcript();
    // The written file is loaded back through the card loader and compared with the first .psu
    // backup, not with the fixture.
    auto loaded = LoadSaveForPs2Card(path);
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    auto read_back = SummariseSaveFile(PsuBytes(loaded->psu));
    auto expected = SummariseSaveFile(ReadFileBytes(TempFile("first.psu")));
    // ".max" keeps names and data only; a reader gives modes and times of its own.
    if (filter.pattern == "*.max" || filter.pattern == "*.pws") {
      // Heads are cleared on both sides, so only names and data take part in the comparison.
      for (auto* entries : {&read_back, &expected}) {
        for (EntrySummary& entry : *entries) entry.head.clear();
      }
    }
    EXPECT_TRUE(read_back == expected) << "the save read back from " << path << " differs from the .psu backup";
  }
  // The user's 99-byte file under the spool-like name is still byte for byte what was written.
  EXPECT_EQ(ReadFileBytes(TempFile("backup.max.spool.psu")), users_file);
  // No other ".spool" file may remain in the temporary folder once every format has been written.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TempFile("first.psu")).parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find(".spool") == std::string::npos || name == "backup.max.spool.psu") << name << " was left behind";
  }
}

TEST_F(BackupTest, ExistingFileIsOnlyOverwrittenAfterYes) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  const std::string path = TempFile("existing.psu");
  const ByteVector old_content = Pattern(77, 3);
  ps2fs::fstest::WriteFileBytes(path, old_content);
  // The confirm text carries the absolute path, a CRLF and the question, exactly as the session
  // builds it.
  const std::string question =
      std::filesystem::absolute(path).string() + ",\r\nExists on folder, do you want to overwrite it ?";

  dialogs_.AnswerSaveFile(path);
  // Answering No stops after the confirm: no progress or inform follows, and the old 77 bytes
  // stay.
  dialogs_.AnswerConfirm(false);
  session_.Backup();
  EXPECT_EQ(dialogs_.events(),
            (std::vector<DialogEvent>{{DialogKind::SaveFile, path}, {DialogKind::Confirm, question}}));
  EXPECT_EQ(ReadFileBytes(path), old_content);

  // The second round answers Yes, and the file becomes the full 5632-byte backup.
  dialogs_.ClearEvents();
  dialogs_.AnswerSaveFile(path);
  dialogs_.AnswerConfirm(true);
  session_.Backup();
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Saver backup complete."});
  EXPECT_EQ(ReadFileBytes(path).size(), 5632u);
}

TEST_F(BackupTest, CancelledDialogAndUnwritableFile) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  // A cancelled dialog is recorded as a SaveFile event with empty text, and nothing follows it.
  dialogs_.AnswerSaveFile(std::nullopt);
  session_.Backup();
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::SaveFile, ""}}));

  // The card's own layout and a format made from it.
  for (const char* name : {"no-such-folder/backup.psu", "no-such-folder/backup.max"}) {
    SCOPED_TRACE(name);
    dialogs_.ClearEvents();
    // The parent folder does not exist, so opening the target fails for both formats.
    const std::string path = TempFile(name);
    dialogs_.AnswerSaveFile(path);
    session_.Backup();
    EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Saver backup Fail."});
    // Failure must still hide the progress bar and must leave no partial file at the path.
    EXPECT_FALSE(dialogs_.ProgressVisible());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// The list entry's catalog index may name no saver directory: a file, the top of the list, or
// nothing at all.
struct UnusableEntryCase {
  const char* name;
  // Catalog index written into the list entry in place of the saver's own.
  std::int32_t dir_index;
};

class NoSaverSelected : public SaverSessionTest, public ::testing::WithParamInterface<UnusableEntryCase> {};

TEST_P(NoSaverSelected, EveryOperationRefusesIt) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  ASSERT_EQ(session_.saverList().Count, 1);
  // Overwrites the index of the list's only entry, so the list still has one row but that row
  // points nowhere usable.
  session_.saverList().entries[0].DirIndex = GetParam().dir_index;
  const ByteVector before = CardBytes();
  session_.Backup();
  session_.Delete();
  session_.Edit();
  // Each of the three commands informs exactly once, with the same text.
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>(3, "No saver selected."));
  // None of them gets as far as a confirm or a save dialog.
  EXPECT_EQ(dialogs_.Count(DialogKind::Confirm) + dialogs_.Count(DialogKind::SaveFile), 0);
  EXPECT_TRUE(CardBytes() == before);
}

// Catalog: 0 the saver directory, 1 file A, 2 file B.
INSTANTIATE_TEST_SUITE_P(Entries, NoSaverSelected,
                         ::testing::Values(UnusableEntryCase{"OutsideTheCatalog", 3},
                                           UnusableEntryCase{"Negative", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaverSessionTest, BackupAndDeleteOfAFileEntryAreRefused) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  session_.saverList().entries[0].DirIndex = 1;  // file A
  session_.Backup();
  session_.Delete();
  // Edit is not called here, since EDIT accepts a single file entry and writes it back into its
  // saver.
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>(2, "No saver selected."));
}

TEST_F(SaverSessionTest, ChosenIndexOutsideTheListDoesNothing) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  // With one saver listed, indexes 1 and -1 are both outside the list; unlike a bad DirIndex,
  // these produce no dialog at all.
  for (std::int32_t index : {1, -1}) {
    session_.SetChosenIndex(index);
    session_.Backup();
    session_.Delete();
    session_.Edit();
  }
  EXPECT_TRUE(dialogs_.events().empty()) << dialogs_.Transcript();
}

class DeleteTest : public SaverSessionTest {};

TEST_F(DeleteTest, AnsweredNoChangesNothing) {
  PutSaver(TwoFiles("BESLES-00001"));
  OpenCard();
  const ByteVector before = CardBytes();
  dialogs_.AnswerConfirm(false);
  session_.Delete();
  // A beep comes before the confirm, and the saver's name is quoted in the question.
  EXPECT_EQ(dialogs_.events(), (std::vector<DialogEvent>{{DialogKind::Beep, ""},
                                                         {DialogKind::Confirm, "Delete Saver \"BESLES-00001\" ?"}}));
  EXPECT_TRUE(CardBytes() == before);
}

TEST_F(DeleteTest, AnsweredYesRemovesTheSaverAndRebuildsTheList) {
  // Eight savers make the list long enough for NextPage to succeed.
  for (int i = 0; i < 8; ++i) PutSaver(TwoFiles("SAVE" + std::to_string(i)));
  OpenCard();
  ASSERT_TRUE(session_.NextPage());
  session_.SetChosenIndex(7);
  // Taking the rebuild count first lets the last check demand exactly one rebuild.
  const int rebuilt = lists_rebuilt_;
  dialogs_.AnswerConfirm(true);
  session_.Delete();

  // A successful delete shows its own progress then a card scan, and informs nothing.
  EXPECT_EQ(dialogs_.Progress(), (std::vector<std::string>{"DELETE SAVER NOW...", "SCAN CARD"}));
  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
  EXPECT_FALSE(dialogs_.ProgressVisible());
  const auto names = SaverNames();
  EXPECT_EQ(names.size(), 7u);
  EXPECT_EQ(std::find(names.begin(), names.end(), "SAVE7"), names.end());
  // After the rebuild the list is back on its first page with the first key chosen.
  EXPECT_EQ(session_.saverList().Count, 7);
  EXPECT_EQ(session_.saverList().PageStart, 0);
  EXPECT_EQ(session_.ChosenKey(), 0u);
  EXPECT_EQ(lists_rebuilt_, rebuilt + 1);
}

}  // namespace
}  // namespace tq::saves::testing
