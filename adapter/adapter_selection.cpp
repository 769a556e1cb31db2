/*
 * Turns adapter text ("usb" or "virtual:DIR") into an AdapterChoice. The choice comes from an
 * explicit choice first, then the TQ_ADAPTER environment variable, then the USB default.
 * AdapterLink's constructor picks a transport and clock for the choice, then wraps both in
 * recording decorators that share one recorder. The two reason queries answer only for the USB
 * transport, so a virtual link always gives empty strings.
 */
#include "adapter/adapter_selection.h"

#include <chrono>
#include <cstdlib>

#include "core/link/usb_time_model.h"
#include "usb/usb_transport.h"
#include "vadapter/virtual_adapter.h"

namespace tq::adapter {

Result<AdapterChoice, SelectionError> ParseAdapterChoice(const std::string& text) {
  if (text == "usb") return AdapterChoice{AdapterChoice::Kind::Usb, {}};
  constexpr std::string_view kVirtual = "virtual:";
  // rfind at position 0 is a prefix test, and the size check refuses a bare prefix:
  // "virtual:cards" gives folder "cards", but "virtual:" falls through to BadSyntax, as does
  // "USB", since the comparison is case-sensitive.
  if (text.rfind(kVirtual, 0) == 0 && text.size() > kVirtual.size()) {
    return AdapterChoice{AdapterChoice::Kind::Virtual, text.substr(kVirtual.size())};
  }
  return Fail(SelectionError::BadSyntax,
              "unknown adapter '" + text + "': use 'usb' or 'virtual:DIR' (a folder of card images)");
}

Result<AdapterChoice, SelectionError> ChooseAdapter(const std::optional<std::string>& explicit_choice) {
  if (explicit_choice) return ParseAdapterChoice(*explicit_choice);
  // A variable that is set but empty counts as unset, so the USB default still holds.
  if (const char* from_environment = std::getenv("TQ_ADAPTER"); from_environment && *from_environment) {
    return ParseAdapterChoice(from_environment);
  }
  // A default-constructed choice has Kind::Usb, no folder, no wall-clock pauses and no transfer
  // time.
  return AdapterChoice{};
}

AdapterLink::AdapterLink(const AdapterChoice& choice) {
  if (choice.kind == AdapterChoice::Kind::Virtual) {
    virtual_ = true;
    auto adapter = std::make_unique<vadapter::VirtualAdapter>(choice.folder);
#ifdef TQ_TEST_HOOKS
    // Test hooks, built only with the tests: the interruption tests send the program a SIGINT, the
    // crash tests a SIGKILL, at a chosen transfer of its run.
    if (const char* at = std::getenv("TQ_VIRTUAL_INTERRUPT_AT"); at && *at) {
      adapter->SetFaultPlan({.fail_transfer = 0, .unplug_after = 0, .interrupt_at = std::atoll(at)});
    }
    if (const char* at = std::getenv("TQ_VIRTUAL_KILL_AT"); at && *at) {
      adapter->SetFaultPlan({.fail_transfer = 0, .unplug_after = 0, .interrupt_at = 0, .kill_at = std::atoll(at)});
    }
#endif
    // Waiting for real includes the flash's own time: a block erase holds the next reply as long as
    // the link's time model says.
    if (choice.wall_clock_pauses) adapter->SetEraseBusyTime(std::chrono::milliseconds(link::kBlockEraseMs));
    adapter->SetTransferTime(choice.transfer_time);
    transport_ = std::move(adapter);
    // Only the virtual clock uses this: it starts at the wall time in milliseconds since the
    // epoch, so its readings look like real times while advancing only as pauses are counted.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    if (choice.wall_clock_pauses) {
      clock_ = std::make_unique<link::SystemClock>();
    } else {
      clock_ = std::make_unique<link::VirtualClock>(now.count());
    }
  } else {
    auto usb = std::make_unique<link::UsbTransport>();
    // A non-owning alias taken before ownership moves into transport_; it is how the reason
    // queries reach the USB transport's Problem(), and it stays null for a virtual link.
    usb_ = usb.get();
    transport_ = std::move(usb);
    clock_ = std::make_unique<link::SystemClock>();
  }
  // Must run after transport_ and clock_ are set, since the wrappers are built on them; recorder_,
  // transport_ and clock_ are declared before the wrappers, so they are destroyed after them.
  recording_transport_ = std::make_unique<link::RecordingTransport>(*transport_, recorder_);
  recording_clock_ = std::make_unique<link::RecordingClock>(*clock_, recorder_);
}

AdapterLink::~AdapterLink() = default;

std::string AdapterLink::absenceReason() const { return usb_ ? usb_->Problem() : std::string(); }

std::string AdapterLink::unusableAdapterReason() const {
  // Unlike absenceReason, this gives the transport's problem only once a device has been seen;
  // with nothing attached it is empty even if Problem() is not.
  return usb_ && usb_->AdapterSeen() ? usb_->Problem() : std::string();
}

}  // namespace tq::adapter
