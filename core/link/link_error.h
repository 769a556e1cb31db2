#pragma once

#include <cstdint>

#include "core/common/result.h"

namespace tq::link {

enum class LinkError : std::uint8_t {
  NotPresent,      // no adapter attached, or its pipes could not be opened
  TransferFailed,  // the adapter did not accept or answer a transfer
  ShortTransfer,   // fewer bytes moved than asked for
};

using LinkStatus = Status<LinkError>;
template <class T>
using LinkResult = Result<T, LinkError>;

}  // namespace tq::link
