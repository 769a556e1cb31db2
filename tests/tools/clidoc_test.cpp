// The manual page and completions of tq are written from its parser: the model must read the parser
// as it is, and the page's text must survive roff.

#include "tools/clidoc/cli_model.h"
#include "tools/clidoc/man_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tq::tools {
namespace {
using ::testing::ElementsAre;

// Declaration order is kept in the model, except that the parser's own --help comes first; short
// names are listed before long ones, so "--yes,-y" reads back as "-y", "--yes".
TEST(CliModel, ReadsCommandsOptionsChoicesAndPositionalsFromTheParser) {
  CLI::App app{"a tool"};
  std::string medium, file;
  bool yes = false, verify = true;
  std::vector<std::string> names;
  app.add_option("--medium", medium, "which medium")->check(CLI::IsMember({"ps2", "ps1", "sm"}));
  app.add_flag("--yes,-y", yes, "answer yes");
  CLI::App* image = app.add_subcommand("image", "whole cards");
  image->add_option("file", file, "the image")->required();
  // The "!" that marks --no-verify as the negating name is dropped in the model, and the pair
  // counts as one option that takes no value.
  image->add_flag("--verify,!--no-verify", verify, "read back");
  CLI::App* copy = app.add_subcommand("copy", "savers between cards");
  // A positional bound to a vector repeats and, without required(), is optional; the single string
  // "file" above is the opposite case.
  copy->add_option("saver", names, "saver names");

  const CliModel model = ModelOf(app, "tool");
  ASSERT_EQ(model.options.size(), 3u);  // --help, --medium, --yes
  EXPECT_THAT(model.options[0].names, ElementsAre("-h", "--help"));
  EXPECT_FALSE(model.options[0].takes_value);
  EXPECT_THAT(model.options[1].names, ElementsAre("--medium"));
  EXPECT_TRUE(model.options[1].takes_value);
  EXPECT_THAT(model.options[1].choices, ElementsAre("ps2", "ps1", "sm"));
  EXPECT_THAT(model.options[2].names, ElementsAre("-y", "--yes"));
  EXPECT_FALSE(model.options[2].takes_value);

  ASSERT_EQ(model.commands.size(), 2u);
  EXPECT_EQ(model.commands[0].name, "image");
  EXPECT_EQ(model.commands[0].description, "whole cards");
  ASSERT_EQ(model.commands[0].options.size(), 2u);
  EXPECT_THAT(model.commands[0].options[1].names, ElementsAre("--verify", "--no-verify"));
  EXPECT_FALSE(model.commands[0].options[1].takes_value);
  ASSERT_EQ(model.commands[0].positionals.size(), 1u);
  EXPECT_EQ(model.commands[0].positionals[0].name, "file");
  EXPECT_TRUE(model.commands[0].positionals[0].required);
  EXPECT_FALSE(model.commands[0].positionals[0].repeats);
  ASSERT_EQ(model.commands[1].positionals.size(), 1u);
  EXPECT_FALSE(model.commands[1].positionals[0].required);
  EXPECT_TRUE(model.commands[1].positionals[0].repeats);
}

// Hyphens become \-, a backslash becomes \e, and text starting with a period or an apostrophe gets
// a leading \& so roff does not read it as a request; a period elsewhere and the empty string pass
// unchanged.
TEST(ManPage, TextIsEscapedForRoff) {
  struct Case {
    const char* text;
    const char* roff;
  };
  for (const Case& c : std::vector<Case>{{"--no-verify", "\\-\\-no\\-verify"},
                                         {"a\\b", "a\\eb"},
                                         {".ps1 files", "\\&.ps1 files"},
                                         {"'quoted' first", "\\&'quoted' first"},
                                         {"ends in .", "ends in ."},
                                         {"", ""}}) {
    EXPECT_EQ(RoffText(c.text), c.roff) << c.text;
  }
}

TEST(ManPage, PlaceholdersBecomeTheOptionsAndCommandsAndTheRestStays) {
  CliModel model;
  model.options.push_back({{"--medium"}, true, "TEXT", {"ps2", "sm"}, "which medium"});
  model.commands.push_back({"backup", ".psu or .ps1", {{{"--all"}, false, "", {}, "every saver"}},
                            {{"saver", "the saver", true, false}, {"file", "the file", false, false}}});
  // Only @VERSION@, @OPTIONS@ and @COMMANDS@ are replaced; the rest of the page text is copied
  // through as given.
  const std::string page = ManPage(model, ".TH T 1 \"\" \"T @VERSION@\"\n.SH OPTIONS\n@OPTIONS@\n.SH COMMANDS\n@COMMANDS@\n", "1.2");
  // The option's choices, joined with "|", stand as its argument instead of "TEXT"; the command's
  // synopsis shows [OPTIONS] because it has options, the required positional bare and the optional
  // one in brackets; its description starting with "." gets \&; inside .RS/.RE the positionals
  // come before the options.
  EXPECT_EQ(page,
            ".TH T 1 \"\" \"T 1.2\"\n"
            ".SH OPTIONS\n"
            ".TP\n\\fB\\-\\-medium\\fR \\fIps2|sm\\fR\nwhich medium\n"
            ".SH COMMANDS\n"
            ".TP\n\\fBbackup\\fR [\\fIOPTIONS\\fR] \\fIsaver\\fR [\\fIfile\\fR]\n\\&.psu or .ps1\n"
            ".RS\n"
            ".TP\n\\fIsaver\\fR\nthe saver\n"
            ".TP\n\\fIfile\\fR\nthe file\n"
            ".TP\n\\fB\\-\\-all\\fR\nevery saver\n"
            ".RE\n");
}

}  // namespace
}  // namespace tq::tools
