// The SmartMedia type choice of the PC format: preselection by card size, clicks and the dialog's result.

#include "core/saves/pc_format_dialog.h"

#include <gtest/gtest.h>

namespace tq::saves {
namespace {

TEST(SmartMediaTypeChoice, PreselectsByCardSizeAndKeepsThePreviousChoiceOtherwise) {
  TPCformatDlg dialog;
  EXPECT_EQ(dialog.CheckedIndex(), 1);
  EXPECT_EQ(dialog.TemplateName(), "");

  // A 64 MB card matches no button: nothing changes, so no template is chosen yet.
  dialog.PreselectType(69206016);
  EXPECT_EQ(dialog.CheckedIndex(), 1);
  EXPECT_EQ(dialog.TemplateName(), "");

  struct Case {
    std::int32_t card_bytes;
    int index;
    const char* template_name;
  };
  for (const Case c : {Case{4325376, 0, "pcf4M.bin"}, Case{8650752, 1, "pcf8M.bin"}, Case{17301504, 2, "pcf16M.bin"},
                       Case{34603008, 3, "pcf32M.bin"}}) {
    dialog.PreselectType(c.card_bytes);
    EXPECT_EQ(dialog.CheckedIndex(), c.index);
    EXPECT_EQ(dialog.TemplateName(), c.template_name);
    EXPECT_EQ(TemplateForCardBytes(c.card_bytes), c.template_name);
  }
  dialog.PreselectType(69206016);
  EXPECT_EQ(dialog.TemplateName(), "pcf32M.bin");

  dialog.ClickRadio(0);
  EXPECT_TRUE(dialog.IsChecked(0));
  EXPECT_FALSE(dialog.IsChecked(3));
  EXPECT_EQ(dialog.TemplateName(), "pcf4M.bin");

  dialog.BeginModal();
  EXPECT_EQ(dialog.Result(), TPCformatDlg::ModalResult::Cancel);
  dialog.PressOk();
  EXPECT_EQ(dialog.Result(), TPCformatDlg::ModalResult::Ok);
}

}  // namespace
}  // namespace tq::saves
