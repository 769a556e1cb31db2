#include "tools/smtemplates/sm_fat_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/smtemplates/sm_template.h"

namespace tq::smtemplates {
namespace {

// The 64 MB card has no template, but its layout is known from SmartMedia formatters; the same rule
// must reproduce it, including the FAT size that grows with the card.
TEST(SmFatLayout, SizesTheFatsOfALargerCardLikeSmartMediaFormatters) {
  const SmGeometry card64{64, "none", 32, 4096, 1024, 1000, {500, 8, 32}, 55};
  auto layout = ComputeFatLayout(card64);
  ASSERT_TRUE(layout.ok()) << layout.message();
  EXPECT_EQ(layout->fat_sectors, 12u);
  EXPECT_EQ(layout->clusters, 3997u);
  EXPECT_EQ(layout->FirstDataSector(), 96u);
  EXPECT_EQ(layout->partition_sectors, 127945u);
}

struct BadGeometry {
  const char* name;
  SmGeometry geometry;
  const char* reason;  // part of the message that tells what is wrong
};

TEST(SmFatLayout, RefusesGeometriesThatCannotCarryTheStandardLayout) {
  const BadGeometry cases[] = {
      {"data area off a block boundary",
       {8, "x", 16, 1024, 1024, 1000, {250, 4, 16}, 24},
       "erase-block boundary"},
      {"too many clusters for FAT12", {128, "x", 32, 8192, 1024, 1000, {500, 16, 32}, 47}, "FAT16"},
      {"disk geometry that does not match the card",
       {16, "x", 32, 1024, 1024, 1000, {500, 4, 8}, 41},
       "disk geometry"},
      {"no room for the partition table",
       {16, "x", 32, 1024, 1024, 1000, {500, 4, 16}, 0},
       "partition start"},
      {"partition past the card's end",
       {16, "x", 32, 1024, 1024, 1000, {500, 4, 16}, 32000},
       "partition start"},
  };
  for (const BadGeometry& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = ComputeFatLayout(c.geometry);
    ASSERT_FALSE(layout.ok());
    EXPECT_EQ(layout.code(), TemplateError::kUnsupportedLayout);
    EXPECT_NE(layout.message().find(c.reason), std::string::npos) << layout.message();
    auto pages = BuildTemplate(c.geometry);
    ASSERT_FALSE(pages.ok()) << "a template must not be built from a refused layout";
    EXPECT_EQ(pages.message(), layout.message());
  }
}

// A partition start far into the card pushes the system area past the pages a template holds.
TEST(SmFatLayout, TemplateRefusesASystemAreaLargerThanItsPages) {
  // Start 2025: FATs 2026..2031, root 2032..2047, data from 2048 = logical block 128; those 128
  // blocks and the CIS block do not fit in the template's 72.
  const SmGeometry far_start{8, "x", 16, 1024, 1024, 1000, {250, 4, 16}, 2025};
  ASSERT_TRUE(ComputeFatLayout(far_start).ok());
  auto pages = BuildTemplate(far_start);
  ASSERT_FALSE(pages.ok());
  EXPECT_EQ(pages.code(), TemplateError::kUnsupportedLayout);
  EXPECT_NE(pages.message().find("1152"), std::string::npos) << pages.message();
}

}  // namespace
}  // namespace tq::smtemplates
