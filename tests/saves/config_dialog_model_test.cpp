// The CONFIG dialog's rules: the port choice, the base edit and what OK keeps.

#include "core/saves/config_dialog_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace tq::saves {
namespace {

// Prepare picks Lpt1 for base 888 and Lpt2 for 632, leaving the caption "Custom"; any other base
// selects UserDefine with "I/O " and the base in three upper-case hex digits, e.g. 956 gives "3BC"
// and 0x10 gives "010".
TEST(ConfigDialog, PreparesTheChoiceFromThePortBase) {
  struct Case {
    std::uint16_t port;
    ConfigDialogModel::PortChoice choice;
    const char* caption;
  };
  for (const Case& c : std::vector<Case>{{888, ConfigDialogModel::PortChoice::Lpt1, "Custom"},
                                         {632, ConfigDialogModel::PortChoice::Lpt2, "Custom"},
                                         {956, ConfigDialogModel::PortChoice::UserDefine, "I/O 3BC"},
                                         {0x10, ConfigDialogModel::PortChoice::UserDefine, "I/O 010"}}) {
    ConfigDialogModel dialog;
    dialog.Prepare(c.port, 7);
    EXPECT_EQ(dialog.choice(), c.choice);
    EXPECT_EQ(dialog.userDefineCaption(), c.caption);
    EXPECT_EQ(dialog.delayValue(), 7);
  }
}

TEST(ConfigDialog, BaseEditAcceptsCleanHexAndRevertsTheRest) {
  struct Case {
    const char* typed;
    const char* text_after;
    const char* caption;
    std::uint16_t accepted;
  };
  // Bad text ("37G", empty) reverts to the last good text "378"; "0378" keeps its zero but the
  // caption drops it; "12345678" stays as typed while only its low 16 bits, 0x5678, are kept;
  // lower case is shown upper-cased.
  for (const Case& c : std::vector<Case>{{"2F8", "2F8", "I/O 2F8", 760},
                                         {"37G", "378", "I/O 378", 888},
                                         {"0378", "0378", "I/O 378", 888},
                                         {"12345678", "12345678", "I/O 5678", 0x5678},
                                         {"", "378", "I/O 378", 888},
                                         {"2f8", "2F8", "I/O 2F8", 760}}) {
    SCOPED_TRACE(c.typed);
    ConfigDialogModel dialog;
    dialog.Prepare(888, 0);
    dialog.SetBaseEditText(c.typed);
    EXPECT_EQ(dialog.baseEditText(), c.text_after);
    EXPECT_EQ(dialog.userDefineCaption(), c.caption);
    // Any edit moves the choice to UserDefine, so Accept returns the edited base.
    EXPECT_EQ(dialog.choice(), ConfigDialogModel::PortChoice::UserDefine);
    EXPECT_EQ(dialog.Accept(), c.accepted);
  }
}

TEST(ConfigDialog, OkWithLpt2SavesItsBaseWhateverTheEditHolds) {
  ConfigDialogModel dialog;
  dialog.Prepare(888, 0);
  dialog.SetBaseEditText("2F8");
  // Clicking Lpt2 after the edit makes Accept return 632, not the 760 typed.
  dialog.ClickChoice(ConfigDialogModel::PortChoice::Lpt2);
  EXPECT_EQ(dialog.Accept(), 632);
  // The edit keeps its text for the next showing.
  dialog.Prepare(632, 0);
  EXPECT_EQ(dialog.baseEditText(), "2F8");
}

}  // namespace
}  // namespace tq::saves
