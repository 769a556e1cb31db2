#pragma once
// The adapter's command set: code and sub-code of every command, named as the protocol names them.

#include <chrono>
#include <cstdint>

namespace tq::link::command {

struct Code {
  std::uint8_t code;
  std::uint8_t sub;
};

inline constexpr Code kReset{202, 89};            // A = 2: reset; A = 3: identify (reply follows)
inline constexpr std::uint8_t kResetArgument = 2;
inline constexpr std::uint8_t kIdentifyArgument = 3;
inline constexpr Code kPS2CardQuery{81, 38};
inline constexpr Code kSMCardQuery{44, 136};
inline constexpr Code kPS2PageRead{165, 105};
inline constexpr Code kSMPageRead{169, 133};
inline constexpr Code kPS2PageWrite{200, 162};
inline constexpr Code kSMPageWrite{188, 53};
inline constexpr Code kPS2BlockErase{140, 103};
inline constexpr Code kSMBlockErase{55, 129};
inline constexpr Code kPS1FrameRead{227, 164};
inline constexpr Code kPS1FrameWrite{233, 220};

// The identify reply starts with these two bytes when an adapter answers.
inline constexpr std::uint8_t kIdentifyReply0 = 0xA0;
inline constexpr std::uint8_t kIdentifyReply1 = 0x21;

// Reply bytes the card-access layer judges.
inline constexpr std::uint8_t kNothingThere = 0xFF;
inline constexpr std::uint8_t kPs1CardMark = 0x5A;  // eight of them: a PS1 card in the card port

// The adapter needs these pauses; the protocol has no handshake that would tell when it is ready.
inline constexpr std::chrono::milliseconds kAfterDataWrite{10};
inline constexpr std::chrono::milliseconds kBeforeFrameReply{20};
inline constexpr std::chrono::milliseconds kAfterReset{1000};

}  // namespace tq::link::command
