/*
 * Serves the scene's saver list from a copy taken by Refresh and holds an open request until the
 * window takes it.
 */
#include "app/snapshot_browser.h"

#include <utility>

namespace tq::app {

void SnapshotBrowser::Refresh() {
  summary_ = live_.SaverSummary();
  card_bytes_ = live_.CardPageRecordBytes();
  savers_.clear();
  for (std::int32_t number = 1; number <= summary_.count; ++number) {
    // A saver the live list cannot report becomes a default SaverDetails, so saver number n stays
    // at index n - 1.
    savers_.push_back(live_.Saver(number).value_or(scene::SaverDetails{}));
  }
}

std::optional<scene::MediumKind> SnapshotBrowser::TakeMediumToOpen() {
  return std::exchange(medium_to_open_, std::nullopt);
}

std::optional<scene::SaverDetails> SnapshotBrowser::Saver(std::int32_t number) const {
  if (number < 1 || number > static_cast<std::int32_t>(savers_.size())) return std::nullopt;
  return savers_[static_cast<std::size_t>(number - 1)];
}

void SnapshotBrowser::SetChosenIndex(std::int32_t index) {
  summary_.chosen_index = index;
  live_.SetChosenIndex(index);
}

}  // namespace tq::app
