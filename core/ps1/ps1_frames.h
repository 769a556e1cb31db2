#pragma once
// Frame access to a PS1 card in the card port, through the card layer's frame device. A frame whose transfer failed is reported as a failure, never handed on as card data.

#include "core/common/bytes.h"
#include "core/link/card_access.h"
#include "core/link/page_record.h"
#include "core/ps1/card_service_error.h"
#include "core/ps1/ps1_layout.h"

namespace tq::ps1 {

// Reads frame 0 to 1023 into bytes 0 to 127 of `buffer`.
CardServiceStatus ReadFrame(link::TCardAccess& access, int frame, link::PageRecord& buffer);
// Writes bytes 0 to 127 of `buffer` to frame 0 to 1023.
CardServiceStatus WriteFrame(link::TCardAccess& access, int frame, const link::PageRecord& buffer);

// Sets byte 127 of the frame to the XOR of bytes 0 to 126.
void FrameChecksum(MutableBytes frame);
std::uint8_t ComputeFrameCheck(Bytes frame);

}  // namespace tq::ps1
