// How the PS2 saver buttons end: the outcome each returns (done, cancelled, refused, failed), the
// texts it carries, and a reason wherever the short texts leave the user guessing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

using ps2fs::fstest::Pattern;
using End = FlowOutcome::End;

// Builds a saver with a single 1024-byte pattern file named "A". The Delete case points the first
// list entry at that file, and SaveFileOf writes the same layout under another name.
SaverContents OneFile(const std::string& name) {
  SaverContents contents;
  contents.name = name;
  contents.files = {{"A", Pattern(1024, 1)}};
  return contents;
}

class Ps2FlowOutcomes : public SaverSessionTest {
 public:
  // These accessors are public so that the table's lambdas, which get the fixture by reference
  // from outside the class, can reach its session and scripted dialogs.
  SaverSession& session() { return session_; }
  ::tq::testing::ScriptedDialogs& dialogs() { return dialogs_; }
  // A save file of a one-file saver named `name` in the temporary folder.
  std::string SaveFileOf(const std::string& name) { return WriteSaveFile(OneFile(name)); }
  std::string Temp(const std::string& name) { return TempFile(name); }

 protected:
  // A card with one saver, opened, with that saver chosen.
  void OpenCardWithOneSaver() {
    PutSaver(OneFile("BESLES-00001"));
    OpenCard();
    ChooseSaver("BESLES-00001");
  }
};

struct OutcomeCase {
  const char* name;
  // Scripts the dialogs (the fixture's card holds one chosen saver) and presses the button.
  std::function<FlowOutcome(Ps2FlowOutcomes&)> press;
  // The expected end is compared through EndName, so a mismatch prints readable names together
  // with the outcome's reason.
  End end;
  // These are the exact Inform texts expected, in order. The list is empty when the button informs
  // nothing.
  std::vector<std::string> shown;
  // Whether outcome.reason must be non-empty. The table sets it for every Cancelled, Refused and
  // Failed case and clears it for every Done case.
  bool has_reason;
};

class Ps2FlowOutcomeTable : public Ps2FlowOutcomes, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Ps2FlowOutcomeTable, ButtonSaysHowItEnded) {
  const OutcomeCase& c = GetParam();
  OpenCardWithOneSaver();
  // Clears the events recorded while opening the card, so that the dialog texts compared below
  // hold only what the button itself showed.
  dialogs_.ClearEvents();
  const FlowOutcome outcome = c.press(*this);
  EXPECT_EQ(EndName(outcome.end), std::string(EndName(c.end))) << outcome.reason;
  EXPECT_EQ(outcome.shown, c.shown);
  // The outcome carries what the dialogs showed, not more and not less.
  EXPECT_EQ(outcome.shown, dialogs_.Texts(::tq::testing::DialogKind::Inform));
  EXPECT_EQ(!outcome.reason.empty(), c.has_reason) << outcome.reason;
  // Every scripted answer must have been consumed, so a button that skips a dialog it was expected
  // to show fails here.
  EXPECT_TRUE(dialogs_.ScriptUsedUp());
}

// The last argument names each instance after its case's name field, giving test names such as
// ButtonSaysHowItEnded/BackupDone.
INSTANTIATE_TEST_SUITE_P(
    Buttons, Ps2FlowOutcomeTable,
    ::testing::Values(
        OutcomeCase{"BackupDone",
                    [](Ps2FlowOutcomes& t) {
                      t.dialogs().AnswerSaveFile(t.Temp("b.psu"));
                      return t.session().Backup();
                    },
                    End::Done, {"Saver backup complete."}, false},
        OutcomeCase{"BackupWithoutAFile",
                    [](Ps2FlowOutcomes& t) {
                      // No file is picked in the save dialog. The backup ends cancelled, shows
                      // nothing, and still gives a reason.
                      t.dialogs().AnswerSaveFile(std::nullopt);
                      return t.session().Backup();
                    },
                    End::Cancelled, {}, true},
        OutcomeCase{"BackupIntoAMissingFolder",
                    [](Ps2FlowOutcomes& t) {
                      // The target folder does not exist, so writing the backup fails and only the
                      // failure caption is shown.
                      t.dialogs().AnswerSaveFile(t.Temp("no-such-folder/b.psu"));
                      return t.session().Backup();
                    },
                    End::Failed, {"Saver backup Fail."}, true},
        OutcomeCase{"DeleteDone",
                    [](Ps2FlowOutcomes& t) {
                      t.dialogs().AnswerConfirm(true);
                      return t.session().Delete();
                    },
                    End::Done, {}, false},
        OutcomeCase{"DeleteAnsweredNo",
                    [](Ps2FlowOutcomes& t) {
                      t.dialogs().AnswerConfirm(false);
                      return t.session().Delete();
                    },
                    End::Cancelled, {}, true},
        OutcomeCase{"DeleteOfAnEntryThatNamesNoSaver",
                    [](Ps2FlowOutcomes& t) {
                      // The first list entry now names the file rather than the saver directory.
                      // Delete refuses, which is why no confirm answer is scripted.
                      t.session().saverList().entries[0].DirIndex = 1;  // file A
                      return t.session().Delete();
                    },
                    End::Refused, {"No saver selected."}, true},
        OutcomeCase{"LoadOfTheSameNameAnsweredNo",
                    [](Ps2FlowOutcomes& t) {
                      // The file carries the same name as the saver on the card, so the overwrite
                      // question comes. Answering no cancels the load.
                      t.dialogs().AnswerOpenFile(t.SaveFileOf("BESLES-00001"));
                      t.dialogs().AnswerConfirm(false);
                      return t.session().LoadSaver();
                    },
                    End::Cancelled, {}, true},
        OutcomeCase{"LoadOfANewSaver",
                    [](Ps2FlowOutcomes& t) {
                      // A name not on the card asks nothing, so only the open-file answer is
                      // scripted.
                      t.dialogs().AnswerOpenFile(t.SaveFileOf("BESLES-00002"));
                      return t.session().LoadSaver();
                    },
                    End::Done, {}, false},
        OutcomeCase{"EditNotSavedInTheHexEditor",
                    [](Ps2FlowOutcomes& t) {
                      // The hex editor callback returns false, which leaves the edit unsaved and
                      // ends it as cancelled.
                      t.dialogs().AnswerHexEditor([](const std::string&, const std::string&) { return false; });
                      return t.session().Edit();
                    },
                    End::Cancelled, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ps2FlowOutcomes, LoadBeforeAnyCardIsCataloguedIsRefused) {
  // No OpenCard has run here, so the load is refused with the "file not opened" text.
  const FlowOutcome outcome = session_.LoadSaver();
  EXPECT_EQ(outcome.end, End::Refused);
  EXPECT_EQ(outcome.shown, std::vector<std::string>{"file not opened"});
}

// Only what the button itself showed belongs to its outcome: the texts of an earlier scan do not.
TEST_F(Ps2FlowOutcomes, TextsShownBeforeTheButtonAreNotItsOwn) {
  OpenCardWithOneSaver();
  // This inform is shown before any button is pressed. The backup's outcome must not carry it.
  dialogs_.Inform("shown by the front end before the button");
  dialogs_.AnswerSaveFile(TempFile("b.psu"));
  const FlowOutcome first = session_.Backup();
  EXPECT_EQ(first.shown, std::vector<std::string>{"Saver backup complete."});
  // The delete is answered no and shows nothing of its own. The backup's caption from just before
  // must not carry over into its outcome.
  dialogs_.AnswerConfirm(false);
  const FlowOutcome second = session_.Delete();
  EXPECT_TRUE(second.shown.empty());
}

}  // namespace
}  // namespace tq::saves::testing
