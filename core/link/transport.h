#pragma once
// The link to the adapter: two pipes, one for command packets and outgoing data, one for replies.
// Everything above it (the command component) uses only the three transfer primitives.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/link/adapter_info.h"
#include "core/link/link_error.h"

namespace tq::link {

// The adapter's two places for a card.
enum class AdapterSlot : std::uint8_t { CardPort, SmartMedia };

// One plug or unplug seen since the last poll.
struct DeviceChange {
  bool arrived = false;       // true: an adapter was plugged in; false: unplugged
  std::string description;    // "Plug of USB: VID=4670 PID=9394 ..." or "Unplug device "
  std::string devicePath;     // the link's device path after the change
};

class Transport {
 public:
  virtual ~Transport() = default;

  // Finds the adapter and opens its pipes; afterwards IsPresent tells whether one was found.
  virtual void Connect() = 0;
  virtual bool IsPresent() const = 0;
  virtual const AdapterInfo& Info() const = 0;
  virtual std::string DevicePath() const = 0;

  // The three transfers. Each moves all of its bytes or fails; a failed read leaves `buffer` unusable.
  virtual LinkStatus SendPacket(std::span<const std::uint8_t, 16> packet) = 0;
  virtual LinkStatus ReadReply(std::span<std::uint8_t> buffer) = 0;
  virtual LinkStatus WriteData(std::span<const std::uint8_t> buffer) = 0;

  virtual void ClosePipes() = 0;

  // Plugs and unplugs since the last call, in order; updates the present flag and reopens or closes
  // the pipes as they happen. Never blocks.
  virtual std::vector<DeviceChange> PollDeviceChanges() = 0;

  // Why `slot` answers "no card" although something is in it, with what to do about it, when the
  // transport can tell (the virtual adapter knows the image file it could not serve); empty when it
  // cannot, as with a real adapter.
  virtual std::string UnusableCard(AdapterSlot) const { return {}; }
  // Why the card in `slot` takes no change (the virtual adapter's image file is read-only), for the
  // user, so that a write is refused before it starts; empty when it may be written, or when the
  // transport cannot tell.
  virtual std::string ReadOnlyCard(AdapterSlot) const { return {}; }
};

}  // namespace tq::link
