#pragma once
// The scene's view of the card, as seen when the card thread last finished. The scene reads the
// saver list on every frame, while card work may be rebuilding it on the card thread; so the scene
// reads a copy taken on the user-interface thread between jobs, and opening a medium is only noted
// here, for the window to run as card work.

#include <optional>
#include <vector>

#include "core/scene/media_browser.h"

namespace tq::app {

class SnapshotBrowser final : public scene::MediaBrowser {
 public:
  explicit SnapshotBrowser(scene::MediaBrowser& live) : live_(live) {}

  // Copies the live list; call only while no card work runs.
  void Refresh();
  // The medium the scene asked to open since the last call, if any.
  std::optional<scene::MediumKind> TakeMediumToOpen();

  void OpenMedium(scene::MediumKind kind) override { medium_to_open_ = kind; }
  scene::SaverListSummary SaverSummary() const override { return summary_; }
  std::optional<scene::SaverDetails> Saver(std::int32_t number) const override;
  // The choice is the window's own state, not card work: it reaches the live list at once.
  void SetChosenIndex(std::int32_t index) override;
  std::uint64_t CardPageRecordBytes() const override { return card_bytes_; }

 private:
  scene::MediaBrowser& live_;
  scene::SaverListSummary summary_;
  std::vector<scene::SaverDetails> savers_;
  std::uint64_t card_bytes_ = 0;
  std::optional<scene::MediumKind> medium_to_open_;
};

}  // namespace tq::app
