#pragma once
// The main window's model of the chosen card: the hidden tree, the catalog list with its node keys,
// the space the contents take and the PS1 saver index, all filled by the file-manager component's
// events during a scan. Nothing here is written to disk.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ps1/card_service_events.h"
#include "core/ps1/ps1_directory.h"
#include "core/ps2fs/tfileip.h"
#include "core/ps2fs/tps2mfmsys.h"
#include "core/saves/user_dialogs.h"
#include "core/scene/saver_list_catalog.h"

namespace tq::saves {

using scene::CatalogNode;
using scene::kMaxCatalogNodes;
using scene::PS1SaverIndex;

inline constexpr int kPs1TopNodeImage = 4;
inline constexpr int kPs1SaverNodeImage = 1;

// One node of the hidden tree, held as a plain list in depth-first order: a node's position in the
// list is its node key.
struct TreeNode {
  std::string text;
  int depth = 0;         // 0 for the top node
  int image_index = -1;  // -1: none set
};

class CatalogModel {
 public:
  explicit CatalogModel(UserDialogs& dialogs);

  // Wires every catalog, progress and error event of the component onto this model.
  void Attach(ps2fs::TPS2MFMSYS& component);
  // The PS1 card's scan reports its slots through these.
  void AttachPs1(ps1::TCardServiceEvents& ps1_events);

  // ---- Event handlers ---------------------------------------------------------------------------
  void OnAddMainNode(ps2fs::TfileIP& fileip);
  void OnAddrootNode(ps2fs::TfileIP& fileip);
  void OnAddChildNode(ps2fs::TfileIP& fileip);
  void OnPS1MainNode(int index, ps1::TPs1FileitemRec& record);
  void OnPS1rootNode(int index, ps1::TPs1FileitemRec& record);
  // Every progress event moves the gauge; a catalog progress event also stops a scan whose catalog
  // has outgrown the list.
  void OnCatalogProgress(ps2fs::TfileIP& fileip, int& Max, int& Min, int& process, bool& isbreak);
  void OnProgress(int& Max, int& Min, int& process, bool& isbreak);
  void OnCannotConnect();

  // ---- The model --------------------------------------------------------------------------------
  const std::vector<TreeNode>& Tree() const { return tree_; }
  bool HasNodes() const { return !tree_.empty(); }
  const std::vector<CatalogNode>& CatalogList() const { return catalog_; }
  std::int32_t CardUsedBytes() const { return used_bytes_; }
  const PS1SaverIndex& Ps1SaverIndex() const { return ps1_index_; }

  // Linear lookups, first match; nothing when no node matches.
  const CatalogNode* FindByKey(std::uint32_t key) const;
  // Exact, case-sensitive name over directories and files alike.
  const CatalogNode* FindByName(const std::string& name) const;
  // Only the saver directories of the card's root.
  const CatalogNode* FindSaverDirectory(const std::string& name) const;

  // The catalog needed more than kMaxCatalogNodes nodes during the last scan; the scan must count
  // as failed.
  bool Overflowed() const { return overflowed_; }
  // The error events told the user that the card cannot be reached.
  bool ConnectionProblemShown() const { return connection_problem_shown_; }
  void ForgetConnectionProblem() { connection_problem_shown_ = false; }

  // Empties the tree, the lists and the counters, as after a scan that failed.
  void Clear();

 private:
  std::uint32_t AddTreeNode(std::string text, int depth, int image_index = -1);
  void Append(std::uint32_t key, const ps2fs::TfileIP& fileip, bool in_root);

  UserDialogs& dialogs_;
  std::vector<TreeNode> tree_;
  std::vector<CatalogNode> catalog_;
  std::int32_t used_bytes_ = 0;
  PS1SaverIndex ps1_index_;
  bool have_top_node_ = false;
  bool have_saver_node_ = false;  // a root entry has been added that child nodes hang below
  bool overflowed_ = false;
  bool connection_problem_shown_ = false;
};

}  // namespace tq::saves
