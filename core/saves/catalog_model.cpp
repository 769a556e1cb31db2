/*
 * Builds the card model from the file-manager component's scan events. A PS2 main node resets
 * everything, each root entry becomes a depth-1 tree node with a catalog entry, and children hang
 * at depth 2 under the last root entry while adding to the used-byte count. A PS1 scan replaces
 * the tree and the PS1 slot index but leaves the catalog list as it was. Tree positions serve as
 * node keys. The fixed catalog capacity is enforced by setting a flag that the next catalog
 * progress event turns into a stopped scan.
 */
#include "core/saves/catalog_model.h"

#include "core/common/events.h"
#include "core/saves/flow_texts.h"

namespace tq::saves {

CatalogModel::CatalogModel(UserDialogs& dialogs) : dialogs_(dialogs) {}

// Every handler captures this, so the model must outlive the component's use of them; the begin,
// run and end catalog events share one handler.
void CatalogModel::Attach(ps2fs::TPS2MFMSYS& component) {
  component.OnAddMainNode = [this](ps2fs::TfileIP& fileip) { OnAddMainNode(fileip); };
  component.OnAddrootNode = [this](ps2fs::TfileIP& fileip) { OnAddrootNode(fileip); };
  component.OnAddChildNode = [this](ps2fs::TfileIP& fileip) { OnAddChildNode(fileip); };
  auto catalog_progress = [this](ps2fs::TfileIP& fileip, int& Max, int& Min, int& process, bool& isbreak) {
    OnCatalogProgress(fileip, Max, Min, process, isbreak);
  };
  component.OnCatalogbarbegin = catalog_progress;
  component.OnCatalogbarRun = catalog_progress;
  component.OnCatalogbarEnd = catalog_progress;
  component.OnFilebarprocess = [this](ps2fs::TfileIP&, int& Max, int& Min, int& process, bool& isbreak) {
    OnProgress(Max, Min, process, isbreak);
  };
  component.Onbarprocess = [this](int& Max, int& Min, int& process, bool& isbreak) {
    OnProgress(Max, Min, process, isbreak);
  };
  component.OnErroroninit = [this] { OnCannotConnect(); };
  component.OnLinkSysbusy = [this] { OnCannotConnect(); };
}

void CatalogModel::AttachPs1(ps1::TCardServiceEvents& ps1_events) {
  ps1_events.OnPS1MainNode = [this](int index, ps1::TPs1FileitemRec& record) { OnPS1MainNode(index, record); };
  ps1_events.OnPS1rootNode = [this](int index, ps1::TPs1FileitemRec& record) { OnPS1rootNode(index, record); };
}

// The new node's position is its key: the top node added on an empty tree gets 0.
std::uint32_t CatalogModel::AddTreeNode(std::string text, int depth, int image_index) {
  tree_.push_back(TreeNode{std::move(text), depth, image_index});
  return static_cast<std::uint32_t>(tree_.size() - 1);
}

void CatalogModel::Append(std::uint32_t key, const ps2fs::TfileIP& fileip, bool in_root) {
  // The list has a fixed capacity; a card that needs more is reported as a failed scan (the next
  // catalog progress event stops the scan) instead of growing without bound.
  if (catalog_.size() >= kMaxCatalogNodes) {
    overflowed_ = true;
    return;
  }
  catalog_.push_back(CatalogNode{key, fileip, in_root});
}

void CatalogModel::OnAddMainNode(ps2fs::TfileIP&) {
  // A PS2 scan starts the catalog from scratch.
  tree_.clear();
  catalog_.clear();
  overflowed_ = false;
  have_saver_node_ = false;
  // The top node must exist before root entries are accepted; it also resets the byte count for
  // the new scan.
  AddTreeNode(text::kPs2TopNode, 0);
  have_top_node_ = true;
  used_bytes_ = 0;
}

void CatalogModel::OnAddrootNode(ps2fs::TfileIP& fileip) {
  // Before a top node, "." and ".." entries and absent entries are ignored; any other root entry,
  // saver directory or plain file, is added at depth 1.
  if (!have_top_node_ || fileip.IsDotEntry() || fileip.absent) return;
  const std::uint32_t key = AddTreeNode(fileip.name, 1);
  have_saver_node_ = true;
  Append(key, fileip, true);
}

void CatalogModel::OnAddChildNode(ps2fs::TfileIP& fileip) {
  // Children are taken only after some root entry, and each hangs below the latest one.
  if (!have_saver_node_ || fileip.absent) return;
  if (fileip.name == "..") return;
  if (fileip.name == ".") {
    // Each saver directory's own first cluster holds "." and "..".
    used_bytes_ += 1024;
    return;
  }
  const std::uint32_t key = AddTreeNode(fileip.name, 2);
  Append(key, fileip, false);
  // Every child adds its length to the used bytes; the length is cast to 32 bits.
  used_bytes_ += static_cast<std::int32_t>(fileip.Length());
}

void CatalogModel::OnPS1MainNode(int, ps1::TPs1FileitemRec&) {
  // A PS1 scan leaves the catalog list as it was; only the tree and the saver index are new.
  ps1_index_ = PS1SaverIndex{};
  tree_.clear();
  have_saver_node_ = false;
  // With the PS2 top-node flag cleared, PS2 root events are ignored until the next PS2 main node.
  have_top_node_ = false;
  AddTreeNode(text::kPs1TopNode, 0, kPs1TopNodeImage);
  used_bytes_ = 0;
}

void CatalogModel::OnPS1rootNode(int index, ps1::TPs1FileitemRec& record) {
  // Needs a PS1 top node first; free slots and link slots get no node.
  if (tree_.empty() || record.IsFree || record.IsLink) return;
  if (index < 0 || index >= PS1SaverIndex::kMaxSavers || ps1_index_.Count >= PS1SaverIndex::kMaxSavers) return;
  AddTreeNode(record.FileName, 1, kPs1SaverNodeImage);
  // Slots 0 free, 1 used and 2 used give Slots {1, 2} and Count 2: the list holds card slot
  // numbers in scan order.
  ps1_index_.Slots[ps1_index_.Count] = static_cast<std::uint8_t>(index);
  ++ps1_index_.Count;
}

void CatalogModel::OnCatalogProgress(ps2fs::TfileIP&, int& Max, int& Min, int& process, bool& isbreak) {
  ReportEvent(dialogs_.progress(), Max, Min, process, isbreak);
  // Set after ReportEvent, so an overflow stops the scan whatever the gauge reported.
  if (overflowed_) isbreak = true;
}

void CatalogModel::OnProgress(int& Max, int& Min, int& process, bool& isbreak) {
  ReportEvent(dialogs_.progress(), Max, Min, process, isbreak);
}

void CatalogModel::OnCannotConnect() {
  dialogs_.Beep();
  dialogs_.Inform(text::kCannotConnect);
  // Stays set across scans and Clear until ForgetConnectionProblem.
  connection_problem_shown_ = true;
}

const CatalogNode* CatalogModel::FindByKey(std::uint32_t key) const {
  for (const auto& node : catalog_) {
    if (node.NodeKey == key) return &node;
  }
  return nullptr;
}

const CatalogNode* CatalogModel::FindByName(const std::string& name) const {
  for (const auto& node : catalog_) {
    if (node.fileip.name == name) return &node;
  }
  return nullptr;
}

const CatalogNode* CatalogModel::FindSaverDirectory(const std::string& name) const {
  for (const auto& node : catalog_) {
    if (node.inRoot && node.fileip.IsSaverDirectory() && node.fileip.name == name) return &node;
  }
  return nullptr;
}

// The connection-problem flag is left as it was.
void CatalogModel::Clear() {
  tree_.clear();
  catalog_.clear();
  used_bytes_ = 0;
  ps1_index_ = PS1SaverIndex{};
  have_top_node_ = false;
  have_saver_node_ = false;
  overflowed_ = false;
}

}  // namespace tq::saves
