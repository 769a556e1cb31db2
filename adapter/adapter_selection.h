#pragma once
// Which adapter a program talks to: "usb" (the real adapter) or "virtual:DIR" (the virtual adapter on
// the card images in DIR). Front ends take it from their command line or from TQ_ADAPTER.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/common/result.h"
#include "core/link/clock.h"
#include "core/link/link_recorder.h"
#include "core/link/transport.h"

namespace tq::link {
class UsbTransport;
}

namespace tq::adapter {

struct AdapterChoice {
  enum class Kind { Usb, Virtual } kind = Kind::Usb;
  std::string folder;  // for Virtual
  // Virtual only: wait out every protocol pause on the wall clock, as the USB adapter makes a program
  // wait, instead of only counting it, and a block erase's flash time (usb_time_model.h) as well.
  // For tests of a front end's behaviour during slow card work.
  bool wall_clock_pauses = false;
  // Virtual only: every transfer is held this long, for real, as an adapter that answers late holds
  // it. For tests of a front end while one transfer takes its time.
  std::chrono::milliseconds transfer_time{0};
};

enum class SelectionError { BadSyntax };
Result<AdapterChoice, SelectionError> ParseAdapterChoice(const std::string& text);

// The adapter named by `explicit_choice`, else by TQ_ADAPTER, else "usb".
Result<AdapterChoice, SelectionError> ChooseAdapter(const std::optional<std::string>& explicit_choice);

// The link as a program uses it: the transport and clock of the chosen adapter, wrapped so that a
// recorder sees every transfer and pause. The virtual adapter runs on a virtual clock: a card image
// needs no settling time, and the recorder still shows what the pauses would cost on hardware.
class AdapterLink {
 public:
  explicit AdapterLink(const AdapterChoice& choice);
  ~AdapterLink();

  link::Transport& transport() { return *recording_transport_; }
  link::Clock& clock() { return *recording_clock_; }
  link::LinkRecorder& recorder() { return recorder_; }
  link::Transport& rawTransport() { return *transport_; }
  bool isVirtual() const { return virtual_; }
  // Why the adapter is not there, as far as its transport could tell (the USB transport names a device
  // it found but could not open); empty when it knows nothing more than "absent".
  std::string absenceReason() const;
  // Why an adapter that is attached could not be used (most often the missing udev rule); empty when
  // none is attached, or the one attached works.
  std::string unusableAdapterReason() const;

 private:
  bool virtual_ = false;
  link::LinkRecorder recorder_;
  std::unique_ptr<link::Transport> transport_;
  link::UsbTransport* usb_ = nullptr;  // transport_, when it is the USB adapter
  std::unique_ptr<link::Clock> clock_;
  std::unique_ptr<link::RecordingTransport> recording_transport_;
  std::unique_ptr<link::RecordingClock> recording_clock_;
};

}  // namespace tq::adapter
