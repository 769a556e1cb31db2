#pragma once
// What a batch of saver operations (a card-to-card copy, a backup of every saver, a restore of
// several files) did with each save: one line per save, "NAME" or "NAME: why".

#include <string>
#include <vector>

namespace tq::saves {

struct BatchReport {
  std::vector<std::string> done;
  std::vector<std::string> skipped;   // the user's choice: a saver or a file kept as it was
  std::vector<std::string> left_out;  // not tried: no room, nothing of that name
  std::vector<std::string> failed;
};

}  // namespace tq::saves
