#pragma once
// The scene's view of the card: the saver session behind the interface the scene expects.

#include "core/saves/saver_session.h"
#include "core/scene/media_browser.h"

namespace tq::saves {

class SessionMediaBrowser final : public scene::MediaBrowser {
 public:
  explicit SessionMediaBrowser(SaverSession& session) : session_(session) {}

  void OpenMedium(scene::MediumKind kind) override;
  scene::SaverListSummary SaverSummary() const override;
  std::optional<scene::SaverDetails> Saver(std::int32_t number) const override;
  void SetChosenIndex(std::int32_t index) override { session_.SetChosenIndex(index); }
  std::uint64_t CardPageRecordBytes() const override;

 private:
  SaverSession& session_;
};

}  // namespace tq::saves
