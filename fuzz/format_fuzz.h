#pragma once
// What every save-format fuzz target checks: a reader never crashes on any content, and a save it
// accepts, written again in the same format, reads back as the same save.
#include <cstdint>
#include <cstdlib>

#include "core/common/bytes.h"

namespace tq::fuzzing {

template <class Read, class Write, class Same>
void CheckReader(Bytes input, Read read, Write write, Same same) {
  auto save = read(input);
  if (!save) {
    if (save.message().empty()) std::abort();  // every refusal says why
    return;
  }
  const auto written = write(*save);
  auto again = read(Bytes(written));
  if (!again || !same(*save, *again)) std::abort();
}

}  // namespace tq::fuzzing
