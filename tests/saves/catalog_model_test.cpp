// The catalog model fed by the component's events: node keys, the space count, the PS1 saver index,
// the catalog's capacity and the connection error.

#include <gtest/gtest.h>

#include "core/common/bytes.h"
#include "core/saves/catalog_model.h"
#include "tests/saves/saver_session_fixture.h"
#include "tests/support/scripted_dialogs.h"

namespace tq::saves {
namespace {

using ::tq::testing::DialogEvent;
using ::tq::testing::DialogKind;
using ::tq::testing::ScriptedDialogs;

ps2fs::TfileIP Entry(const std::string& name, bool is_dir, std::uint32_t length, bool absent = false) {
  ps2fs::TfileIP fileip;
  fileip.name = name;
  fileip.isDir = is_dir;
  fileip.absent = absent;
  StoreLe32(fileip.entryHead.data() + 4, length);
  return fileip;
}

// Feeds the events of a PS2 scan: the main node, the root's "." and "..", then each root entry
// with its children.
class CatalogFeed {
 public:
  explicit CatalogFeed(CatalogModel& model) : model_(model) {
    auto top = ps2fs::TfileIP{};
    model_.OnAddMainNode(top);
    Root(Entry(".", true, 2));
    Root(Entry("..", true, 0));
  }
  void Root(ps2fs::TfileIP entry) { model_.OnAddrootNode(entry); }
  void Saver(const std::string& name, const std::vector<ps2fs::TfileIP>& files, bool absent = false) {
    Root(Entry(name, true, static_cast<std::uint32_t>(files.size() + 2), absent));
    if (absent) return;  // the scan does not descend into a deleted directory
    auto dot = Entry(".", true, 0);
    auto dotdot = Entry("..", true, 0);
    model_.OnAddChildNode(dot);
    model_.OnAddChildNode(dotdot);
    for (auto file : files) model_.OnAddChildNode(file);
  }

 private:
  CatalogModel& model_;
};

TEST(CatalogModel, NodeKeysFollowTheTreeInDepthFirstOrder) {
  ScriptedDialogs dialogs;
  CatalogModel model(dialogs);
  CatalogFeed feed(model);
  feed.Saver("SAVE-A", {Entry("ICON.SYS", false, 964), Entry("DATA", false, 10)});
  feed.Root(Entry("ROOTFILE", false, 5));
  feed.Saver("SAVE-B", {Entry("X", false, 1)});

  const std::vector<std::pair<std::string, int>> tree = {{"Memory Card", 0}, {"SAVE-A", 1}, {"ICON.SYS", 2},
                                                         {"DATA", 2},        {"ROOTFILE", 1}, {"SAVE-B", 1},
                                                         {"X", 2}};
  ASSERT_EQ(model.Tree().size(), tree.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    EXPECT_EQ(model.Tree()[i].text, tree[i].first) << i;
    EXPECT_EQ(model.Tree()[i].depth, tree[i].second) << i;
  }
  // The catalog list skips the top node: key = tree position.
  const auto& list = model.CatalogList();
  ASSERT_EQ(list.size(), 6u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].NodeKey, i + 1);
    EXPECT_EQ(list[i].fileip.name, model.Tree()[i + 1].text);
  }
  EXPECT_TRUE(list[0].inRoot);
  EXPECT_FALSE(list[1].inRoot);
  EXPECT_TRUE(list[3].inRoot);

  EXPECT_EQ(model.FindByKey(5)->fileip.name, "SAVE-B");
  EXPECT_EQ(model.FindByKey(0), nullptr);
  EXPECT_EQ(model.FindByKey(99), nullptr);
  // The name lookup is exact and case-sensitive, over files and directories alike.
  EXPECT_EQ(model.FindByName("DATA")->NodeKey, 3u);
  EXPECT_EQ(model.FindByName("data"), nullptr);
}

TEST(CatalogModel, SaverDirectoryLookupSeesOnlyDirectoriesInTheRoot) {
  ScriptedDialogs dialogs;
  CatalogModel model(dialogs);
  CatalogFeed feed(model);
  // A file inside a saver and a file beside the savers, both named like the saver looked for.
  feed.Saver("SAVE-A", {Entry("TARGET", false, 1)});
  feed.Root(Entry("TARGET", false, 1));
  EXPECT_NE(model.FindByName("TARGET"), nullptr);
  EXPECT_EQ(model.FindSaverDirectory("TARGET"), nullptr);
  feed.Saver("TARGET", {});
  ASSERT_NE(model.FindSaverDirectory("TARGET"), nullptr);
  EXPECT_TRUE(model.FindSaverDirectory("TARGET")->fileip.isDir);
  EXPECT_EQ(model.FindSaverDirectory("."), nullptr);
}

TEST(CatalogModel, UsedBytesCountFileLengthsAndOneClusterPerSaver) {
  ScriptedDialogs dialogs;
  CatalogModel model(dialogs);
  CatalogFeed feed(model);
  feed.Saver("SAVE", {Entry("A", false, 100), Entry("B", false, 2000), Entry("C", false, 0)});
  EXPECT_EQ(model.CardUsedBytes(), 2100 + 1024);

  // Root entries add nothing; deleted entries and deleted savers add nothing and get no node.
  feed.Root(Entry("ROOTFILE", false, 5000));
  feed.Saver("GONE", {}, /*absent=*/true);
  feed.Saver("OTHER", {Entry("D", false, 7), Entry("DEAD", false, 9999, /*absent=*/true)});
  EXPECT_EQ(model.CardUsedBytes(), 2100 + 1024 + 7 + 1024);
  EXPECT_EQ(model.FindByName("GONE"), nullptr);
  EXPECT_EQ(model.FindByName("DEAD"), nullptr);

  // A new scan starts from zero.
  CatalogFeed again(model);
  EXPECT_EQ(model.CardUsedBytes(), 0);
  EXPECT_TRUE(model.CatalogList().empty());
  EXPECT_EQ(model.Tree().size(), 1u);
}

TEST(CatalogModel, CatalogBeyondItsCapacityStopsTheScan) {
  ScriptedDialogs dialogs;
  CatalogModel model(dialogs);
  CatalogFeed feed(model);
  for (std::size_t i = 0; i < kMaxCatalogNodes; ++i) feed.Root(Entry("F" + std::to_string(i), false, 1));
  EXPECT_FALSE(model.Overflowed());
  ps2fs::TfileIP fileip;
  int max = 100, min = 0, process = 5;
  bool isbreak = false;
  model.OnCatalogProgress(fileip, max, min, process, isbreak);
  EXPECT_FALSE(isbreak) << "a full catalog is no fault";

  feed.Root(Entry("ONE-TOO-MANY", false, 1));
  EXPECT_TRUE(model.Overflowed());
  EXPECT_EQ(model.CatalogList().size(), kMaxCatalogNodes);
  model.OnCatalogProgress(fileip, max, min, process, isbreak);
  EXPECT_TRUE(isbreak);
  // The gauge still moves with the event's range.
  EXPECT_EQ(dialogs.GaugeMax(), 100);
  EXPECT_EQ(dialogs.GaugePosition(), 5);

  CatalogFeed again(model);
  EXPECT_FALSE(model.Overflowed());
}

TEST(CatalogModel, Ps1ScanListsFirstBlocksAndKeepsTheCatalogList) {
  ScriptedDialogs dialogs;
  CatalogModel model(dialogs);
  CatalogFeed feed(model);
  feed.Saver("PS2SAVE", {Entry("A", false, 1)});
  const auto catalog_before = model.CatalogList().size();

  ps1::TPs1FileitemRec card;
  model.OnPS1MainNode(15, card);
  auto record = [](bool free, bool link, const std::string& name) {
    ps1::TPs1FileitemRec r;
    r.IsFree = free;
    r.IsLink = link;
    r.FileName = name;
    return r;
  };
  // A three-block save at slots 2, 3, 4; a one-block save at 7; everything else free.
  for (int slot = 0; slot < 15; ++slot) {
    ps1::TPs1FileitemRec r = record(true, false, "");
    if (slot == 2) r = record(false, false, "BESLES-THREE");
    if (slot == 3 || slot == 4) r = record(false, true, "");
    if (slot == 7) r = record(false, false, "BESLES-ONE");
    model.OnPS1rootNode(slot, r);
  }
  ASSERT_EQ(model.Ps1SaverIndex().Count, 2);
  EXPECT_EQ(model.Ps1SaverIndex().Slots[0], 2);
  EXPECT_EQ(model.Ps1SaverIndex().Slots[1], 7);
  ASSERT_EQ(model.Tree().size(), 3u);
  EXPECT_EQ(model.Tree()[0].text, "PS1 Memory Card");
  EXPECT_EQ(model.Tree()[0].image_index, 4);
  EXPECT_EQ(model.Tree()[1].text, "BESLES-THREE");
  EXPECT_EQ(model.Tree()[1].image_index, 1);
  EXPECT_EQ(model.CatalogList().size(), catalog_before);
  EXPECT_EQ(model.CardUsedBytes(), 0);

  // A second PS1 scan starts the index afresh.
  model.OnPS1MainNode(15, card);
  EXPECT_EQ(model.Ps1SaverIndex().Count, 0);
}

TEST(CatalogModel, ErrorEventsBeepAndTellTheUser) {
  ScriptedDialogs dialogs;
  CatalogModel model(dialogs);
  ps2fs::TPS2MFMSYS component;
  model.Attach(component);
  component.OnErroroninit();
  component.OnLinkSysbusy();
  const std::vector<DialogEvent> expected = {{DialogKind::Beep, ""},
                                             {DialogKind::Inform, "Cannot Connect to PS."},
                                             {DialogKind::Beep, ""},
                                             {DialogKind::Inform, "Cannot Connect to PS."}};
  EXPECT_EQ(dialogs.events(), expected);
  EXPECT_TRUE(model.ConnectionProblemShown());
}

}  // namespace
}  // namespace tq::saves
