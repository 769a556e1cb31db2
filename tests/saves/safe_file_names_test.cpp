// File names for saves named on a card: what a PC file system refuses is replaced, and names that
// would land on one file are told apart.

#include <gtest/gtest.h>

#include "core/saves/safe_file_names.h"

namespace tq::saves {
namespace {

struct NameCase {
  std::string card_name;
  std::string file_name;
};

TEST(SafeFileName, ReplacesWhatPcFileSystemsRefuse) {
  const NameCase cases[] = {
      {"BASLUS-20001SAVE", "BASLUS-20001SAVE"},
      {"BESLES-12345a/b", "BESLES-12345a_b"},
      {"A\\B:C*D?E\"F<G>H|I", "A_B_C_D_E_F_G_H_I"},
      {std::string("TAB\tNL\nDEL\x7F", 11), "TAB_NL_DEL_"},
      {"ENDS IN DOTS..", "ENDS IN DOTS"},
      {"trailing spaces  ", "trailing spaces"},
      {"..", "_"},
      {"", "_"},
      {"CON", "_CON"},
      {"lpt1.dat", "_lpt1.dat"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
      {"\x82\xa0SJIS", "\x82\xa0SJIS"},  // bytes above 7Fh stay: the name's own encoding
      {std::string(300, 'X'), std::string(200, 'X')},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(SafeFileName(c.card_name), c.file_name) << "for \"" << c.card_name << "\"";
  }
}

TEST(SafeFileName, NamesThatWouldMeetAreToldApartIgnoringCase) {
  EXPECT_EQ(DistinctSafeFileNames({"SAVE/1", "SAVE:1", "save_1", "OTHER", "SAVE?1"}),
            (std::vector<std::string>{"SAVE_1", "SAVE_1 (2)", "save_1 (3)", "OTHER", "SAVE_1 (4)"}));
}

}  // namespace
}  // namespace tq::saves
